/*
 * Checks a WAVE header once, during construction, and then serves sample data from the stream on
 * demand. ReadHeader fills in the format, data start and data size and sets valid_ last; without
 * it Read, Tell and Length give zero and Seek does nothing. readPosition_ counts bytes from the
 * start of the data and must move together with the stream, so Read and Seek share SeekData and
 * run under lock_.
 */
#include "engine/sound/wav_source.h"

#include <algorithm>
#include <cstring>

#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "engine/sound/sound_system.h"

qzWavSoundSource::qzWavSoundSource(const qzWideString& name) : qzWavSoundSource(name, qzFileSystem::Open(name)) {}

qzWavSoundSource::qzWavSoundSource(const qzWideString& name, qzReadStream* stream)
    : qzSoundSource(name), stream_(stream) {
  ReadHeader();
}

bool qzWavSoundSource::ExpectTag(const char* tag) {
  // Byte by byte, stopping at the first mismatch.
  for (int i = 0; i < 4; ++i) {
    if (stream_->ReadByte() != static_cast<uint8_t>(tag[i])) return false;
  }
  return true;
}

void qzWavSoundSource::ReadHeader() {
  qzReadStream& in = *stream_;
  if (!ExpectTag("RIFF")) return ConsolePrintf(g_logHub, "%s is not an audiofile", name_);
  // The RIFF size is read only to step over it; the data size is checked against the stream later.
  in.ReadInt();
  if (!ExpectTag("WAVE")) return ConsolePrintf(g_logHub, "%s is not a wave file", name_);
  if (!ExpectTag("fmt ")) return ConsolePrintf(g_logHub, "%s has no header", name_);
  // Only the plain 16-byte format chunk is taken, which is exactly the fields read below: 2 + 2 +
  // 4 + 4 + 2 + 2 bytes.
  if (in.ReadInt() != 16) return ConsolePrintf(g_logHub, "%s has an invalid header", name_);
  format_.formatTag = static_cast<uint16_t>(in.ReadShort());
  if (format_.formatTag != 1) return ConsolePrintf(g_logHub, "%s doesn't have PCM encoding", name_);
  format_.channels = static_cast<uint16_t>(in.ReadShort());
  format_.sampleRate = static_cast<uint32_t>(in.ReadInt());
  format_.avgBytesPerSecond = static_cast<uint32_t>(in.ReadInt());
  format_.blockAlign = static_cast<uint16_t>(in.ReadShort());
  format_.bitsPerSample = static_cast<uint16_t>(in.ReadShort());
  // Other chunks between "fmt " and "data" are not skipped: such files are refused.
  if (!ExpectTag("data")) return ConsolePrintf(g_logHub, "%s has no data", name_);
  const auto size = static_cast<uint32_t>(in.ReadInt());
  dataStart_ = in.Tell();
  // The mixer relies on the format fields agreeing with one another, and
  // the data must really be in the file.
  if (in.Overrun() || !IsPlayableFormat(format_) || size > static_cast<uint32_t>(in.Remaining())) {
    return ConsolePrintf(g_logHub, "%s has an invalid header", name_);
  }
  // A trailing partial frame is cut off: 1003 bytes with a block of 4 leave 1000.
  dataSize_ = size - size % format_.blockAlign;
  // Without this refusal, a negative loop count would make Read wrap forever over no data.
  if (dataSize_ == 0) return ConsolePrintf(g_logHub, "%s has no data", name_);
  readPosition_ = 0;
  loopCount_ = 1;
  valid_ = true;
}

int qzWavSoundSource::Read(void* buffer, int bytes) {
  if (bytes <= 0) return 0;
  qzLockGuard hold(lock_);
  auto* out = static_cast<uint8_t*>(buffer);
  // Zeroed first, so the part of the buffer past the returned count holds no stale bytes.
  std::memset(out, 0, static_cast<size_t>(bytes));
  if (!valid_) return 0;
  int delivered = 0;
  while (delivered < bytes) {
    if (readPosition_ >= dataSize_) {
      // The end of the data: wrap while loops remain, delivering on without
      // a gap, so a looping stream runs seamlessly.
      if (loopCount_ >= 0 && loopCount_ <= 1) break;
      // A count of 3 plays the data three times, going 3, 2, 1 and then stopping; a negative count
      // is not lowered and loops without end.
      if (loopCount_ > 1) --loopCount_;
      SeekData(0);
      continue;
    }
    const int want = static_cast<int>(std::min<uint32_t>(bytes - delivered, dataSize_ - readPosition_));
    const int got = stream_->Read(out + delivered, want);
    if (got <= 0) break;
    readPosition_ += static_cast<uint32_t>(got);
    delivered += got;
  }
  return delivered;
}

void qzWavSoundSource::SeekData(uint32_t offset) {
  readPosition_ = std::min(offset - offset % format_.blockAlign, dataSize_);
  stream_->Seek(dataStart_ + static_cast<int32_t>(readPosition_), 0);
}

void qzWavSoundSource::Seek(float seconds) {
  qzLockGuard hold(lock_);
  if (!valid_) return;
  // Times at or below zero, and NaN, go to the start. The clamp is done as a double before the
  // cast, since a huge time would not fit 32 bits.
  const double bytes = seconds > 0.0f ? static_cast<double>(format_.avgBytesPerSecond) * seconds : 0.0;
  SeekData(static_cast<uint32_t>(std::min(bytes, static_cast<double>(dataSize_))));
}

float qzWavSoundSource::Tell() {
  qzLockGuard hold(lock_);
  return valid_ ? static_cast<float>(readPosition_) / format_.avgBytesPerSecond : 0.0f;
}

float qzWavSoundSource::Length() { return valid_ ? static_cast<float>(dataSize_) / format_.avgBytesPerSecond : 0.0f; }

qzSoundSource* qzWavLoader::CreateSource(const qzSoundRequest& request) { return new qzWavSoundSource(request.name); }
