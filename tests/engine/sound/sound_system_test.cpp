#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "engine/sound/ds8_audio.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_stream.h"
#include "engine/sound/volume_group.h"
#include "engine/sound/wav_source.h"
#include "tests/engine/sound/sound_test_util.h"

using soundtest::Eventually;
using soundtest::MixFrames;
using soundtest::Pcm16;
using soundtest::StereoRamp;
using soundtest::Tone;
using soundtest::WavBytes;
using soundtest::WavSpec;

namespace {

class CountingHandle : public qzSoundHandle {
 public:
  void OnFinished() override { ++finished; }
  int finished = 0;
};

// A system without an output device: the tests run its mixer by hand.
class SoundSystem : public ::testing::Test {
 protected:
  void Fill(qzSoundRequest& request, const qzWideString& name, const std::string& wav) {
    request.name = name;
    request.source =
        new qzWavSoundSource(name, new qzMemoryReadStream(name, wav.data(), static_cast<int32_t>(wav.size())));
  }
  qzSoundInstance* Create(const qzWideString& name, const std::string& wav, bool streamed = false,
                          bool positional = false) {
    qzSoundRequest request;
    Fill(request, name, wav);
    request.keepSource = streamed;
    request.positional = positional;
    return audio.CreateInstance(request);
  }
  std::vector<int16_t> Mix(int frames) { return MixFrames(audio.Mixer(), frames); }
  // Mixes a streamed instance block by block, each once the decoder has it ready.
  std::vector<int16_t> MixStream(qzSoundInstance* instance, int blocks) {
    std::vector<int16_t> out;
    for (int b = 0; b < blocks; ++b) {
      EXPECT_TRUE(Eventually([&] { return instance->Stream()->DecodedAhead() >= 882; }));
      const std::vector<int16_t> part = Mix(882);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }

  // Decodes by hand and mixes, each time as far as the stream says it has
  // decoded ahead of the voice, for frames output frames.
  std::vector<int16_t> MixAsDecoded(qzSoundInstance* instance, int frames) {
    std::vector<int16_t> out;
    while (static_cast<int>(out.size() / 2) < frames) {
      instance->Stream()->DecodePass();
      const int ready = std::min(instance->Stream()->DecodedAhead(), frames - static_cast<int>(out.size() / 2));
      if (ready <= 0) {
        ADD_FAILURE() << "the decoder gets no further";
        break;
      }
      const std::vector<int16_t> part = MixFrames(audio.Mixer(), ready);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }

  DS8Audio audio;
};

}  // namespace

TEST_F(SoundSystem, VolumeGroupsScaleTheirInstances) {
  qzVolumeGroup root, group;
  root.SetVolume(0.5f);
  root.AddChild(&group);
  group.SetVolume(0.5f);
  qzSoundInstance* sound = Create(u"TONE", Tone(10000, 1000));
  group.AddChild(sound);
  sound->Play(true);
  EXPECT_FLOAT_EQ(sound->EffectiveVolume(), 0.25f);
  EXPECT_EQ(Mix(1)[0], 249);  // 1000 x 16383 / 65535

  group.SetVolume(1.0f);
  EXPECT_EQ(Mix(1)[0], 499) << "setting a group re-applies it to its children";
  group.RemoveChild(sound);
  EXPECT_EQ(Mix(1)[0], 1000) << "a removed instance loses the group's factor at once";

  sound->SetVolume(1.7f);
  EXPECT_FLOAT_EQ(sound->GetVolume(), 1.0f);
  group.SetVolume(1.7f);
  EXPECT_FLOAT_EQ(group.GetVolume(), 0.85f) << "group volumes are not clamped";

  {
    qzVolumeGroup shortLived;
    shortLived.AddChild(sound);
  }
  EXPECT_EQ(sound->Parent(), nullptr) << "a group that goes first lets its children go";
  sound->SetVolume(0.5f);
  EXPECT_EQ(Mix(1)[0], 499);
  audio.ReleaseInstance(sound);
}

TEST_F(SoundSystem, InstanceSettersClampTheirValues) {
  qzSoundInstance* sound = Create(u"TONE", Tone(10000, 1000));
  struct Case {
    float asked, stored;
  };
  for (const Case& c : {Case{0.05f, 0.1f}, Case{20.0f, 10.0f}, Case{2.0f, 2.0f}}) {
    sound->SetPitch(c.asked);
    EXPECT_FLOAT_EQ(sound->Pitch(), c.stored);
  }
  sound->SetPitch(1.0f);
  sound->SetPan(3.0f);  // fully right
  sound->Play(true);
  EXPECT_EQ(Mix(1), (std::vector<int16_t>{0, 1000}));
  audio.ReleaseInstance(sound);
}

TEST_F(SoundSystem, SamplesAreSharedByPathAndFreedWithTheirLastUser) {
  qzSoundInstance* first = Create(u"AUDIO\\A.WAV", Tone(100, 1));
  qzSoundInstance* second = Create(u"AUDIO\\A.WAV", Tone(100, 1));
  EXPECT_EQ(first->Voice().sample, second->Voice().sample);
  EXPECT_EQ(first->Voice().sample->useCount, 2);
  EXPECT_EQ(audio.CachedSampleCount(), 1);
  audio.ReleaseInstance(first);
  EXPECT_EQ(audio.CachedSampleCount(), 1);
  audio.ReleaseInstance(second);
  EXPECT_EQ(audio.CachedSampleCount(), 0);

  qzSoundInstance* musicA = Create(u"AUDIO\\M.WAV", Tone(100, 1), true);
  qzSoundInstance* musicB = Create(u"AUDIO\\M.WAV", Tone(100, 1), true);
  EXPECT_NE(musicA->Voice().sample, musicB->Voice().sample) << "each stream decodes for itself";
  EXPECT_EQ(audio.CachedSampleCount(), 2);
  audio.ReleaseInstance(musicA);
  audio.ReleaseInstance(musicB);
  EXPECT_EQ(audio.CachedSampleCount(), 0);
}

TEST_F(SoundSystem, PositionalGainAndPanFollowTheListener) {
  struct Case {
    qzVector3 position;
    float minDistance, maxDistance;
    std::vector<int16_t> heard;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0, 10, {10000, 10000}},                                   // at the listener: full volume, centred
      {{5, 0, 0}, 0, 10, {0, 4999}},                                        // half way out, straight to the right
      {{-5, 0, 0}, 0, 10, {4999, 0}},     {{0, 3, 0}, 2, 4, {4999, 4999}},  // above: centred
      {{20, 0, 0}, 0, 10, {0, 0}},                                          // beyond the range: silent
      {{3, 0, 0}, 5, 5, {0, 10000}},  // an empty range: full inside, no division by zero
      {{6, 0, 0}, 5, 5, {0, 0}},
  };
  for (const Case& c : cases) {
    qzSoundInstance* sound = Create(u"TONE", Tone(44100, 10000), false, true);
    sound->Set3DRange(c.minDistance, c.maxDistance);
    sound->Set3DPosition(c.position);
    sound->Play(true);
    audio.Update(0.0f);
    EXPECT_EQ(Mix(1), c.heard) << c.position.x << " " << c.position.y << " in " << c.minDistance << ".."
                               << c.maxDistance;
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(sound->Voice().position, 1) << "a silent positional sound still keeps time";
    audio.ReleaseInstance(sound);
  }

