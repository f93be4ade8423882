// The projectiles as heard: every sound they and their blasts play is a sox
// tone of its own pitch, played through the sound system into the stepped
// output, one step of sound per fixed step, and measured band by band with
// sox and numpy (band_levels.py). Which tone sounds tells which sound
// played; the levels tell how far away it was heard from; the recording
// itself, where each began, to the frame.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "effects/projectiles/grenade.h"
#include "effects/projectiles/missile.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "tests/effects/projectile_fixture.h"
#include "tests/engine/sound/sound_test_util.h"

namespace {

// The sounds the projectiles name, each a steady tone far enough from the
// others that a narrow band around it hears it alone.
struct Tone {
  const char* file;
  int hz;
  double seconds;
};
constexpr Tone kGrenadeHit{"GrenadeHit1.WAV", 700, 0.1};
constexpr Tone kMineHit{"MineHit1.WAV", 1100, 0.1};
constexpr Tone kMissileLoop{"Missile_Loop.WAV", 1500, 1.0};  // whole cycles: it loops without a click
constexpr Tone kRocketLoop{"Rocket_Loop.WAV", 1900, 1.0};
constexpr Tone kBlasts[] = {{"Explosion1.WAV", 2300, 0.4},
                            {"Rocket_Explosion1.WAV", 2700, 0.4},
                            {"Mine_Explosion1.WAV", 3100, 0.4},
                            {"Missile_Explosion1.WAV", 3500, 0.4},
                            {"Airstrike_Explosion1.WAV", 3900, 0.4}};
constexpr const Tone& kMineBlast = kBlasts[2];
constexpr const Tone& kMissileBlast = kBlasts[3];

// A band window louder than this holds the tone: a tenth of the tone at
// full level, far above what the neighbouring tones leave in the band.
constexpr double kSounding = 1000.0;

class ProjectileRecording : public soundtest::SteppedRecording<ProjectileTest> {
 protected:
  void SetUp() override {
    SteppedRecording::SetUp();
    std::vector<Tone> tones{kGrenadeHit, kMineHit, kMissileLoop, kRocketLoop};
    tones.insert(tones.end(), std::begin(kBlasts), std::end(kBlasts));
    for (const Tone& tone : tones)
      Run("sox -n -r 22050 -c 1 -b 16 Audio/" + std::string(tone.file) + " synth " + std::to_string(tone.seconds) +
          " sine " + std::to_string(tone.hz) + " vol 0.3");
    g_engine->Sound()->Listener().SetPosition(qzVector3(0, 0, 0));
  }

  // One fixed step and one engine frame, which plays a step of sound: what
  // the step played is heard from the frame the tick began at. Returns it.
  int64_t Tick() {
    const int64_t at = Frames();
    Step();
    Frame(kStep);
    return at;
  }
  void Listen(const qzVector3& at) { g_engine->Sound()->Listener().SetPosition(at); }

