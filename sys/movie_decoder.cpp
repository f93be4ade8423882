/*
 * Decodes one stream of a movie file through FFmpeg, either the pictures as 32-bit pixels or the
 * sound as 16-bit stereo, so a movie with both needs two decoders. Open builds the chain of
 * demuxer, codec and converter, or returns null when a part fails. NextFrame and ReadSound pull
 * frames through the shared Receive and convert them. Rewind puts the chain back at the beginning.
 * The state has no lock, so a decoder must be used by one thread at a time.
 */
#include "sys/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace {

// Pictures larger than this are refused rather than allocated.
constexpr int32_t kLargestSide = 8192;
// Sound comes out at this rate whatever the file has; at 4 bytes per stereo sample that is 176400
// bytes a second.
constexpr int kSoundRate = 44100;

#define QZ_TEXT(x) #x
// The version passes through a second macro so that it is expanded before being made text: a major
// version of 60 gives "libavcodec.so.60", not the macro's name.
#define QZ_SONAME(name, major) "lib" name ".so." QZ_TEXT(major)

// The FFmpeg calls the decoder makes, with the library each comes from.
// clang-format off
#define QZ_FFMPEG_CALLS(X) \
  X(kFormat, avformat_open_input) \
  X(kFormat, avformat_find_stream_info) \
  X(kFormat, avformat_close_input) \
  X(kFormat, av_find_best_stream) \
  X(kFormat, av_read_frame) \
  X(kFormat, av_seek_frame) \
  X(kFormat, av_guess_frame_rate) \
  X(kCodec, avcodec_alloc_context3) \
  X(kCodec, avcodec_free_context) \
  X(kCodec, avcodec_parameters_to_context) \
  X(kCodec, avcodec_open2) \
  X(kCodec, avcodec_send_packet) \
  X(kCodec, avcodec_receive_frame) \
  X(kCodec, avcodec_flush_buffers) \
  X(kCodec, av_packet_alloc) \
  X(kCodec, av_packet_free) \
  X(kCodec, av_packet_unref) \
  X(kUtil, av_frame_alloc) \
  X(kUtil, av_frame_free) \
  X(kUtil, av_log_set_level) \
  X(kScale, sws_getCachedContext) \
  X(kScale, sws_scale) \
  X(kScale, sws_freeContext) \
  X(kResample, swr_alloc_set_opts2) \
  X(kResample, swr_init) \
  X(kResample, swr_free) \
  X(kResample, swr_get_out_samples) \
  X(kResample, swr_convert)
// clang-format on

// FFmpeg and the many libraries behind it are opened when the first movie
// is, not at the program's start: loading and relocating them cost a game
// that starts without its movies a few hundred milliseconds of processor.
// They stay open for the rest of the process.
struct FFmpegCalls {
  // The order must match the names array in the constructor, since these values index the opened
  // libraries.
  enum Library { kFormat, kCodec, kUtil, kScale, kResample, kLibraryCount };
// The type comes from FFmpeg's own header, and decltype does not evaluate the name, so no link to
// the library is needed.
#define QZ_POINTER(library, name) decltype(&::name) name = nullptr;
  QZ_FFMPEG_CALLS(QZ_POINTER)
#undef QZ_POINTER
  bool loaded = false;

  FFmpegCalls() {
    // The major versions the decoder was built against: another major
    // version is another interface.
    const char* const names[kLibraryCount] = {
        QZ_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), QZ_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
        QZ_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), QZ_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
        QZ_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR)};
    void* libraries[kLibraryCount] = {};
    for (int i = 0; i < kLibraryCount; ++i) {
      libraries[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
      // One missing library is enough to give up; loaded stays false.
      if (!libraries[i]) return;
    }
    bool all = true;
#define QZ_RESOLVE(library, name)                                                       \
  name = reinterpret_cast<decltype(&::name)>(dlsym(libraries[library], QZ_TEXT(name))); \
  all = all && name != nullptr;
    QZ_FFMPEG_CALLS(QZ_RESOLVE)
#undef QZ_RESOLVE
    if (!all) return;
    // A movie that cannot be played is skipped without a word from FFmpeg.
    av_log_set_level(AV_LOG_QUIET);
    // Set last, when the five libraries are open and the calls in the list are resolved.
    loaded = true;
  }
};

// Null when FFmpeg cannot be opened: then no movie plays.
const FFmpegCalls* FFmpeg() {
  // Built once, on the first call. A failed load is remembered and not tried again.
  static const FFmpegCalls calls;
  return calls.loaded ? &calls : nullptr;
}

}  // namespace

