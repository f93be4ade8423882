// Reading ".QZA" files in their two layouts, and sampling channels.
#include "render/models/animation.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"

namespace {

// Key durations drive the layers' stepping loop: a negative or non-finite
// one would keep it from ever ending.
bool DurationIsSound(float d) { return std::isfinite(d) && d >= 0.0f; }

}  // namespace

// A name under four characters is turned away first, since size() - 4 would wrap round. "walk.abc"
// opens "walk.QZA". The result of Read is dropped: after a refusal the object is simply empty,
// with KeyCount() 0.
qzAnimation::qzAnimation(const qzWideString& name, bool report) {
  if (name.size() < 4) return;
  const qzWideString path = name.substr(0, name.size() - 4) + u".QZA";
  if (!qzFileSystem::Exists(path)) return;
  std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(path));
  Read(*stream, name, report);
}

// The lengths must return to zero with the arrays, because ReadCurrent adds to them key by key.
void qzAnimation::Clear() {
  names_.DeleteAll();
  keys_.DeleteAll();
  length_ = lengthToLastKey_ = 0.0f;
}

// Any earlier content is gone even when the read fails.
bool qzAnimation::Read(qzReadStream& s, const qzWideString& name, bool report) {
  Clear();
  const bool tagged = s.ReadTag("QZ2", 10);
  if (s.Size() < 10) {
    if (report) ConsolePrintf(g_logHub, "Failed loading animation %s%s", name, s.Why());
    return false;
  }
  // The first integer picks the layout. If it is 0x100000 the current layout follows; any other
  // value is dropped and ReadEarlier expects 0x100000 in the next integer. An untagged stream
  // reaches neither reader.
  bool ok = tagged && (s.ReadInt() == kLayoutTag ? ReadCurrent(s) : ReadEarlier(s));
  // A reader can finish its loops after running past the end, so Overrun is asked as well. Clear
  // then drops whatever was half filled.
  if (!ok || s.Overrun()) {
    Clear();
    ConsolePrintf(g_logHub, "%s is NOT a QZA File%s", name, s.Why());
    return false;
  }
  return true;
}

bool qzAnimation::ReadCurrent(qzReadStream& s) {
  const int32_t channels = s.ReadInt();
  // Counts come from the file, so each is checked against the stream before an array is sized by
  // it.
  if (!s.CountFits(channels, 4, "channel")) return false;
  names_.Assign(channels, qzWideString());
  for (qzWideString& n : names_) s.ReadStringInto(n);
  const int32_t keyCount = s.ReadInt();
  // A key is one float and 16 floats per channel: 644 bytes for 10 channels. The 64-bit product
  // matters, since 64 times 33554432 channels already overflows 32 bits.
  if (!s.CountFits(keyCount, 4 + 64 * static_cast<int64_t>(channels), "key")) return false;
  keys_.Assign(keyCount, qzAnimationKey());
  for (int32_t i = 0; i < keyCount; ++i) {
    qzAnimationKey& key = keys_[i];
    key.duration = s.ReadFloat();
    if (!DurationIsSound(key.duration)) return s.Refuse("key %d lasts %g seconds", i, key.duration);
    key.samples.Assign(channels, qzAnimationSample());
    for (qzAnimationSample& sample : key.samples) {
      float values[16];
      s.ReadFloats(values, 16);
      qzMatrix m;
      std::memcpy(m.m, values, sizeof values);
      // Row 3 of the stored matrix is the translation; the rotation is taken from the same matrix.
      sample.position = qzVector3(m.m[3][0], m.m[3][1], m.m[3][2]);
      sample.rotation.FromMatrix(m);
    }
    length_ += key.duration;
    // The last key's duration is left out. Durations 0.5, 0.25 and 0.25 give a length of 1.0 and
    // 0.75 to the last key; a single key gives 0 for the latter.
    if (i + 1 < keyCount) lengthToLastKey_ += key.duration;
  }
  return true;
}