  // Turning the listener a quarter round moves a sound ahead of it to one
  // side, and turning the other way to the other side.
  qzSoundInstance* ahead = Create(u"TONE", Tone(44100, 10000), false, true);
  ahead->Set3DRange(0, 10);
  ahead->Set3DPosition({0, 0, 5});
  ahead->Play(true);
  std::vector<int16_t> sides[2];
  for (int turn = 0; turn < 2; ++turn) {
    audio.Listener().SetOrientation(qzQuaternion::FromAxisAngle({0, 1, 0}, turn ? -1.5707964f : 1.5707964f));
    audio.Update(0.0f);
    sides[turn] = Mix(1);
  }
  EXPECT_TRUE((sides[0] == std::vector<int16_t>{0, 4999} && sides[1] == std::vector<int16_t>{4999, 0}) ||
              (sides[0] == std::vector<int16_t>{4999, 0} && sides[1] == std::vector<int16_t>{0, 4999}));
  audio.ReleaseInstance(ahead);
}

TEST_F(SoundSystem, FireAndForgetSoundsThatFindEveryLoaderBusyWaitForOneAndAreReapedOnePerFrame) {
  // Starved loaders (here held up by the main lock; on a busy machine, not
  // yet run) used to make the fifth sound of a frame be dropped: a player
  // lost it. It waits for a loader instead and is heard, late at worst.
  CountingHandle handles[5];
  {
    qzLockGuard hold(audio.MainLock());
    for (CountingHandle& handle : handles) {
      qzSoundRequest request;
      Fill(request, u"AUDIO\\CLICK.WAV", Tone(100, 500));
      audio.PlayAsync(request, 1.0f, &handle);
    }
    for (CountingHandle& handle : handles) EXPECT_NE(handle.instance, nullptr);
    EXPECT_FALSE(audio.LoadersIdle());
  }
  ASSERT_TRUE(Eventually([&] { return audio.PendingFireAndForgetCount() == 5 && audio.LoadersIdle(); }));
  EXPECT_EQ(audio.CachedSampleCount(), 1) << "the loaders share one decoded copy";

  EXPECT_EQ(Mix(1)[0], 2500) << "five clicks at once";
  Mix(200);  // all five end in the same block
  for (int frame = 1; frame <= 5; ++frame) {
    audio.Update(0.0f);
    int finished = 0;
    for (CountingHandle& handle : handles) finished += handle.finished;
    EXPECT_EQ(finished, frame) << "one finished sound is reaped per frame";
  }
  for (CountingHandle& handle : handles) EXPECT_EQ(handle.instance, nullptr);
  EXPECT_EQ(audio.CachedSampleCount(), 0);

  // As many wait as the mixer mixes at once; one more could not be heard
  // with them, and is dropped.
  std::vector<CountingHandle> many(DS8Audio::kLoaderCount + DS8Audio::kMaxWaitingSounds + 1);
  {
    qzLockGuard hold(audio.MainLock());
    for (CountingHandle& handle : many) {
      qzSoundRequest request;
      Fill(request, u"AUDIO\\CLICK.WAV", Tone(100, 10));
      audio.PlayAsync(request, 1.0f, &handle);
    }
  }
  EXPECT_EQ(many.back().instance, nullptr);
  many.pop_back();
  for (CountingHandle& handle : many) EXPECT_NE(handle.instance, nullptr);
  ASSERT_TRUE(Eventually([&] { return audio.LoadersIdle(); }));
  EXPECT_EQ(audio.PendingFireAndForgetCount(), static_cast<int>(many.size()));
  for (CountingHandle& handle : many) audio.ForgetHandle(&handle);
}

TEST_F(SoundSystem, LoadersStartSoundsAgainstTheListenerAsTheGameSetsIt) {
  // The loaders pan a positional sound when they start it, while the game
  // turns the listener and sets the sound's pitch on the main thread: they
  // read both under the locks the main thread writes them under, so each
  // sound is panned to one side or the other, never by half a turn.
  const qzQuaternion turns[2] = {qzQuaternion::Identity, qzQuaternion::FromAxisAngle({0, 1, 0}, 3.1415927f)};
  for (int round = 0; round < 20; ++round) {
    CountingHandle handle;
    qzSoundRequest request;
    Fill(request, u"AUDIO\\CLICK.WAV", Tone(44100, 10000));
    audio.PlayAsyncAt(request, {5, 0, 0}, 0, 10, 1.0f, &handle);
    ASSERT_NE(handle.instance, nullptr);
    handle.instance->SetPitch(2.0f);
    // Turns the listener without pause until the loader has started the
    // sound, for up to a minute of wall-clock time (a count of turns is no
    // bound: a loaded machine can hold the loader back for seconds).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; !(audio.PendingFireAndForgetCount() == 1 && audio.LoadersIdle()); ++i) {
      audio.Listener().SetOrientation(turns[i % 2]);
      audio.Listener().SetPosition({0, 0, 0});
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the loader never started the sound";
    }
    const float pan = handle.instance->Voice().pan;
    EXPECT_TRUE(std::fabs(pan - 1.0f) < 1e-5f || std::fabs(pan + 1.0f) < 1e-5f) << pan;
    audio.Update(0.0f);
    EXPECT_FLOAT_EQ(handle.instance->Voice().pitch, 2.0f);
    handle.instance->Stop();
    audio.Update(0.0f);
    ASSERT_EQ(handle.finished, 1);
  }
}

