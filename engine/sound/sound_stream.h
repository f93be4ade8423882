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

  // Starts the decode thread; without it, DecodePass is run by hand.
  void Start();
  qzSoundSource& Source() { return *source_; }
  // Tells the source how often to play its data. A loop asked for after the
  // source ran out takes back the silence written behind its end, so
  // decoding goes on from the end of the data.
  void SetLoops(int count);
  // Seeks the source; a stopped instance also starts again from a silent
  // first quarter of the ring.
  void SetPosition(float seconds);

  // Frames of silence the ring starts with, so decoding gets ahead.
  int32_t StartFrames() const;
  // Frames decoded (or, past the end of the data, silenced) ahead of the
  // voice: 0 when the voice has caught up, the ring's length when full.
  int32_t DecodedAhead();
  // One pass of the decode thread: refills the ring behind the voice, and
  // stops the instance once it has played past the end of its data.
  void DecodePass();
  // Frames the voice has played through the ring since it last started from
  // its beginning (the silent quarter included), counted on across its wraps.
  int64_t PlayedFrames();

 private:
  static int32_t DecodeThread(qzThreadRecord* self, void* parameter);
  // Gives the drain back to the data: what follows its end is decoded anew.
  void EndDrain();
  // Rewinds the voice and the ring; the caller holds lock_.
  void Restart();

  qzSoundInstance& instance_;
  qzSoundSource* source_;
  qzLock lock_;  // the decode pass against SetLoops, SetPosition and DecodedAhead
  // Everything is counted in frames the voice plays, from its start, never
  // wrapped: the ring holds what the voice will play up to decodedEnd_, and
  // where that sits in the ring is decodedEnd_ modulo the ring's length.
  int64_t decodedEnd_ = 0;
  // After a source that does not loop ran out: where its data ends. What
  // lies beyond is silence until the voice gets there and is stopped.
  bool draining_ = false;
  int64_t dataEnd_ = 0;
  std::atomic<bool> running_{false};
  qzEvent wake_{true};
  qzEvent ended_{false};
  qzThread thread_;
};
