#include "sys/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Pictures larger than this are refused rather than allocated.
constexpr int32_t kLargestSide = 8192;
constexpr int kSoundRate = 44100;

}  // namespace

struct sysMovieDecoder::Inside {
  Kind kind = kPictures;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scale = nullptr;
  SwrContext* resample = nullptr;
  int stream = -1;
  double timeBase = 0.0;
  double frameStep = 0.04;
  int64_t frames = 0;
  bool flushed = false;
  std::vector<uint8_t> pcm;
  size_t pcmRead = 0;

  ~Inside() {
    sws_freeContext(scale);
    swr_free(&resample);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format) avformat_close_input(&format);
  }

  // The next decoded frame of the stream into `frame`; false at the end.
  bool Receive() {
    for (;;) {
      const int received = avcodec_receive_frame(codec, frame);
      if (received == 0) return true;
      if (received != AVERROR(EAGAIN) || flushed) return false;
      for (;;) {
        if (av_read_frame(format, packet) < 0) {
          avcodec_send_packet(codec, nullptr);
          flushed = true;
          break;
        }
        const bool ours = packet->stream_index == stream;
        if (ours) avcodec_send_packet(codec, packet);  // a damaged packet is only skipped
        av_packet_unref(packet);
        if (ours) break;
      }
    }
  }
};

sysMovieDecoder::sysMovieDecoder() = default;
sysMovieDecoder::~sysMovieDecoder() = default;

std::unique_ptr<sysMovieDecoder> sysMovieDecoder::Open(const std::string& hostPath, Kind kind) {
  // A movie that cannot be played is skipped without a word from FFmpeg.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  std::unique_ptr<sysMovieDecoder> decoder(new sysMovieDecoder);
  decoder->inside_.reset(new Inside);
  Inside& in = *decoder->inside_;
  in.kind = kind;
  if (avformat_open_input(&in.format, hostPath.c_str(), nullptr, nullptr) < 0) {
    in.format = nullptr;
    return nullptr;
  }
  if (avformat_find_stream_info(in.format, nullptr) < 0) return nullptr;
  const AVCodec* codec = nullptr;
  in.stream =
      av_find_best_stream(in.format, kind == kPictures ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (in.stream < 0 || !codec) return nullptr;
  AVStream* stream = in.format->streams[in.stream];
  in.codec = avcodec_alloc_context3(codec);
  if (!in.codec || avcodec_parameters_to_context(in.codec, stream->codecpar) < 0 ||
      avcodec_open2(in.codec, codec, nullptr) < 0) {
    return nullptr;
  }
  in.packet = av_packet_alloc();
  in.frame = av_frame_alloc();
  if (!in.packet || !in.frame) return nullptr;
  in.timeBase = av_q2d(stream->time_base);
  const AVRational rate = av_guess_frame_rate(in.format, stream, nullptr);
  if (rate.num > 0 && rate.den > 0) in.frameStep = av_q2d(av_inv_q(rate));
  if (in.format->duration > 0) decoder->duration_ = static_cast<double>(in.format->duration) / AV_TIME_BASE;
  if (kind == kPictures) {
    decoder->width_ = in.codec->width;
    decoder->height_ = in.codec->height;
    if (decoder->width_ <= 0 || decoder->height_ <= 0 || decoder->width_ > kLargestSide ||
        decoder->height_ > kLargestSide) {
      return nullptr;
    }
  } else {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&in.resample, &stereo, AV_SAMPLE_FMT_S16, kSoundRate, &in.codec->ch_layout,
                            in.codec->sample_fmt, in.codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(in.resample) < 0) {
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
  in.scale = sws_getCachedContext(in.scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                  width_, height_, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!in.scale || frame->width <= 0 || frame->height <= 0) return false;
  pixels.assign(static_cast<size_t>(width_) * height_, 0);
  uint8_t* target[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
  const int pitch[4] = {width_ * 4, 0, 0, 0};
  sws_scale(in.scale, frame->data, frame->linesize, 0, frame->height, target, pitch);
  const int64_t stamp = frame->best_effort_timestamp;
  seconds = stamp != AV_NOPTS_VALUE ? static_cast<double>(stamp) * in.timeBase
                                    : static_cast<double>(in.frames) * in.frameStep;
  in.frames += 1;
  return true;
}

int sysMovieDecoder::ReadSound(uint8_t* out, int bytes) {
  Inside& in = *inside_;
  if (in.kind != kSound || bytes <= 0) return 0;
  while (in.pcm.size() - in.pcmRead < static_cast<size_t>(bytes)) {
    const bool more = in.Receive();
    const int inputSamples = more ? in.frame->nb_samples : 0;
    const int room = swr_get_out_samples(in.resample, inputSamples);
    if (room <= 0 && !more) break;
    in.pcm.erase(in.pcm.begin(), in.pcm.begin() + static_cast<ptrdiff_t>(in.pcmRead));
    in.pcmRead = 0;
    const size_t used = in.pcm.size();
    in.pcm.resize(used + static_cast<size_t>(std::max(room, 0)) * 4);
    uint8_t* target = in.pcm.data() + used;
    const int made = swr_convert(in.resample, &target, std::max(room, 0),
                                 more ? const_cast<const uint8_t**>(in.frame->extended_data) : nullptr, inputSamples);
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
  av_seek_frame(in.format, in.stream, 0, AVSEEK_FLAG_BACKWARD);
  avcodec_flush_buffers(in.codec);
  if (in.resample) swr_init(in.resample);
  in.flushed = false;
  in.frames = 0;
  in.pcm.clear();
  in.pcmRead = 0;
}