TEST_F(SoundSystem, WhatTheGameSetsOnAFireAndForgetSoundWinsOverItsLoader) {
  // The game holds a fire-and-forget sound through its handle as soon as
  // PlayAsyncAt returns, and may set it before or after the loader thread
  // starts it. Either way the sound plays as the game set it: set before,
  // from its start; set after, from the next frame on (a pitch set on a
  // positional sound once its loader had started it used to be lost).
  for (const bool afterStart : {false, true}) {
    SCOPED_TRACE(afterStart ? "set after the loader started it" : "set before the loader started it");
    CountingHandle handle;
    auto set = [&] {
      handle.instance->SetPitch(2.0f);
      handle.instance->SetVolume(0.5f);
      handle.instance->Set3DPosition({-5, 0, 0});  // half way out, to the left
    };
    {
      qzLockGuard hold(audio.MainLock());  // the loader waits for it
      qzSoundRequest request;
      Fill(request, u"AUDIO\\CLICK.WAV", Tone(44100, 10000));
      audio.PlayAsyncAt(request, {5, 0, 0}, 0, 10, 1.0f, &handle);
      ASSERT_NE(handle.instance, nullptr);
      if (!afterStart) set();
    }
    ASSERT_TRUE(Eventually([&] { return audio.PendingFireAndForgetCount() == 1 && audio.LoadersIdle(); }));
    const qzSoundVoice& voice = handle.instance->Voice();
    if (afterStart) {
      EXPECT_FLOAT_EQ(voice.pan, 1.0f) << "started where PlayAsyncAt put it";
      set();
    } else {
      EXPECT_FLOAT_EQ(voice.pitch, 2.0f) << "the loader starts it as the game set it";
    }
    audio.Update(0.0f);
    EXPECT_FLOAT_EQ(voice.pitch, 2.0f);
    EXPECT_FLOAT_EQ(voice.gain, 0.25f);
    EXPECT_FLOAT_EQ(voice.pan, -1.0f);
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{2499, 0}));  // 10000 x 16383 / 65535 on the left
    handle.instance->Stop();
    audio.Update(0.0f);
    ASSERT_EQ(handle.finished, 1);
  }
}

