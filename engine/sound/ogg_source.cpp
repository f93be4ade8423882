#include "engine/sound/ogg_source.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "engine/sound/sound_system.h"

struct qzOggSoundSource::Decoder {
  OggVorbis_File file{};
  bool open = false;
};

namespace {

// A hole in the data (a lost page) is skipped; this many in a row end the read.
constexpr int kMaxHoles = 8;

size_t ReadCallback(void* out, size_t size, size_t count, void* source);
int SeekCallback(void* source, ogg_int64_t offset, int origin);
int CloseCallback(void*) { return 0; }  // the stream is the source's to delete
long TellCallback(void* source);

}  // namespace

// The callbacks reach the source's stream through these.
struct qzOggStreamAccess {
  static size_t Read(qzOggSoundSource& s, void* out, size_t bytes) {
    const int32_t left = std::max(s.stream_->Size() - s.readPosition_, 0);
    const auto want = static_cast<int32_t>(std::min<size_t>(bytes, static_cast<size_t>(left)));
    const int32_t got = want > 0 ? s.stream_->Read(out, want) : 0;
    if (got <= 0) return 0;
    s.readPosition_ += got;
    return static_cast<size_t>(got);
  }
  static int Seek(qzOggSoundSource& s, ogg_int64_t offset, int origin) {
    // Files are below 2 GB: only the low 32 bits of the offset count.
    const int result = s.stream_->Seek(static_cast<int32_t>(offset), origin);
    s.readPosition_ = s.stream_->Tell();
    return result == 0 ? 0 : -1;
  }
  static long Tell(qzOggSoundSource& s) { return s.readPosition_; }
};

namespace {

size_t ReadCallback(void* out, size_t size, size_t count, void* source) {
  if (size == 0) return 0;
  return qzOggStreamAccess::Read(*static_cast<qzOggSoundSource*>(source), out, size * count) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int origin) {
  return qzOggStreamAccess::Seek(*static_cast<qzOggSoundSource*>(source), offset, origin);
}

long TellCallback(void* source) { return qzOggStreamAccess::Tell(*static_cast<qzOggSoundSource*>(source)); }

}  // namespace

qzOggSoundSource::qzOggSoundSource(const qzWideString& name) : qzOggSoundSource(name, qzFileSystem::Open(name)) {}

qzOggSoundSource::qzOggSoundSource(const qzWideString& name, qzReadStream* stream)
    : qzSoundSource(name), stream_(stream), decoder_(std::make_unique<Decoder>()) {
  Open();
}

qzOggSoundSource::~qzOggSoundSource() {
  if (decoder_->open) ov_clear(&decoder_->file);
}

void qzOggSoundSource::Open() {
  const ov_callbacks callbacks = {&ReadCallback, &SeekCallback, &CloseCallback, &TellCallback};
  OggVorbis_File& file = decoder_->file;
  decoder_->open = ov_open_callbacks(this, &file, nullptr, 0, callbacks) >= 0;
  bool playable = decoder_->open && ov_seekable(&file);
  if (playable) {
    const vorbis_info* info = ov_info(&file, -1);
    format_ = {};
    if (info) {
      format_.formatTag = 1;
      format_.channels = static_cast<uint16_t>(std::clamp(info->channels, 0, 0xFFFF));
      format_.sampleRate = static_cast<uint32_t>(std::max(info->rate, 0L));
      format_.bitsPerSample = 16;
      format_.blockAlign = static_cast<uint16_t>(2 * format_.channels);
      format_.avgBytesPerSecond = format_.sampleRate * format_.blockAlign;
    }
    // Every link of a chained file must share the first one's format, since
    // the decoder hands out each link in its own.
    for (long link = 0; playable && link < ov_streams(&file); ++link) {
      const vorbis_info* each = ov_info(&file, static_cast<int>(link));
      playable = each && each->channels == info->channels && each->rate == info->rate;
    }
    const ogg_int64_t frames = ov_pcm_total(&file, -1);
    playable = playable && IsPlayableFormat(format_) && frames > 0 &&
               frames <= INT32_MAX / std::max<int>(format_.blockAlign, 1);
    if (playable) dataSize_ = static_cast<uint32_t>(frames * format_.blockAlign);
  }
  if (!playable) {
    ConsolePrintf(g_logHub, "OGGLOADER: %s is not a valid OGG file", name_);
    return;
  }
  // vorbisfile leaves a chained file positioned in its last link after
  // scanning the links; start from the first.
  ov_pcm_seek(&file, 0);
  loopCount_ = 1;
  valid_ = true;
}

int qzOggSoundSource::Read(void* buffer, int bytes) {
  if (bytes <= 0) return 0;
  qzLockGuard hold(lock_);
  if (!valid_) {
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    return 0;
  }
  auto decode = [&] {
    int section = 0;
    long got = OV_HOLE;
    for (int hole = 0; got == OV_HOLE && hole < kMaxHoles; ++hole) {
      got = ov_read(&decoder_->file, static_cast<char*>(buffer), bytes, 0, 2, 1, &section);
    }
    return got;
  };
  long got = decode();
  if (got == 0 && !(loopCount_ >= 0 && loopCount_ <= 1)) {
    // The end with loops left: go on from the start in the same read, and
    // report what that delivered, so a looping stream runs seamlessly.
    if (loopCount_ > 1) --loopCount_;
    if (ov_time_seek(&decoder_->file, 0.0) == 0) got = decode();
  }
  if (got <= 0) {
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    return 0;
  }
  return static_cast<int>(got);
}

void qzOggSoundSource::Seek(float seconds) {
  qzLockGuard hold(lock_);
  if (valid_) ov_time_seek(&decoder_->file, seconds > 0.0f ? std::min<double>(seconds, Length()) : 0.0);
}

float qzOggSoundSource::Tell() {
  qzLockGuard hold(lock_);
  return valid_ ? static_cast<float>(ov_time_tell(&decoder_->file)) : 0.0f;
}

float qzOggSoundSource::Length() {
  qzLockGuard hold(lock_);
  return valid_ ? static_cast<float>(ov_time_total(&decoder_->file, -1)) : 0.0f;
}

qzSoundSource* qzOggLoader::CreateSource(const qzSoundRequest& request) { return new qzOggSoundSource(request.name); }
