// qzAnimation: a keyframed ".QZA" clip, one channel per animated bone, each
// key giving every channel a position and a rotation. Skeletons play them.
#pragma once

#include <cstdint>

#include "engine/core/wide_string.h"
#include "engine/maths/array.h"
#include "engine/maths/matrix.h"

class qzReadStream;

struct qzAnimationSample {
  qzVector3 position;
  qzQuaternion rotation;
};

struct qzAnimationKey {
  float duration = 0.0f;               // seconds from this key to the next
  qzArray<qzAnimationSample> samples;  // one per channel
};

class qzAnimation {
 public:
  // The current layout's tag, and the version the earlier layout must carry.
  static constexpr int32_t kLayoutTag = 0x100000;

  qzAnimation() = default;
  // Reads name with its four-character extension replaced by ".QZA". A
  // missing file gives an empty animation silently; report asks for a line
  // when the file is too short.
  qzAnimation(const qzWideString& name, bool report);
  qzAnimation(const qzAnimation&) = delete;
  qzAnimation& operator=(const qzAnimation&) = delete;

  // Reads the stream, naming name in the log; false (and empty) when refused.
  bool Read(qzReadStream& stream, const qzWideString& name, bool report);

  // The channel's pose at time t into key: towards the next key (key 0 after
  // the last one when wrap is set), position and rotation interpolated.
  void Sample(int32_t channel, int32_t key, float t, bool wrap, qzVector3& position, qzQuaternion& rotation) const;
  // The channel's position at the first and at the last key.
  void GetMotionRange(int32_t channel, qzVector3& first, qzVector3& last) const;
  // The first channel of exactly that name, or -1.
  int32_t FindChannel(const qzWideString& name) const;
  // The whole length, or the length up to the last key.
  float GetDuration(bool toLastKey) const { return toLastKey ? lengthToLastKey_ : length_; }

  int32_t ChannelCount() const { return names_.count; }
  const qzWideString& ChannelName(int32_t i) const { return names_[i]; }
  int32_t KeyCount() const { return keys_.count; }
  const qzAnimationKey& Key(int32_t i) const { return keys_[i]; }

 private:
  bool ReadCurrent(qzReadStream& s);
  bool ReadEarlier(qzReadStream& s);
  void Clear();

  qzStringArray names_;
  float length_ = 0.0f;
  float lengthToLastKey_ = 0.0f;
  qzArray<qzAnimationKey> keys_;
};