TEST_F(SoundSystem, AFireAndForgetSoundStoppedBeforeItsLoaderStartsItStaysSilent) {
  // The game may stop a sound through its handle before the loader thread
  // has started it (an announcement replaced at once by the next one); the
  // loader's start must not undo the stop, or the replaced sound plays on.
  for (const bool afterStart : {false, true}) {
    SCOPED_TRACE(afterStart ? "stopped after the loader started it" : "stopped before the loader started it");
    CountingHandle handle;
    {
      qzLockGuard hold(audio.MainLock());  // the loader waits for it
      qzSoundRequest request;
      Fill(request, u"AUDIO\\CLICK.WAV", Tone(44100, 10000));
      audio.PlayAsync(request, 1.0f, &handle);
      ASSERT_NE(handle.instance, nullptr);
      if (!afterStart) handle.instance->Stop();
    }
    ASSERT_TRUE(Eventually([&] { return audio.PendingFireAndForgetCount() == 1 && audio.LoadersIdle(); }));
    if (afterStart) {
      EXPECT_TRUE(handle.instance->IsPlaying());
      handle.instance->Stop();
    }
    EXPECT_FALSE(handle.instance->IsPlaying());
    for (int16_t v : Mix(100)) ASSERT_EQ(v, 0);
    audio.Update(0.0f);
    EXPECT_EQ(handle.finished, 1);
    EXPECT_EQ(audio.PendingFireAndForgetCount(), 0);
  }
}

TEST_F(SoundSystem, MutedSoundsStillEndAndForgottenHandlesAreNotCalled) {
  audio.SetFocusVolume(0.0f);
  CountingHandle kept, forgotten;
  for (CountingHandle* handle : {&kept, &forgotten}) {
    qzSoundRequest request;
    Fill(request, u"AUDIO\\CLICK.WAV", Tone(100, 500));
    audio.PlayAsync(request, 1.0f, handle);
  }
  audio.ForgetHandle(&forgotten);
  ASSERT_TRUE(Eventually([&] { return audio.PendingFireAndForgetCount() == 2 && audio.LoadersIdle(); }));
  for (int16_t v : Mix(200)) ASSERT_EQ(v, 0);
  audio.Update(0.0f);
  audio.Update(0.0f);
  EXPECT_EQ(kept.finished, 1);
  EXPECT_EQ(forgotten.finished, 0);
  EXPECT_EQ(audio.PendingFireAndForgetCount(), 0);
  audio.SetFocusVolume(1.0f);
}