  // The recording's left channel in the band about a tone, window by window.
  std::vector<double> Band(const Tone& tone) const {
    return soundtest::BandLevels(recording_, tone.hz - 60, tone.hz + 60, soundtest::kBandWindow);
  }
};

// The times at which a band starts to sound, after a quiet window.
std::vector<double> Onsets(const std::vector<double>& levels) {
  std::vector<double> at;
  bool sounding = false;
  for (size_t i = 0; i < levels.size(); ++i) {
    const bool now = levels[i] > kSounding;
    if (now && !sounding) at.push_back(static_cast<double>(i) * soundtest::kBandWindow);
    sounding = now;
  }
  return at;
}

// The loudest window between two times.
double Loudest(const std::vector<double>& levels, double from, double to) {
  double top = 0.0;
  for (size_t i = static_cast<size_t>(std::max(0.0, from / soundtest::kBandWindow));
       i < levels.size() && i * soundtest::kBandWindow < to; ++i)
    top = std::max(top, levels[i]);
  return top;
}

// The level over a stretch: the root mean square of its whole windows.
double Level(const std::vector<double>& levels, double from, double to) {
  return soundtest::BandLevel(levels, soundtest::kBandWindow, from, to);
}

std::string Times(const std::vector<double>& times) {
  std::string out;
  for (double t : times) out += " " + std::to_string(t);
  return out;
}
std::string Times(const std::vector<int64_t>& frames) {
  std::vector<double> times;
  for (int64_t f : frames) times.push_back(static_cast<double>(f) / soundtest::kRecordedRate);
  return Times(times);
}

// From a change of level on, the windows a band filter still blurs with
// what came before.
constexpr double kSettle = 2 * soundtest::kBandWindow;

// A sound played in the update of the tick that began at frame `due` is
// heard from that frame on: its tone's band starts to sound in the window
// holding it, and after quiet, the recording's first sound is the tone's
// first sample, at that very frame.
void ExpectHeardAt(const std::vector<int16_t>& samples, double heard, int64_t due, const Tone& tone,
                   const std::string& what) {
  EXPECT_NEAR(heard, static_cast<double>(due) / soundtest::kRecordedRate, soundtest::kBandWindow) << what;
  const int64_t quiet = static_cast<int64_t>(soundtest::kBandWindow * soundtest::kRecordedRate);
  EXPECT_EQ(soundtest::FirstSounding(samples, due - quiet),
            due + soundtest::FirstSoundedFrame("Audio/" + std::string(tone.file)))
      << what << ": quiet for a window before, and heard from the frame its update's sound began";
}

TEST_F(ProjectileRecording, GrenadesClackAtTheirBouncesAndMinesOnceAndEachBlastIsHeardOnceAsFarAsItCarries) {
  // Bounces carry 100 units at full level and fade out by 250; blasts carry
  // 2500 units at full level and fade out by 10000.
  struct Throw {
    const char* what;
    qzVector3 start, velocity, listener;
    std::vector<double> clacks;            // the levels of the clacks heard, as shares of full, at the first touchdowns
    std::vector<int64_t> touchdowns = {};  // the frames of the ticks where the grenade touched anew
    int64_t blew = -1;                     // and where it blew up
  };
  // Dropped, a grenade clacks as it lands; rolling on, it leaves the ground
  // for an update now and then, and such a second touch sets it off within
  // a quarter second of the last one: no clack then, only the blast. Thrown
  // at the wall it clacks there and again as it lands, its second bounce;
  // the listener there is within 100 units of both touches and not to
  // their left, so the left ear, which the bands measure, hears them
  // unpanned at full level.
  std::vector<Throw> throws{
      {"dropped beside the listener", {0, 30, 0}, {}, {0, 0, 50}, {1.0}},
      {"dropped 175 away", {0, 30, 0}, {}, {0, 0, 175}, {0.5}},
      {"thrown at the wall", {200, 60, 0}, {300, 0, 0}, {310, 25, 40}, {1.0, 1.0}},
  };
  for (Throw& t : throws) {
    for (int i = 0; i < 20; ++i) Tick();  // a moment of quiet
    Listen(t.listener);
    qzGrenade* grenade = qzGrenade::Create(nullptr, t.start, t.velocity, 10.0f);
    const int blasts = Played("MINE_EXPLOSION1.WAV");
    int bounces = 0;
    for (int u = 0; u < 600 && Played("MINE_EXPLOSION1.WAV") == blasts; ++u) {
      const int64_t at = Tick();
      if (grenade->bounces > bounces) t.touchdowns.push_back(at);
      if (Played("MINE_EXPLOSION1.WAV") > blasts) t.blew = at;
      bounces = grenade->bounces;
    }
    ASSERT_EQ(Played("MINE_EXPLOSION1.WAV"), blasts + 1) << t.what << ": the grenade blew up";
    for (int i = 0; i < 60; ++i) Tick();
  }

  // A mine laid on the ground touches it in every update for its whole fuse
  // but clacks once; its blast is heard 6250 units away at half level.
  for (int i = 0; i < 20; ++i) Tick();
  Listen(qzVector3(0, 0, 50));
  qzMine* mine = qzMine::Create(nullptr, qzVector3(0, 1, 0), qzVector3(), 2.0f);
  int64_t laid = -1;  // the tick where it touched first
  for (int i = 0; i < 100; ++i) {
    const int64_t at = Tick();
    if (laid < 0 && mine->bounceSound->IsPlaying()) laid = at;
  }
  ASSERT_GE(laid, 0) << "the mine clacked";
  EXPECT_NE(mine->GetScene(), nullptr);
  Listen(qzVector3(0, 0, 6250));
  int64_t mineBlast = -1;
  for (int i = 0; i < 100 && mineBlast < 0; ++i) {
    const int64_t at = Tick();
    if (!mine->GetScene()) mineBlast = at;
  }
  ASSERT_GE(mineBlast, 0) << "the fuse ended";
  for (int i = 0; i < 60; ++i) Tick();
  Hear(0.3);

  const std::vector<double> grenadeHits = Band(kGrenadeHit);
  const std::vector<double> mineHits = Band(kMineHit);
  const std::vector<double> blasts = Band(kMineBlast);
  std::vector<int64_t> expectedClacks, expectedBlasts;
  std::vector<double> clackLevels;
  for (const Throw& t : throws) {
    ASSERT_EQ(t.touchdowns.size(), 2u) << t.what << ": landed, and blew up touching again";
    EXPECT_EQ(t.touchdowns[1], t.blew) << t.what;
    for (size_t k = 0; k < t.clacks.size(); ++k) {
      expectedClacks.push_back(t.touchdowns[k]);
      clackLevels.push_back(t.clacks[k]);
    }
    expectedBlasts.push_back(t.blew);
  }
  expectedBlasts.push_back(mineBlast);
  const std::vector<double> clacks = Onsets(grenadeHits), booms = Onsets(blasts);
  ASSERT_EQ(clacks.size(), expectedClacks.size())
      << "heard at" << Times(clacks) << ", clacks due at" << Times(expectedClacks);
  ASSERT_EQ(booms.size(), expectedBlasts.size())
      << "heard at" << Times(booms) << ", blew up at" << Times(expectedBlasts);
  for (size_t i = 0; i < clacks.size(); ++i)
    ExpectHeardAt(Samples(), clacks[i], expectedClacks[i], kGrenadeHit, "clack " + std::to_string(i));
  for (size_t i = 0; i < booms.size(); ++i)
    ExpectHeardAt(Samples(), booms[i], expectedBlasts[i], kMineBlast, "blast " + std::to_string(i));

  // Levels: the first drop's are the full ones; every grenade blew up
  // within 2500 units of the listener, the mine 6250 away.
  const double fullClack = Loudest(grenadeHits, clacks[0], clacks[0] + 0.15);
  const double fullBlast = Loudest(blasts, booms[0], booms[0] + 0.45);
  std::printf("full levels: clack %.0f, blast %.0f\n", fullClack, fullBlast);
  EXPECT_GT(fullClack, 5000.0);
  EXPECT_GT(fullBlast, 5000.0);
  for (size_t i = 0; i < clacks.size(); ++i)
    EXPECT_NEAR(Loudest(grenadeHits, clacks[i], clacks[i] + 0.15) / fullClack, clackLevels[i], 0.08) << "clack " << i;
  for (size_t i = 0; i < booms.size(); ++i)
    EXPECT_NEAR(Loudest(blasts, booms[i], booms[i] + 0.45) / fullBlast, i < throws.size() ? 1.0 : 0.5, 0.08)
        << "blast " << i;

  // The mine: one clack at full level when it was laid, and the grenades'
  // clacks are not its sound.
  const std::vector<double> mineClacks = Onsets(mineHits);
  ASSERT_EQ(mineClacks.size(), 1u) << "heard at" << Times(mineClacks);
  ExpectHeardAt(Samples(), mineClacks[0], laid, kMineHit, "the mine's clack");
  EXPECT_NEAR(Loudest(mineHits, mineClacks[0], mineClacks[0] + 0.15) / fullClack, 1.0, 0.08);
  // No other blast, loop or bounce sound played.
  for (const Tone& tone : kBlasts) {
    if (&tone != &kMineBlast) {
      EXPECT_TRUE(Onsets(Band(tone)).empty()) << tone.file;
    }
  }
  EXPECT_TRUE(Onsets(Band(kMissileLoop)).empty());
}

TEST_F(ProjectileRecording, AMissilesLoopFadesWithDistanceAndFallsSilentAtItsReleaseWithOneBlast) {
  // A missile climbing from rest, the listener keeping beside it along z at
  // a distance each stretch sets: the loop carries 250 units at full level
  // and fades out by 1000.
  for (int i = 0; i < 20; ++i) Tick();
  qzMissile* missile =
      qzMissile::Create(nullptr, qzVector3(0, 100, 0), qzVector3(0, 1, 0), qzVector3(0, 100, 0), qzVector3(0, 1, 0), 0);
  ASSERT_NE(missile, nullptr);
  struct Stretch {
    float listener;  // from the missile along z
    int updates;
    double level;  // the loop's, as a share of full
    double from = 0.0, to = 0.0;
  };
  std::vector<Stretch> stretches{{100, 75, 1.0}, {625, 75, 0.5}, {1100, 45, 0.0}, {100, 75, 1.0}};
  auto follow = [&](float distance) { Listen(missile->sphere.GetPosition() + qzVector3(0, 0, distance)); };
  for (Stretch& s : stretches) {
    s.from = Recorded();
    for (int i = 0; i < s.updates; ++i) {
      Tick();
      follow(s.listener);
    }
    s.to = Recorded();
  }
  ASSERT_NE(missile->GetScene(), nullptr) << "fuel for 4.5 s at least";
  // Beyond the loop's reach until the release, so that the blast begins
  // after quiet; from then on beside where the missile was, where the loop
  // would still be heard if it played on.
  int64_t released = -1;
  for (int i = 0; i < 150 && released < 0; ++i) {
    const int64_t at = Tick();
    if (missile->GetScene()) {
      follow(1100);
    } else {
      released = at;
      follow(100);
    }
  }
  ASSERT_GE(released, 0) << "the fuel ran out";
  EXPECT_EQ(Played("MISSILE_EXPLOSION1.WAV"), 1);
  for (int i = 0; i < 75; ++i) Tick();
  Hear(0.3);

  // A listener moved after a tick is heard from the next tick's sound on.
  const double settled = kStep + kSettle;
  const std::vector<double> loop = Band(kMissileLoop);
  const double full = Level(loop, stretches[0].from + settled, stretches[0].to);
  std::printf("the loop at full level: %.0f\n", full);
  EXPECT_GT(full, 5000.0);
  for (const Stretch& s : stretches)
    EXPECT_NEAR(Level(loop, s.from + settled, s.to) / full, s.level, 0.06) << "heard from " << s.listener;
  const double release = static_cast<double>(released) / soundtest::kRecordedRate;
  EXPECT_LT(Loudest(loop, release + settled, Recorded()), kSounding) << "silent after the release";
  const std::vector<double> booms = Onsets(Band(kMissileBlast));
  ASSERT_EQ(booms.size(), 1u) << "heard at" << Times(booms);
  ExpectHeardAt(Samples(), booms[0], released, kMissileBlast, "the missile's blast");
  EXPECT_TRUE(Onsets(Band(kRocketLoop)).empty()) << "a missile's loop is not the rocket's";
}

}  // namespace
