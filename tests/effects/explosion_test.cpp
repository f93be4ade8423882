// Explosions on the test ground: the types found in the game folder, the
// flash animation's frames, the wave's life, the sensor limit, the sound, the
// push and damage of what the blast touches, and the pools.
#include <cmath>

#include "engine/physics/physics_joint.h"
#include "engine/physics/physics_messages.h"
#include "tests/effects/projectile_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using ExplosionTest = ProjectileTest;

TEST(ExplosionAnimation, AdvancesAtTwentyFramesAndFinishesOneUpdateAfterTheLast) {
  auto frames = std::make_shared<qzAnimationFrames>();
  for (int i = 0; i < 8; ++i) frames->textures.push_back(nullptr);
  qzExplosionAnimation animation(frames);
  EXPECT_EQ(animation.rate, 20.0f);
  EXPECT_EQ(animation.duration, 0.4f);
  struct Row {
    float time;
    int32_t frame;
    bool finished;
  };
  const Row rows[] = {{0.0f, 0, false}, {0.06f, 1, false}, {0.35f, 7, false}, {0.4f, 7, false}, {0.45f, 7, true}};
  for (const Row& row : rows) {
    std::unique_ptr<qzTexture> clone(animation.Clone());
    auto& copy = static_cast<qzExplosionAnimation&>(*clone);
    copy.Advance(row.time);
    EXPECT_EQ(copy.frame, row.frame) << row.time;
    EXPECT_EQ(copy.finished != 0, row.finished) << row.time;
  }
  EXPECT_EQ(animation.time, 0.0f) << "clones run apart from the animation they copy";
}

TEST_F(ExplosionTest, TypesListTheFoldersAndSoundsOfTheGameFolder) {
  const auto& types = qzExplosion::Types();
  ASSERT_EQ(types.size(), 5u);
  const char16_t* sounds[5] = {u"Explosion1.WAV", u"Rocket_Explosion1.WAV", u"Mine_Explosion1.WAV",
                               u"Missile_Explosion1.WAV", u"Airstrike_Explosion1.WAV"};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(types[k]->key, k);
    ASSERT_EQ(types[k]->animations.size(), 2u) << "ExplosionA and ExplosionB";
    EXPECT_EQ(types[k]->animations[0]->frames.size(), 8u);
    EXPECT_EQ(types[k]->animations[0]->offsetX, 0.078125f);
    ASSERT_EQ(types[k]->soundNames.size(), 1u);
    qzWideString name = types[k]->soundNames[0], expected = sounds[k];
    qzWideUpper(name);
    qzWideUpper(expected);
    EXPECT_EQ(name, expected);
  }
  EXPECT_EQ(qzExplosion::FindType(3), types[3].get());
  EXPECT_EQ(qzExplosion::FindType(99), types[0].get()) << "an unknown key takes the first type";

  // A game folder without blast sounds or explosion folders: each pattern
  // stands for itself, and one warning names the folder pattern.
  qzExplosion::ReleaseShared();
  std::filesystem::remove_all("Textures/FX");
  for (const auto& entry : std::filesystem::directory_iterator("Audio"))
    if (entry.path().filename().string().find("Explosion") != std::string::npos) std::filesystem::remove(entry.path());
  LogCapture log;
  qzExplosion::LoadTypes();
  ASSERT_EQ(qzExplosion::Types().size(), 5u);
  EXPECT_EQ(qzExplosion::Types()[1]->soundNames, std::vector<qzWideString>{u"Audio\\Rocket_Explosion*.WAV"});
  EXPECT_TRUE(qzExplosion::Types()[1]->animations.empty());
  EXPECT_EQ(log.Count("Textures\\FX\\Explosion*."), 1);
}

TEST_F(ExplosionTest, ABlastIsHeardOnceShowsItsFlashAndIsRecycledInItsSeventyFifthUpdate) {
  qzExplosion* blast = qzExplosion::Create(nullptr, qzVector3(0, 0, 0), qzVector3(0, 1, 0), 1, 0);
  ASSERT_NE(blast, nullptr);
  EXPECT_EQ(Played("ROCKET_EXPLOSION1.WAV"), 1);
  EXPECT_EQ(qzShared.explosionMaker->Live().size(), 1u);
  EXPECT_EQ(qzShared.smokeMaker->Live().size(), 32u);
  EXPECT_TRUE(blast->hasSensor);
  // The flash of eight frames at 20 a second goes in the update in which
  // its time reaches 0.45 s: 0.45 x 75 = 33.75.
  Steps(33);
  EXPECT_EQ(qzShared.explosionMaker->Live().size(), 1u);
  Step();
  EXPECT_EQ(qzShared.explosionMaker->Live().size(), 0u);
  Steps(74 - 34);
  EXPECT_EQ(qzExplosion::Live().size(), 1u);
  EXPECT_NEAR(3.0f * blast->sensor.GetRadius(), 200.0f, 3.0f);
  Step();
  EXPECT_TRUE(qzExplosion::Live().empty());
  EXPECT_EQ(qzExplosion::Pool().back(), blast);
  EXPECT_EQ(Played("ROCKET_EXPLOSION1.WAV"), 1);
}

