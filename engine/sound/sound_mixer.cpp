/*
 * Sums playing voices into a 32-bit stereo accumulator and turns the result into 16-bit
 * little-endian output. Mix moves each active voice on by one block, and at most maxVoices_ of
 * them are heard; Write then converts that block, so it must follow Mix and precede the next one.
 * The setters and Mix take the lock themselves, while AddVoice, RemoveVoice and Write rely on
 * their caller.
 */
#include "engine/sound/sound_mixer.h"

#include <algorithm>

namespace {

// Playback rates above this are clamped, so the float-to-int conversion and
// the frame offsets stay in range whatever pitch and rate scale say.
constexpr double kMaxPlaybackRate = 1 << 24;

// The product is widened to 64 bits so it cannot overflow. Division rounds toward zero on both
// sides: at half of kFullGain, 3 gives 1 and -3 gives -1.
int32_t Scale(int16_t value, int32_t gain) {
  return static_cast<int32_t>(static_cast<int64_t>(value) * gain / kFullGain);
}

// Ranked ahead: higher priority, then higher gain.
bool RanksAhead(const qzSoundVoice* a, const qzSoundVoice* b) {
  if (a->priority != b->priority) return a->priority > b->priority;
  return a->gain > b->gain;
}

}  // namespace

void qzSoundMixer::AddVoice(qzSoundVoice* voice) { active_.push_back(voice); }

void qzSoundMixer::RemoveVoice(qzSoundVoice* voice) {
  active_.erase(std::remove(active_.begin(), active_.end(), voice), active_.end());
  finished_.erase(std::remove(finished_.begin(), finished_.end(), voice), finished_.end());
}

void qzSoundMixer::SetMaxVoices(int count) {
  qzLockGuard hold(lock_);
  maxVoices_ = std::max(count, 0);
}

void qzSoundMixer::SetRateScale(float scale) {
  qzLockGuard hold(lock_);
  rateScale_ = scale;
}

void qzSoundMixer::SetMuted(bool muted) {
  qzLockGuard hold(lock_);
  muted_ = muted;
}

void qzSoundMixer::RankVoices() {
  // A stable insertion sort: equal voices keep their starting order, and the
  // mixer thread allocates nothing.
  for (size_t i = 1; i < active_.size(); ++i) {
    qzSoundVoice* voice = active_[i];
    size_t j = i;
    for (; j > 0 && RanksAhead(voice, active_[j - 1]); --j) active_[j] = active_[j - 1];
    active_[j] = voice;
  }
}

int qzSoundMixer::Mix(int bytes) {
  qzLockGuard hold(lock_);
  const int count = static_cast<int>(active_.size());
  // Order only matters when some voice must go unheard.
  if (count > maxVoices_) RankVoices();
  frames_ = std::max(bytes, 0) / 4;
  if (accumulator_.size() < static_cast<size_t>(frames_)) accumulator_.resize(frames_);
  std::fill(accumulator_.begin(), accumulator_.begin() + frames_, Frame{0, 0});

  // Muted voices still advance and end, so unmuting finds them where they would have been.
  const int mixed = muted_ ? 0 : std::min(count, maxVoices_);
  finished_.clear();
  for (int i = 0; i < count; ++i) {
    if (MixVoice(*active_[i], i < mixed)) finished_.push_back(active_[i]);
  }
  // Removal waits until the loop is over, since erasing inside it would shift the indices that
  // decide who is heard. Clearing playing lets StartVoice add the voice again.
  for (qzSoundVoice* voice : finished_) {
    voice->playing = false;
    active_.erase(std::find(active_.begin(), active_.end(), voice));
  }
  finished_.clear();
  return frames_;
}

// Returns true when the voice has ended. A count of 3 plays three times (3, 2, 1, end); zero or a
// negative count is left alone and loops forever.
bool qzSoundMixer::WrapLoop(qzSoundVoice& voice) {
  if (voice.loopCount == 1) return true;
  if (voice.loopCount > 1) --voice.loopCount;
  return false;
}