// The FFmpeg objects of one decoder, owned here. Open fills them in step by step and may stop at
// any of them; the destructor then frees what exists.
struct sysMovieDecoder::Inside {
  explicit Inside(const FFmpegCalls& calls) : ff(calls) {}

  const FFmpegCalls& ff;
  Kind kind = kPictures;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scale = nullptr;
  SwrContext* resample = nullptr;
  int stream = -1;
  // Seconds in one unit of the stream's timestamps.
  double timeBase = 0.0;
  // Used when the file gives no frame rate: 0.04 seconds is 25 pictures a second.
  double frameStep = 0.04;
  // Pictures given out since the start or the last Rewind; times a picture without a timestamp.
  int64_t frames = 0;
  // Set once the codec has been told that no more packets follow.
  bool flushed = false;
  std::vector<uint8_t> pcm;
  // Bytes of pcm before this position were already handed out; ReadSound removes them before
  // adding more.
  size_t pcmRead = 0;

  // FFmpeg's free calls accept null, so a half-built decoder is released the same way as a
  // complete one.
  ~Inside() {
    ff.sws_freeContext(scale);
    ff.swr_free(&resample);
    ff.av_frame_free(&frame);
    ff.av_packet_free(&packet);
    ff.avcodec_free_context(&codec);
    if (format) ff.avformat_close_input(&format);
  }

  // The next decoded frame of the stream into `frame`; false at the end.
  bool Receive() {
    for (;;) {
      // The codec is asked before a packet is read, since one packet can hold several frames and
      // some codecs give frames out late.
      const int received = ff.avcodec_receive_frame(codec, frame);
      if (received == 0) return true;
      // EAGAIN means the codec wants another packet; any other failure ends the stream, and so
      // does EAGAIN once flushed.
      if (received != AVERROR(EAGAIN) || flushed) return false;
      for (;;) {
        if (ff.av_read_frame(format, packet) < 0) {
          // The null packet makes the codec give out the frames it still holds, so the last
          // pictures of the movie are not lost.
          ff.avcodec_send_packet(codec, nullptr);
          flushed = true;
          break;
        }
        const bool ours = packet->stream_index == stream;
        if (ours) ff.avcodec_send_packet(codec, packet);  // a damaged packet is only skipped
        // Needed for packets of other streams too, or their data would pile up until the end.
        ff.av_packet_unref(packet);
        if (ours) break;
      }
    }
  }
};

sysMovieDecoder::sysMovieDecoder() = default;
sysMovieDecoder::~sysMovieDecoder() = default;

std::unique_ptr<sysMovieDecoder> sysMovieDecoder::Open(const std::string& hostPath, Kind kind) {
  const FFmpegCalls* ffmpeg = FFmpeg();
  if (!ffmpeg) return nullptr;
  std::unique_ptr<sysMovieDecoder> decoder(new sysMovieDecoder);
  decoder->inside_.reset(new Inside(*ffmpeg));
  Inside& in = *decoder->inside_;
  in.kind = kind;
  if (in.ff.avformat_open_input(&in.format, hostPath.c_str(), nullptr, nullptr) < 0) {
    in.format = nullptr;
    return nullptr;
  }
  if (in.ff.avformat_find_stream_info(in.format, nullptr) < 0) return nullptr;
  const AVCodec* codec = nullptr;
  in.stream = in.ff.av_find_best_stream(in.format, kind == kPictures ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, -1, -1,
                                        &codec, 0);
  if (in.stream < 0 || !codec) return nullptr;
  AVStream* stream = in.format->streams[in.stream];
  in.codec = in.ff.avcodec_alloc_context3(codec);
  if (!in.codec || in.ff.avcodec_parameters_to_context(in.codec, stream->codecpar) < 0 ||
      in.ff.avcodec_open2(in.codec, codec, nullptr) < 0) {
    return nullptr;
  }
  in.packet = in.ff.av_packet_alloc();
  in.frame = in.ff.av_frame_alloc();
  if (!in.packet || !in.frame) return nullptr;
  in.timeBase = av_q2d(stream->time_base);
  const AVRational rate = in.ff.av_guess_frame_rate(in.format, stream, nullptr);
  // The step is the inverse of the rate: 30000/1001 pictures a second give about 0.0334 seconds.
  if (rate.num > 0 && rate.den > 0) in.frameStep = av_q2d(av_inv_q(rate));
  // The container counts in microseconds, so 2500000 is 2.5 seconds; an unknown length leaves
  // duration_ as it was.
  if (in.format->duration > 0) decoder->duration_ = static_cast<double>(in.format->duration) / AV_TIME_BASE;
  if (kind == kPictures) {
    // This size is fixed for the life of the decoder; NextFrame scales to it.
    decoder->width_ = in.codec->width;
    decoder->height_ = in.codec->height;
    if (decoder->width_ <= 0 || decoder->height_ <= 0 || decoder->width_ > kLargestSide ||
        decoder->height_ > kLargestSide) {
      return nullptr;
    }
  } else {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // Whatever layout, sample format and rate the codec gives, the output is stereo with two
    // 16-bit values per sample.
    if (in.ff.swr_alloc_set_opts2(&in.resample, &stereo, AV_SAMPLE_FMT_S16, kSoundRate, &in.codec->ch_layout,
                                  in.codec->sample_fmt, in.codec->sample_rate, 0, nullptr) < 0 ||
        in.ff.swr_init(in.resample) < 0) {
      return nullptr;
    }
  }
  return decoder;
}