TEST_F(ExplosionTest, OnlyTwentyBlastsAtOnceHaveASensor) {
  std::vector<qzExplosion*> blasts;
  for (int i = 0; i < 21; ++i)
    blasts.push_back(qzExplosion::Create(nullptr, qzVector3(-900.0f + 40.0f * i, 0, -900), qzVector3(0, 1, 0), 0, 0));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(blasts[i]->hasSensor) << i;
  EXPECT_FALSE(blasts[20]->hasSensor);
  EXPECT_EQ(blasts[20]->GetScene(), &Scene()) << "it still shows and is heard";
  EXPECT_EQ(Played("EXPLOSION1.WAV"), 21);
}

TEST_F(ExplosionTest, ABlastBesideALooseBoxPushesItAwayAndDamagesItsOwner) {
  TestTarget* attacker = AddTarget(qzVector3(-500, 10, -500), {5, 5, 5}, false);
  TestTarget* box = AddTarget(qzVector3(60, 10, 0), {10, 10, 10}, true);
  TestTarget* post = AddTarget(qzVector3(-60, 10, 0), {10, 10, 10}, false);
  qzExplosion::Create(attacker, qzVector3(0, 10, 0), qzVector3(0, 1, 0), 0, 0);
  // The sensor, 20 below the blast, reaches the box's near face when its
  // radius passes about 50: in the 45th update or so.
  Steps(70);
  EXPECT_GT(box->body->GetLinearVel().x, 1.0f);
  EXPECT_GT(box->Position().x, 60.5f);
  ASSERT_FALSE(box->damage.empty());
  EXPECT_EQ(box->damage[0].kind, qzDamageExplosion);
  EXPECT_EQ(box->damage[0].source, attacker);
  EXPECT_GT(box->damage[0].direction.x, 0.5f) << "the push's direction";
  // A geom without a body takes the step times 250 in each touching update.
  ASSERT_FALSE(post->damage.empty());
  for (const qzDamageMessage& d : post->damage) EXPECT_NEAR(d.amount, kStep * 250.0f, 1e-4f);
  EXPECT_TRUE(attacker->damage.empty());
}

// A contact's record as the physics world hands it on: the touched geom first.
class TouchOf : public qzContactJoint {
 public:
  explicit TouchOf(qzPhysicsGeom& geom) { geom1_ = &geom; }
};

// A push's damage is a rate: each step's share is scaled by the step's
// length, so a game stepping 150 times a second hurts what its blasts push
// as much in a second as one stepping 75 times. Unscaled, a step of half the
// length did as much harm, twice a step as often.
TEST_F(ExplosionTest, APushsDamagePerSecondIsTheSameAtTwoStepLengths) {
  TestTarget* box = AddTarget(qzVector3(60, 10, 0), {10, 10, 10}, true);
  qzExplosion* blast = qzExplosion::Create(nullptr, qzVector3(0, 10, 0), qzVector3(0, 1, 0), 0, 0);
  ASSERT_NE(blast, nullptr);
  TouchOf touch(box->box);
  float perSecond[2] = {};
  const float steps[2] = {1.0f / 75.0f, 1.0f / 150.0f};
  for (int i = 0; i < 2; ++i) {
    qzPhysicsForceInfo info;
    info.joint = &touch;
    info.stepLength = steps[i];
    info.force1 = qzVector3(30000.0f, 0.0f, 40000.0f);
    box->damage.clear();
    blast->HandleMessage(qzPhysicsForceMessage.id, &info, static_cast<int32_t>(sizeof info), 0);
    ASSERT_EQ(box->damage.size(), 1u) << steps[i];
    EXPECT_EQ(box->damage[0].kind, qzDamageExplosion);
    perSecond[i] = box->damage[0].amount / steps[i];
  }
  EXPECT_GT(perSecond[0], 0.0f);
  EXPECT_NEAR(perSecond[1], perSecond[0], perSecond[0] * 1e-5f);
}