TEST_F(SoundSystem, LoopingStreamRunsSeamlesslyAcrossItsLoopPoint) {
  // Gain 1 and pan 0 give out exactly what goes in: after the ring's silent
  // first quarter, the ramp must count on from its last frame to its first.
  constexpr int kRamp = 30000;
  qzSoundInstance* music = Create(u"AUDIO\\RAMP.WAV", StereoRamp(kRamp), true);
  ASSERT_NE(music->Stream(), nullptr);
  music->Play(true);
  const std::vector<int16_t> out = MixStream(music, 120);  // 2.4 s: more than two loops
  const int silence = 44100 / 4;
  for (int i = 0; i < silence; ++i) ASSERT_EQ(out[2 * i], 0) << i;
  for (size_t i = silence; i < out.size() / 2; ++i) {
    const int expected = static_cast<int>(i - silence) % kRamp + 1;
    ASSERT_EQ(out[2 * i], expected) << "output frame " << i;
    ASSERT_EQ(out[2 * i + 1], -expected) << "output frame " << i;
  }
  audio.ReleaseInstance(music);
}

TEST_F(SoundSystem, LoopAskedForAfterAStreamRanOutGoesOnFromTheEndOfItsData) {
  // A stream decodes from its creation on, so a short one can run out before
  // the game asks it to loop; and a one-shot stream may be told to loop in
  // its last moments. Either way the ramp must count on seamlessly from its
  // last frame to its first, with no silence and no stop at the loop point.
  constexpr int kRamp = 30000;
  const int silence = 44100 / 4;
  const struct {
    const char* when;
    int decodedFirst;  // frames played (as one-shot) before the loop is asked for
  } cases[] = {{"decoded to its end before playing", -1}, {"near its end", silence + kRamp - 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    audio.SetStreamThreads(false);
    qzSoundInstance* music = Create(u"AUDIO\\RAMP.WAV", StereoRamp(kRamp), true);
    std::vector<int16_t> out;
    if (c.decodedFirst < 0) {
      music->Stream()->DecodePass();  // runs out: the source was told to play once
    } else {
      music->Play(false);
      out = MixAsDecoded(music, c.decodedFirst);
    }
    music->Play(true);
    const std::vector<int16_t> rest = MixAsDecoded(music, silence + 3 * kRamp - static_cast<int>(out.size() / 2));
    out.insert(out.end(), rest.begin(), rest.end());
    for (int i = 0; i < silence; ++i) ASSERT_EQ(out[2 * i], 0) << i;
    for (size_t i = silence; i < out.size() / 2; ++i) {
      const int expected = static_cast<int>(i - silence) % kRamp + 1;
      ASSERT_EQ(out[2 * i], expected) << "output frame " << i;
    }
    music->Stream()->DecodePass();
    EXPECT_TRUE(music->IsPlaying());
    audio.ReleaseInstance(music);
  }
}

TEST_F(SoundSystem, StreamDecodedAheadCountsFramesNotRingPositions) {
  // A voice that has played a whole ring beyond what was decoded stands where
  // a full ring would: only counting on across wraps tells the two apart.
  audio.SetStreamThreads(false);
  qzSoundInstance* music = Create(u"AUDIO\\RAMP.WAV", StereoRamp(200000), true);
  qzSoundStream* stream = music->Stream();
  EXPECT_EQ(stream->DecodedAhead(), 44100 / 4) << "the silent first quarter is ready";
  stream->DecodePass();
  EXPECT_EQ(stream->DecodedAhead(), 44100) << "a full ring";
  music->Play(true);
  Mix(44100);
  EXPECT_EQ(stream->DecodedAhead(), 0) << "played through the ring without the decoder";
  stream->DecodePass();
  EXPECT_EQ(stream->DecodedAhead(), 44100);
  audio.ReleaseInstance(music);
}

TEST_F(SoundSystem, StreamThatDoesNotLoopEndsAndCanPlayAgain) {
  constexpr int kRamp = 5000;
  qzSoundInstance* music = Create(u"AUDIO\\RAMP.WAV", StereoRamp(kRamp), true);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    music->Play(false);
    const std::vector<int16_t> out = MixStream(music, 25);  // 0.5 s
    const int silence = 44100 / 4;
    for (int i = 0; i < static_cast<int>(out.size() / 2); ++i) {
      const int expected = i >= silence && i < silence + kRamp ? i - silence + 1 : 0;
      ASSERT_EQ(out[2 * i], expected) << "output frame " << i;
    }
    EXPECT_TRUE(Eventually([&] { return !music->IsPlaying(); })) << "a stream that does not loop ends";
    EXPECT_FLOAT_EQ(music->GetPosition(), 0.0f) << "and is rewound, like a sample";
  }
  audio.ReleaseInstance(music);
}