bool qzAnimation::ReadEarlier(qzReadStream& s) {
  const int32_t layout = s.ReadInt();
  if (layout != kLayoutTag) return s.Refuse("the version is 0x%x, not 0x%x", layout, kLayoutTag);
  s.ReadInt();
  // This layout stores the length, so it is not summed from the keys.
  length_ = s.ReadFloat();
  s.ReadFloat();
  const int32_t channels = s.ReadInt();
  // 32 is the 4 bytes counted for a name plus the 28 skipped below.
  if (!s.CountFits(channels, 32, "channel")) return false;
  names_.Assign(channels, qzWideString());
  for (int32_t i = 0; i < channels; ++i) {
    s.ReadStringInto(names_[i]);
    // Two vectors and a word per channel that nothing uses.
    if (s.Remaining() < 28) return s.RefuseAt(s.Tell(), "channel %d ends early", i);
    s.Skip(28);
  }
  const int32_t keyCount = s.ReadInt();
  // Here a channel's sample is seven floats, three of position and four of quaternion, so 10
  // channels make a key of 284 bytes.
  if (!s.CountFits(keyCount, 4 + 28 * static_cast<int64_t>(channels), "key")) return false;
  keys_.Assign(keyCount, qzAnimationKey());
  for (int32_t i = 0; i < keyCount; ++i) {
    qzAnimationKey& key = keys_[i];
    key.duration = s.ReadFloat();
    if (!DurationIsSound(key.duration)) return s.Refuse("key %d lasts %g seconds", i, key.duration);
    key.samples.Assign(channels, qzAnimationSample());
    for (qzAnimationSample& sample : key.samples) {
      sample.position.x = s.ReadFloat();
      sample.position.y = s.ReadFloat();
      sample.position.z = s.ReadFloat();
      sample.rotation.x = s.ReadFloat();
      sample.rotation.y = s.ReadFloat();
      sample.rotation.z = s.ReadFloat();
      sample.rotation.w = s.ReadFloat();
    }
  }
  return true;
}

void qzAnimation::Sample(int32_t channel, int32_t key, float t, bool wrap, qzVector3& position,
                         qzQuaternion& rotation) const {
  // Both outputs are written even for a bad index, so callers get a neutral pose and never stale
  // values.
  if (key < 0 || key >= keys_.count || channel < 0 || channel >= names_.count) {
    position = qzVector3::Zero;
    rotation = qzQuaternion::Identity;
    return;
  }
  const qzAnimationSample& a = keys_[key].samples[channel];
  // Starting from the key itself makes the last key hold its pose when wrap is off. With wrap on
  // and 4 keys, key 3 leads to (3 + 1) % 4 = 0.
  const qzAnimationSample* b = &a;
  if (wrap) b = &keys_[(key + 1) % keys_.count].samples[channel];
  else if (key + 1 < keys_.count) b = &keys_[key + 1].samples[channel];
  // A key of no length has already reached the next one.
  const float duration = keys_[key].duration;
  // With t 0.1 and duration 0.4, f is 0.25. The clamp holds the pose at the next key when t runs
  // past the duration, and at this key when t is negative.
  const float f = Clamp(duration > 0.0f ? t / duration : 1.0f, 0.0f, 1.0f);
  position = a.position + (b->position - a.position) * f;
  a.rotation.Slerp(b->rotation, f, rotation);
}

// Both ends are zero for an empty animation or an unknown channel, and equal when there is one
// key.
void qzAnimation::GetMotionRange(int32_t channel, qzVector3& first, qzVector3& last) const {
  first = last = qzVector3::Zero;
  if (keys_.count == 0 || channel < 0 || channel >= names_.count) return;
  first = keys_[0].samples[channel].position;
  last = keys_[keys_.count - 1].samples[channel].position;
}

// A linear search by exact comparison; callers must test for -1 before they index with the result.
int32_t qzAnimation::FindChannel(const qzWideString& name) const {
  for (int32_t i = 0; i < names_.count; ++i)
    if (names_[i] == name) return i;
  return -1;
}