bool sysMovieDecoder::NextFrame(std::vector<uint32_t>& pixels, double& seconds) {
  Inside& in = *inside_;
  if (in.kind != kPictures || !in.Receive()) return false;
  AVFrame* frame = in.frame;
  // A picture whose size changed midway is drawn at the size the movie began with.
  in.scale =
      in.ff.sws_getCachedContext(in.scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                 width_, height_, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  // The cached context is reused while the source size and format stay the same and rebuilt when
  // they change.
  if (!in.scale || frame->width <= 0 || frame->height <= 0) return false;
  pixels.assign(static_cast<size_t>(width_) * height_, 0);
  uint8_t* target[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
  // Rows follow one another without padding, 4 bytes a pixel: a width of 640 gives 2560.
  const int pitch[4] = {width_ * 4, 0, 0, 0};
  in.ff.sws_scale(in.scale, frame->data, frame->linesize, 0, frame->height, target, pitch);
  const int64_t stamp = frame->best_effort_timestamp;
  // A stamp of 1500 in a time base of 1/1000 is 1.5 seconds. Without a stamp, the picture after
  // ten others at 0.04 falls at 0.4.
  seconds = stamp != AV_NOPTS_VALUE ? static_cast<double>(stamp) * in.timeBase
                                    : static_cast<double>(in.frames) * in.frameStep;
  in.frames += 1;
  return true;
}

// Decodes until enough bytes wait, keeping any surplus for the next call. Fewer bytes than asked
// come back only when the stream has ended, and 0 when nothing is left.
int sysMovieDecoder::ReadSound(uint8_t* out, int bytes) {
  Inside& in = *inside_;
  if (in.kind != kSound || bytes <= 0) return 0;
  while (in.pcm.size() - in.pcmRead < static_cast<size_t>(bytes)) {
    const bool more = in.Receive();
    const int inputSamples = more ? in.frame->nb_samples : 0;
    // An upper bound that includes samples the resampler still holds, so at the end of the stream
    // there can be room to fill with no input.
    const int room = in.ff.swr_get_out_samples(in.resample, inputSamples);
    if (room <= 0 && !more) break;
    in.pcm.erase(in.pcm.begin(), in.pcm.begin() + static_cast<ptrdiff_t>(in.pcmRead));
    in.pcmRead = 0;
    const size_t used = in.pcm.size();
    in.pcm.resize(used + static_cast<size_t>(std::max(room, 0)) * 4);
    // Taken after the resize, which may have moved the buffer.
    uint8_t* target = in.pcm.data() + used;
    const int made =
        in.ff.swr_convert(in.resample, &target, std::max(room, 0),
                          more ? const_cast<const uint8_t**>(in.frame->extended_data) : nullptr, inputSamples);
    // Cuts the buffer from the bound to what was really made: room for 1024 samples is 4096 bytes,
    // but 1000 made keep 4000. A failed conversion adds nothing.
    in.pcm.resize(used + static_cast<size_t>(std::max(made, 0)) * 4);
    if (!more) break;
  }
  const int given = static_cast<int>(std::min(in.pcm.size() - in.pcmRead, static_cast<size_t>(bytes)));
  std::memcpy(out, in.pcm.data() + in.pcmRead, static_cast<size_t>(given));
  in.pcmRead += static_cast<size_t>(given);
  return given;
}

void sysMovieDecoder::Rewind() {
  Inside& in = *inside_;
  in.ff.av_seek_frame(in.format, in.stream, 0, AVSEEK_FLAG_BACKWARD);
  // Drops frames from the old position and lets a codec that was already drained take packets
  // again.
  in.ff.avcodec_flush_buffers(in.codec);
  // Starting the resampler afresh discards the samples it held, which would otherwise sound at the
  // new beginning.
  if (in.resample) in.ff.swr_init(in.resample);
  // Left set, it would make Receive end the stream at the codec's first request for a packet.
  in.flushed = false;
  in.frames = 0;
  in.pcm.clear();
  in.pcmRead = 0;
}