TEST_F(SoundSystem, StreamPositionIsWhereTheVoiceIsNotWhereTheDecoderIs) {
  // The decoder reads up to a second ahead of the voice, and once a stream
  // has played out and rewound it fills the ring again for the next Play,
  // reading the source to its end: the position is what the listener hears.
  audio.SetStreamThreads(false);
  const int silence = 44100 / 4;
  auto at = [](int frames) { return static_cast<float>(frames / 44100.0); };
  constexpr float kFrame = 0.5f / 44100;

  constexpr int kShort = 5000;
  qzSoundInstance* once = Create(u"AUDIO\\RAMP.WAV", StereoRamp(kShort), true);
  once->Stream()->DecodePass();  // the whole source, before playing
  EXPECT_NEAR(once->GetPosition(), 0.0f, kFrame) << "nothing heard yet";
  once->Play(false);
  Mix(silence + 1000);
  EXPECT_NEAR(once->GetPosition(), at(1000), kFrame);
  Mix(kShort);
  EXPECT_NEAR(once->GetPosition(), at(kShort), kFrame) << "in the silence behind the end: at the end";
  once->Stream()->DecodePass();
  ASSERT_FALSE(once->IsPlaying()) << "played out";
  EXPECT_NEAR(once->GetPosition(), 0.0f, kFrame) << "rewound";
  once->Stream()->DecodePass();  // refilled for the next Play, the source read to its end
  EXPECT_NEAR(once->GetPosition(), 0.0f, kFrame) << "rewound, whatever the decoder has read";
  audio.ReleaseInstance(once);

  constexpr int kLong = 30000;
  qzSoundInstance* loop = Create(u"AUDIO\\RAMP.WAV", StereoRamp(kLong), true);
  loop->Play(true);
  MixAsDecoded(loop, silence + kLong + 500);
  EXPECT_NEAR(loop->GetPosition(), at(500), kFrame) << "round the loop point";
  loop->SetPosition(at(4410));
  EXPECT_NEAR(loop->GetPosition(), at(500), kFrame) << "the ring still holds what was decoded before the seek";
  const int ahead = loop->Stream()->DecodedAhead();
  const std::vector<int16_t> out = MixAsDecoded(loop, ahead + 100);
  EXPECT_NEAR(loop->GetPosition(), at(4410 + 100), kFrame) << "the seek heard";
  EXPECT_EQ(out[2 * (ahead + 99)], 4410 + 100) << "frame 4509 of the ramp holds 4510";
  audio.ReleaseInstance(loop);
}

namespace {

// The process's threads as the kernel lists them.
size_t ThreadCount() {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory() ? 1 : 0;
  return n;
}

}  // namespace

TEST_F(SoundSystem, ShutdownEndsEveryThreadWithSoundsStillAlive) {
  const size_t before = ThreadCount();
  auto* system = new DS8Audio;
  qzSoundRequest request;
  Fill(request, u"AUDIO\\RAMP.WAV", StereoRamp(1000));
  request.keepSource = true;
  qzSoundInstance* music = system->CreateInstance(request);
  music->Play(true);
  CountingHandle handle;
  qzSoundRequest click;
  Fill(click, u"AUDIO\\CLICK.WAV", Tone(100, 500));
  system->PlayAsync(click, 1.0f, &handle);
  // Four loaders and the music's decoding thread.
  EXPECT_GE(ThreadCount(), before + 5);
  delete system;
  // A joined thread may linger in the kernel's list for a moment after the
  // join returns; what matters is that it goes, and that every one does.
  EXPECT_TRUE(Eventually([&] { return ThreadCount() == before; }))
      << ThreadCount() - before << " threads outlived the sound system";
}
