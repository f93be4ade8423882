#include "engine/sound/sound_stream.h"

#include <algorithm>
#include <cmath>

#include "engine/sound/ds8_audio.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_source.h"

namespace {

// The decoder waits until at least this much of the ring behind the voice is
// free, so it reads in useful pieces.
constexpr int32_t kMinRefillFrames = 2048;
constexpr int kReadsPerPass = 4;

}  // namespace

qzSoundStream::qzSoundStream(qzSoundInstance& instance, qzSoundSource* source) : instance_(instance), source_(source) {
  decodedEnd_ = StartFrames();
  marks_.reserve(kMaxMarks);  // the decode thread allocates nothing
  const uint16_t blockAlign = source_->Format().blockAlign;
  dataFrames_ = blockAlign > 0 ? source_->DataSize() / blockAlign : 0;
  sourceFrame_ = SourceFrame();
}

qzSoundStream::~qzSoundStream() {
  if (running_.exchange(false)) {
    wake_.Set();
    // The thread may be inside a decoder call: wait for it, however long.
    ended_.Wait();
    thread_.Close();
  }
  delete source_;
}

int32_t qzSoundStream::StartFrames() const {
  const qzSoundSample* sample = instance_.voice_.sample;
  return sample ? sample->frameCount / 4 : 0;
}

int64_t qzSoundStream::PlayedFrames() {
  const qzSoundSample* sample = instance_.voice_.sample;
  const int64_t ring = sample ? sample->frameCount : 0;
  qzLockGuard hold(instance_.system_.Mixer().Lock());
  return instance_.voice_.laps * ring + std::max<int32_t>(instance_.voice_.position, 0);
}

int32_t qzSoundStream::DecodedAhead() {
  qzLockGuard hold(lock_);
  const int64_t ahead = decodedEnd_ - PlayedFrames();
  return static_cast<int32_t>(std::max<int64_t>(ahead, 0));
}

void qzSoundStream::Start() {
  if (running_.exchange(true)) return;
  thread_.Start(&qzSoundStream::DecodeThread, this, 0.75f);
}

int32_t qzSoundStream::DecodeThread(qzThreadRecord*, void* parameter) {
  auto* stream = static_cast<qzSoundStream*>(parameter);
  while (stream->running_) {
    stream->DecodePass();
    // 1 ms while playing, 100 ms while not; a loop request or the end of
    // the stream wakes it at once.
    stream->wake_.WaitFor(stream->instance_.IsPlaying() ? 0.001f : 0.1f);
  }
  stream->ended_.Set();  // the stream may be gone right after this
  return 0;
}

void qzSoundStream::SetLoops(int count) {
  {
    qzLockGuard hold(lock_);
    source_->SetLoops(count);
    if (count != 1) EndDrain();
  }
  wake_.Set();
}

void qzSoundStream::SetPosition(float seconds) {
  qzLockGuard hold(lock_);
  source_->Seek(seconds);
  EndDrain();
  // A playing voice still plays what is in the ring up to decodedEnd_.
  if (!instance_.IsPlaying()) Restart();
  Discontinue(SourceFrame());
}

float qzSoundStream::Position() {
  qzLockGuard hold(lock_);
  const qzSoundSample* sample = instance_.voice_.sample;
  if (!sample || sample->rate <= 0) return 0.0f;
  int64_t played = PlayedFrames();
  if (draining_) played = std::min(played, dataEnd_);  // the silence behind the end
  const Mark* mark = nullptr;
  for (const Mark& m : marks_) {
    if (m.played <= played) mark = &m;
  }
  int64_t frame;
  if (mark) {
    frame = mark->frame + (played - mark->played);
  } else {
    // Still in the silence ahead of the data (or nothing decoded since the
    // last start): the data begins where the next read does.
    frame = marks_.empty() ? sourceFrame_ : marks_.front().frame;
  }
  if (dataFrames_ > 0 && frame > dataFrames_) frame %= dataFrames_;  // looped
  return static_cast<float>(static_cast<double>(frame) / sample->rate);
}

int64_t qzSoundStream::SourceFrame() {
  const qzSoundSample* sample = instance_.voice_.sample;
  const int32_t rate = sample ? sample->rate : 0;
  return std::llround(static_cast<double>(source_->Tell()) * rate);
}

void qzSoundStream::Discontinue(int64_t sourceFrame) {
  sourceFrame_ = sourceFrame;
  markDue_ = true;
}

void qzSoundStream::AddMark(int64_t played) {
  // A mark no decoded frame has followed yet gives way to the new one.
  while (!marks_.empty() && marks_.back().played >= played) marks_.pop_back();
  if (marks_.size() == kMaxMarks) marks_.erase(marks_.begin());
  marks_.push_back({played, sourceFrame_});
  markDue_ = false;
}

void qzSoundStream::EndDrain() {
  if (!draining_) return;
  draining_ = false;
  // The silence behind the end is not what plays next any more. A voice
  // already past the end is caught up with by the next pass. The source,
  // told to loop, goes on from the start of its data.
  decodedEnd_ = dataEnd_;
  Discontinue(0);
}

void qzSoundStream::Restart() {
  qzSoundSample* sample = instance_.voice_.sample;
  {
    qzLockGuard hold(instance_.system_.Mixer().Lock());
    instance_.voice_.position = 0;
    instance_.voice_.laps = 0;
  }
  std::fill(sample->data.begin(), sample->data.end(), int16_t{0});
  decodedEnd_ = StartFrames();
  marks_.clear();
  Discontinue(SourceFrame());
}

void qzSoundStream::DecodePass() {
  qzLockGuard hold(lock_);
  qzSoundSample* sample = instance_.voice_.sample;
  const int32_t ring = sample ? sample->frameCount : 0;
  if (ring <= 0) return;
  const int channels = sample->stereo ? 2 : 1;

  for (int pass = 0; pass < kReadsPerPass; ++pass) {
    const int64_t played = PlayedFrames();
    // A voice that overtook the decoder (it was starved, or a loop came
    // after the end had played) is followed from where it is.
    if (decodedEnd_ < played) {
      decodedEnd_ = played;
      markDue_ = true;
    }
    // Marks the voice has gone beyond are not needed any more.
    while (marks_.size() > 1 && marks_[1].played <= played) marks_.erase(marks_.begin());
    const int32_t free = ring - static_cast<int32_t>(decodedEnd_ - played);
    const int32_t at = static_cast<int32_t>(decodedEnd_ % ring);
    int32_t frames = ring - at;  // to the end of the ring when the free part wraps
    if (free <= frames) {
      frames = free;
      if (frames <= kMinRefillFrames) break;
    }
    int16_t* out = sample->data.data() + static_cast<size_t>(at) * channels;
    int got = frames;
    if (draining_) {
      std::fill(out, out + static_cast<size_t>(frames) * channels, int16_t{0});
    } else {
      if (markDue_) AddMark(decodedEnd_);
      got = ReadFrames16(*source_, out, frames);
      sourceFrame_ += std::max(got, 0);
      if (got <= 0) {
        // The source has ended: the voice stops once it has played up to
        // here, and hears silence if it gets beyond before that.
        draining_ = true;
        dataEnd_ = decodedEnd_;
        continue;
      }
    }
    decodedEnd_ += got;
  }

  if (!draining_ || PlayedFrames() < dataEnd_) return;
  // Played out: stop like a sample that reached its end, rewound, so Play
  // starts it again from the beginning.
  instance_.Stop();
  source_->Seek(0.0f);
  draining_ = false;
  Restart();
}
