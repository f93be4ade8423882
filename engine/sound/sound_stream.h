// qzSoundStream: the decode thread of a streamed instance (music), which
// keeps the instance's one-second ring filled from its source just behind
// the voice, so the voice always has most of a second decoded ahead of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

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
  // Seconds into the data where the voice is, that is what the listener
  // hears now: the decoder reads up to a second ahead of it, and after a
  // stream played out it fills the ring again for the next Play.
  float Position();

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
  // Where the source stands, in its frames; the caller holds lock_.
  int64_t SourceFrame();
  // The data decoded from decodedEnd_ on no longer follows on from the data
  // before it: from there the voice plays the source from sourceFrame_.
  void Discontinue(int64_t sourceFrame);
  // Marks that the voice plays sourceFrame_ at played; the caller holds lock_.
  void AddMark(int64_t played);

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
  // Which source frame the voice plays where. Each mark says: from this
  // played frame on, the voice plays the source from this frame, counted on
  // (modulo the data's length when it loops) up to the next mark. A mark is
  // made only where the data is not continuous (a start, a seek, a voice
  // that overtook the decoder), at the next read from the source.
  struct Mark {
    int64_t played;
    int64_t frame;
  };
  static constexpr size_t kMaxMarks = 16;
  std::vector<Mark> marks_;
  int64_t sourceFrame_ = 0;  // where the source's next read begins
  bool markDue_ = true;
  int64_t dataFrames_ = 0;  // the data's length in frames, for looping
  std::atomic<bool> running_{false};
  qzEvent wake_{true};
  qzEvent ended_{false};
  qzThread thread_;
};