bool qzSoundMixer::MixVoice(qzSoundVoice& voice, bool audible) {
  const qzSoundSample* sample = voice.sample;
  const int32_t n = sample ? sample->frameCount : 0;
  if (n <= 0 || sample->data.size() < static_cast<size_t>(n) * (sample->stereo ? 2 : 1)) {
    voice.position = 0;  // nothing to play: ends at once instead of spinning
    return true;
  }
  const float scale = voice.fixedRate ? 1.0f : rateScale_;
  const double wanted = static_cast<double>(sample->rate) * scale * voice.pitch;
  // A NaN, zero or negative rate becomes 0, which holds the voice at its position.
  const int32_t rate = wanted > 0.0 ? static_cast<int32_t>(std::min(wanted, kMaxPlaybackRate)) : 0;
  const qzMixRoutine routine = audible ? voice.routine : qzMixRoutine::Advance;
  const int16_t* data = sample->data.data();
  int32_t position = std::max<int32_t>(voice.position, 0);

  if (routine == qzMixRoutine::Advance) {
    position += rate == kOutputRate ? frames_ : static_cast<int32_t>(frames_ * (rate / float(kOutputRate)));
    // One block can span several laps: with n = 1000, position 900 and an advance of 2500, 3400
    // wraps three times to 400.
    while (position >= n) {
      if (WrapLoop(voice)) {
        voice.position = 0;
        return true;
      }
      position -= n;
      ++voice.laps;
    }
    voice.position = position;
    return false;
  }

  const bool stereo = routine == qzMixRoutine::MixStereo;
  const int32_t left = voice.leftGain, right = voice.rightGain;
  auto add = [&](int i, int32_t k) {
    if (stereo) {
      accumulator_[i].left += Scale(data[2 * k], left);
      accumulator_[i].right += Scale(data[2 * k + 1], right);
    } else {
      accumulator_[i].left += Scale(data[k], left);
      accumulator_[i].right += Scale(data[k], right);
    }
  };

  if (rate == kOutputRate) {
    for (int i = 0; i < frames_; ++i) {
      if (position >= n) {
        position = 0;
        if (WrapLoop(voice)) {
          voice.position = 0;
          return true;
        }
        ++voice.laps;
      }
      add(i, position++);
    }
    voice.position = position;
    return false;
  }

  // Resampling: frame i of the block plays source frame base + i x step. At
  // the end of the sample the base moves back by one sample length, so the
  // frames after the loop point continue exactly where the step leads.
  const float step = rate / float(kOutputRate);
  int32_t base = position;
  for (int i = 0; i < frames_; ++i) {
    const int32_t offset = static_cast<int32_t>(i * step);
    int32_t k = base + offset;
    while (k >= n) {
      if (WrapLoop(voice)) {
        voice.position = 0;
        return true;
      }
      // The base may go negative. With n = 1000, position 900 and step 2, frame 50 reaches 1000,
      // so base becomes -100 and k 0; after 512 frames the stored position is 924.
      base -= n;
      k -= n;
      ++voice.laps;
    }
    add(i, k);
  }
  // This may lie at or past the end; the next pass wraps it.
  voice.position = base + static_cast<int32_t>(frames_ * step);
  return false;
}

void qzSoundMixer::Write(uint8_t* out) const {
  for (int i = 0; i < frames_; ++i) {
    const int32_t channels[2] = {accumulator_[i].left, accumulator_[i].right};
    for (int32_t value : channels) {
      // Clamping waits for the full sum, so loud voices can still cancel out: 30000 + 10000 -
      // 15000 stays 25000.
      const auto v = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(value, -32768, 32767)));
      *out++ = static_cast<uint8_t>(v & 0xFF);
      *out++ = static_cast<uint8_t>(v >> 8);
    }
  }
}