// The blast's frame (its shock wave's plane) has the facing as its up row
// for every facing, walls along x and z among them: there the forward hint
// was the facing itself and the frame came out empty.
TEST_F(ExplosionTest, EveryFacingGivesAFrameWithTheFacingUp) {
  const qzVector3 facings[] = {{0, 1, 0},  {1, 0, 0},       {-1, 0, 0},       {0, 0, 1},
                               {0, 0, -1}, {0.6f, 0, 0.8f}, {0.8f, 0, -0.6f}, {0, 0.8f, 0.6f}};
  for (const qzVector3& facing : facings) {
    qzExplosion* blast = qzExplosion::Create(nullptr, qzVector3(), facing, 0, 0);
    ASSERT_NE(blast, nullptr);
    const qzMatrix frame = blast->sensor.GetRotation();
    qzVector3 up = facing;
    up.Normalize();
    for (int column = 0; column < 3; ++column) {
      EXPECT_NEAR(frame.m[1][column], (&up.x)[column], 1e-5f) << facing.x << " " << facing.y << " " << facing.z;
      for (int row = 0; row < 3; ++row) EXPECT_TRUE(std::isfinite(frame.m[row][column]));
    }
    EXPECT_NEAR(frame.m[0][0] * frame.m[0][0] + frame.m[0][1] * frame.m[0][1] + frame.m[0][2] * frame.m[0][2], 1.0f,
                1e-5f);
  }
}

TEST_F(ExplosionTest, AnAttachedBlastKeepsItsTargetOnTheLeash) {
  TestTarget* car = AddTarget(qzVector3(0, 10, 0), {10, 10, 10}, true);
  car->body->DisableGravity();
  car->body->SetLinearVel(qzVector3(300, 0, 0));
  qzExplosion* blast = qzExplosion::Create(nullptr, qzVector3(0, 10, 20), qzVector3(0, 1, 0), 0, car->GetId());
  ASSERT_EQ(blast->attached, car->GetId());
  EXPECT_NEAR(blast->leash, 20.0f, 1e-3f);
  for (int i = 0; i < 20; ++i) {
    car->body->SetLinearVel(qzVector3(300, 0, 0));
    Step();
    EXPECT_LE((car->Position() - blast->position).Length(), blast->leash + 1e-2f) << i;
  }
  EXPECT_GT(blast->position.x, 20.0f) << "dragged along";
  EXPECT_NEAR((car->Position() - blast->position).Length(), blast->leash, 1e-2f);
}

TEST_F(ExplosionTest, AfterAGameResetEveryBlastIsInItsPoolAndASecondRunAllocatesNothing) {
  auto run = [&] {
    for (int i = 0; i < 5; ++i) qzExplosion::Create(nullptr, qzVector3(100.0f * i, 0, 0), qzVector3(0, 1, 0), i, 0);
    Steps(3);
    GameReset();
  };
  run();
  EXPECT_TRUE(qzExplosion::Live().empty());
  const std::vector<qzExplosion*> pooled = qzExplosion::Pool();
  EXPECT_EQ(pooled.size(), 5u);
  run();
  std::vector<qzExplosion*> again = qzExplosion::Pool();
  std::sort(again.begin(), again.end());
  std::vector<qzExplosion*> before = pooled;
  std::sort(before.begin(), before.end());
  EXPECT_EQ(again, before);
}

}  // namespace

namespace {

class ExplosionDrawTest : public ProjectileTest {
 protected:
  int DrawsOf(qzEntity* entity) {
    adapter_->ClearCalls();
    for (int pass = 0; pass < 32; ++pass) {
      qzRender render(&camera, pass);
      entity->HandleMessage(qzRenderMessage.id, &render, static_cast<int32_t>(sizeof render), 0);
    }
    int n = 0;
    for (const std::string& call : Calls()) n += call.compare(0, 21, "DrawIndexedPrimitive ") == 0;
    return n;
  }
};

TEST_F(ExplosionDrawTest, TheShockWaveIsTenNestedDrawsOnlyWhereTheCameraSeesIt) {
  qzExplosion* blast = qzExplosion::Create(nullptr, qzVector3(0, 0, 300), qzVector3(0, 1, 0), 0, 0);
  const int ahead = DrawsOf(blast);
  blast->position = qzVector3(0, 0, -300);
  const int behind = DrawsOf(blast);
  // One side of the camera sees it, the other not.
  EXPECT_EQ(std::min(ahead, behind), 0);
  const int seen = std::max(ahead, behind);
  EXPECT_GT(seen, 0);
  EXPECT_EQ(seen % 10, 0) << "ten nested copies of the wave";
}

}  // namespace
