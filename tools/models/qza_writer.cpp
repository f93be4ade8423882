/*
 * Serialises one clip into a byte vector, in matrix form by default or in position-and-rotation
 * form when the earlier layout is asked for. Both start with the same magic but order their
 * headers differently, so each branch returns its own finished buffer.
 */
#include "tools/models/qza_writer.h"

#include "tools/models/byte_writer.h"

std::vector<uint8_t> WriteAnimationFile(const qzAnimationClip& clip, bool earlierLayout) {
  qzByteWriter w;
  w.Magic();
  const int32_t channels = static_cast<int32_t>(clip.channels.size());
  if (!earlierLayout) {
    w.Int(qzAnimation::kLayoutTag);
    w.Int(channels);
    for (const qzWideString& name : clip.channels) w.String(name);
    w.Int(static_cast<int32_t>(clip.keys.size()));
    for (const qzAnimationClip::Key& key : clip.keys) {
      w.Float(key.duration);
      // Samples are written without a count, so each key must hold exactly one per channel, or
      // every later byte shifts.
      for (const qzAnimationSample& s : key.samples) {
        qzMatrix m;
        m.FromQuaternionTranslation(s.rotation, s.position);
        for (const auto& row : m.m)
          for (float v : row) w.Float(v);
      }
    }
    return w.Bytes();
  }
  // Summed first because the header holds the length ahead of the keys: durations 0.5 and 0.25
  // give 0.75.
  float length = 0.0f;
  for (const qzAnimationClip::Key& key : clip.keys) length += key.duration;
  w.Int(0);
  w.Int(qzAnimation::kLayoutTag);
  w.Int(0);
  w.Float(length);
  w.Float(0.0f);
  w.Int(channels);
  for (const qzWideString& name : clip.channels) {
    w.String(name);
    for (int i = 0; i < 7; ++i) w.Int(0);
  }
  w.Int(static_cast<int32_t>(clip.keys.size()));
  for (const qzAnimationClip::Key& key : clip.keys) {
    w.Float(key.duration);
    for (const qzAnimationSample& s : key.samples) {
      w.Vector(s.position);
      w.Float(s.rotation.x);
      w.Float(s.rotation.y);
      w.Float(s.rotation.z);
      w.Float(s.rotation.w);
    }
  }
  return w.Bytes();
}
