// qzSoundStream: the decode thread of a streamed instance (music), which
// keeps the instance's one-second ring filled from its source just behind
// the voice, so the voice always has most of a second decoded ahead of it.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/lock.h"
#include "engine/core/thread.h"

class qzSoundInstance;
class qzSoundSource;

class qzSoundStream {
 public:
  // Takes the source.
  qzSoundStream(qzSoundInstance& instance, qzSoundSource* source);
  // Ends the decode thread (waiting for it) and deletes the source.
  ~qzSoundStream();
  qzSoundStream(const qzSoundStream&) = delete;
  qzSoundStream& operator=(const qzSoundStream&) = delete;

  void Start();
  qzSoundSource& Source() { return *source_; }
  // Seeks the source; a stopped instance also starts again from a silent
  // first quarter of the ring.
  void SetPosition(float seconds);

  // Frames of silence the ring starts with, so decoding gets ahead.
  int32_t StartFrames() const;
  // Frames ready in the ring ahead of the voice (a full ring when the
  // decoder has caught up with it).
  int32_t DecodedAhead();

 private:
  static int32_t DecodeThread(qzThreadRecord* self, void* parameter);
  void DecodePass();
  // Rewinds the source and the ring; the caller holds lock_.
  void Restart();

  qzSoundInstance& instance_;
  qzSoundSource* source_;
  qzLock lock_;  // the decode pass against SetPosition
  int32_t decodePosition_ = 0;
  // After a non-looping source ran out: where its data ended in the ring and
  // how far ahead of the voice that was at the last pass.
  bool draining_ = false;
  int32_t endFrame_ = 0;
  int32_t endDistance_ = 0;
  std::atomic<bool> running_{false};
  qzEvent ended_{false};
  qzThread thread_;
};
