// The on-foot character on the projectile tests' ground: what it reads from
// its folder, standing, fidgeting, running at the capture's speed, strafing,
// jumping, kicking, firing, throwing grenades, hit reactions, death and the
// edge cases of its contacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "effects/particles/particle_makers.h"
#include "effects/projectiles/bullet.h"
#include "effects/projectiles/grenade.h"
#include "effects/shells/shell.h"
#include "engine/physics/physics_messages.h"
#include "engine/sound/sound_instance.h"
#include "render/models/skinned_mesh.h"
#include "tests/characters/character_fixture.h"
#include "tests/support/command_output.h"
#include "tests/support/log_capture.h"
#include "tools/models/qzsk_writer.h"
#include "world/session/session_shared.h"

namespace {

// These tests place a character with AddCharacter, set its fields, call SetMoveInput or send it a
// message, and compare its clips, position and spawned entities with what the figure's files or a
// separate calculation give. Checks made straight after a call see what the call itself did;
// checks after Run or Step see what the session's fixed steps made of it. CountOf finds what a
// character has put into the scene, Damage and Hurt build and deliver hits, and Mourner collects
// the death notices. The character's files are read when it is made, so a test that changes the
// folder does so first.
template <class T>
int CountOf(qzScene& scene) {
  int n = 0;
  // The cast also matches types derived from T, and each match adds 1. An entity that has already
  // left the scene is not counted, so the result is what is there now, not how many were ever
  // made.
  for (const auto& e : scene.Entities()) n += dynamic_cast<T*>(e.second) != nullptr;
  return n;
}

// Notes the deaths it hears of.
class Mourner : public qzEntity {
  QZ_DECLARE_TYPE(Mourner)
  QZ_DECLARE_DISPATCH(Mourner, qzEntity)

 public:
  Mourner() { QZ_REGISTER_HANDLER(s_messages, qzEntityKilledMessage.id, Heard); }
  static int32_t Heard(Mourner& self, void* data, int32_t, int32_t) {
    // The data comes untyped; the cast holds because Heard is registered for this one message id.
    // The notice is copied, since the pointer is only good for the length of the call.
    self.heard.push_back(*static_cast<qzEntityKilled*>(data));
    return 1;
  }
  // Kept in order of arrival without merging, so a notice sent twice shows as a size of 2.
  std::vector<qzEntityKilled> heard;
};

// The source stays at its default; a test that needs a killer sets it on the returned message.
qzExtDamageMessage Damage(float amount, int32_t zone, int32_t kind = qzDamageBullet) {
  qzExtDamageMessage d;
  d.damage.amount = amount;
  d.damage.kind = kind;
  d.damage.hitZone = zone;
  return d;
}

// Takes the message by value, so the handler works on its own copy and a caller can send the same
// hit twice unchanged. It goes straight to the character, so the result can be checked without a
// step.
void Hurt(qzCharacter& c, qzExtDamageMessage d) {
  c.HandleMessage(qzExtDamageMessageMessage.id, &d, static_cast<int32_t>(sizeof d), 0);
}

// Leaves height out, so settling on the ground does not count as distance run: from (0, 5, 0) to
// (3, 9, 4) is 5.
float Horizontal(const qzVector3& a, const qzVector3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(CharacterTest, ItReadsItsFolder) {
  qzCharacter* c = AddCharacter();
  // More than one key tells a clip that was read from the empty one a missing file leaves.
  for (int i = 0; i < qzCharacter::kClipCount; ++i) EXPECT_GT(c->ClipOf(qzCharacter::Clip(i))->KeyCount(), 1) << i;
  ASSERT_EQ(c->attacks.size(), 2u);
  EXPECT_EQ(qzWideToUtf8(c->attackSoundNames[0]), "Player\\Olvek\\Attack1.WAV");
  EXPECT_EQ(qzWideToUtf8(c->attackSoundNames[1]), "Player\\Olvek\\AttackKick.WAV");
  // The skeleton measures in its own units; the scale brings the half sizes into the world's,
  // where the physics box lives.
  const qzVector3 half = c->Skeleton()->BoundingHalfExtents() * qzCharacterScale;
  EXPECT_EQ(c->GetHalfExtents(), half);
  EXPECT_NEAR(2.0f * half.y, 26.0f, 2.0f) << "the figure stands about 26 units tall";
  ASSERT_EQ(c->gunPositions.size(), 2u);
  // In the skeleton's order: the left arm's bones come before the right's.
  EXPECT_EQ(qzWideToUtf8(c->gunPositions[0].bone->name), "LeftHand");
  EXPECT_EQ(qzWideToUtf8(c->gunPositions[1].bone->name), "Arm2_Hand");
  ASSERT_EQ(c->hitSpheres.size(), 1u);
  const qzBone* leg = c->Skeleton()->FindBone(u"Leg2_Down");
  ASSERT_NE(leg, nullptr);
  EXPECT_FLOAT_EQ(c->hitSpheres[0].geom->GetRadius(), 0.55f * (leg->head + leg->tail).Length());
  EXPECT_EQ(c->hitSpheres[0].geom->GetCategoryBits(), 0x10u);
  EXPECT_EQ(c->hitSpheres[0].geom->GetCollideBits(), 0x1204u);
  EXPECT_EQ(c->hitSoundNames.size(), 2u);
  // The field of view is held in radians: 75 degrees is about 1.309.
  EXPECT_NEAR(c->camRecord.fov, 75.0f * 3.14159265f / 180.0f, 1e-4f);
  EXPECT_NE(c->runForwardSound, nullptr);
  EXPECT_EQ(c->alertDetector.sphere.GetCategoryBits(), 0x6010u);
  // Two characters share one shadow material, registered once.
  qzCharacter* other = AddCharacter(qzVector3(100, 0, 0));
  EXPECT_EQ(other->shadowDecal.material, c->shadowDecal.material);
  const auto& materials = session->DecalRenderer()->materials;
  EXPECT_EQ(std::count(materials.begin(), materials.end(), c->shadowDecal.material), 1);
}

// Muzzle bones and sizes from a skeleton of the test's own.
TEST_F(CharacterTest, GunBonesNameTheirCarrierAndBadSizesKeepThePhysicsSafe) {
  // Builds one bone with its children copied in, so a whole tree can be written as one nested
  // expression. The index is given by hand and must differ for each bone; the tree below numbers
  // them 0 to 5, parents before children.
  auto bone = [](const char16_t* name, int32_t index, qzVector3 head, qzVector3 tail, std::vector<qzBone> kids = {}) {
    qzBone b;
    b.name = name;
    b.index = index;
    b.head = head;
    b.tail = tail;
    b.children.Assign(static_cast<int32_t>(kids.size()), qzBone());
    for (size_t i = 0; i < kids.size(); ++i) b.children[static_cast<int32_t>(i)] = kids[i];
    return b;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // When line is set, the whole of half is compared and the log must name the skeleton file;
  // otherwise only half.y is compared.
  struct Row {
    const char* what;
    float legY;
    size_t guns, spheres;
    qzVector3 half;
    bool line;
  };
  // In the first row the base's tail is highest at y = 1 and the leg's tail lowest at y = -5, so
  // the box is 6 high and half of that is 3, before scaling. In the second row the leg's tail has
  // no usable height, and the expected box is not scaled.
  const Row rows[] = {
      {"sound sizes", -5.0f, 2, 1, qzVector3(1, 3, 0) * qzCharacterScale, false},
      {"a point that is not a number: the box stays 1 x 1 x 1 and no kick sphere", nan, 2, 0, qzVector3(1, 1, 1), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<qzBone> roots = {bone(u"Root", 0, {}, {},
                                      {bone(u"Base", 1, {0, 0, 0}, {0, 1, 0},
                                            {bone(u"Hand", 2, {1, 0, 0}, {1, -1, 0},
                                                  {bone(u"GUNPOS_Hand", 3, {1, -1.5f, 0}, {1, -2.5f, 0}),
                                                   bone(u"gunpos_hand", 4, {1, -1.5f, 0}, {1, -1.5f, 1})}),
                                             bone(u"Leg2_Down", 5, {-1, -3, 0}, {-1, row.legY, 0})})})};
    // Both rows write to the same path, so the file has to be in place before this row's character
    // is made.
    const std::vector<uint8_t> bytes = WriteSkeletonFile(roots);
    std::filesystem::create_directories("Player/Fixture");
    Write("Player/Fixture/Body.QZSK", std::string(bytes.begin(), bytes.end()));
    // Starts before the character is made, because the line it waits for is logged while the
    // skeleton is read.
    LogCapture log;
    auto* c = new qzCharacter(u"Player\\Fixture");
    ASSERT_EQ(c->gunPositions.size(), row.guns);
    for (const qzGunPosition& gun : c->gunPositions) {
      ASSERT_NE(gun.bone, nullptr);
      EXPECT_EQ(qzWideToUtf8(gun.bone->name), "Hand") << "the eighth character on names the carrier, any case";
    }
    // The muzzle's point is the gun bone's head, and its direction runs from head to tail: (1,
    // -1.5, 0) to (1, -1.5, 1) gives (0, 0, 1).
    EXPECT_EQ(c->gunPositions[0].point, qzVector3(1, -1.5f, 0));
    EXPECT_EQ(c->gunPositions[1].direction, qzVector3(0, 0, 1));
    EXPECT_EQ(c->hitSpheres.size(), row.spheres);
    if (row.line) {
      EXPECT_EQ(c->GetHalfExtents(), row.half);
      EXPECT_TRUE(log.Saw("Player\\Fixture\\Body.QZSK")) << log.All();
    } else {
      EXPECT_NEAR(c->GetHalfExtents().y, row.half.y, 1e-4f);
    }
    // This character was never added to the scene, so the test deletes it itself.
    delete c;
  }
}

TEST_F(CharacterTest, ItStandsOnTheGroundAndFidgetsAfterThreeSeconds) {
  qzCharacter* c = AddCharacter();
  EXPECT_EQ(c->Skeleton()->GetCurrentAnimation(), c->ClipOf(qzCharacter::kIdle));
  Run(1.0f);
  EXPECT_NEAR(Bottom(*c), 0.0f, 0.5f) << "its soles on the ground";
  EXPECT_EQ(c->Skeleton()->GetCurrentAnimation(), c->ClipOf(qzCharacter::kIdle));
  // Together with the first second this makes 3.2 s of standing, just past the 3 s wait.
  Run(2.2f);
  EXPECT_EQ(c->Skeleton()->GetCurrentAnimation(), c->ClipOf(qzCharacter::kIdleIdle)) << "the fidget after 3 s";
}

TEST_F(CharacterTest, ThePosedBodysLowestPointIsWithinHalfAUnitOfTheBoxBottom) {
  qzCharacter* c = AddCharacter();
  Run(0.5f);
  // The body skinned as the skeleton draws it: bone matrix x model matrix.
  qzSkinnedMesh body(u"Player\\Olvek\\Body.QZM");
  ASSERT_NE(body.Data(), nullptr);
  const qzMatrix m = c->ModelMatrix();
  float lowest = 1e9f;
  for (const qzSkinnedBufferSet& set : body.Data()->bufferSets)
    for (const qzSkinnedStream& stream : set.streams)
      for (const qzSkinnedVertex& v : stream.vertices)
        lowest = std::min(lowest, v.position.Transform(c->Skeleton()->BoneMatrix(v.bone) * m).y);
  // A mesh without vertices would leave the starting 1e9 in place; this stops the test before that
  // is compared with the box.
  ASSERT_LT(lowest, 1e8f);
  EXPECT_NEAR(lowest, Bottom(*c), 0.5f);
}

// The hips of the capture's walk cover a distance a second; running plays
// the walk at twice its rate, scaled into the figure and drawn 1.61 times as
// large. python reads the hips from assimp's export of the capture.
TEST_F(CharacterTest, RunningCoversTheCapturesStrideAtTheFiguresScale) {
  // Keys 36 and 188 are 152 apart, which at 120 a second is about 1.27 s. Only x and z are
  // measured, so the hips' rise and fall does not lengthen the stride.
  const std::string json = std::string(CORVANTIS_CHARACTER_WORK) + "/01_03.json";
  const std::string oracle = CommandOutput(
      "/usr/bin/python3 -c \"import json,math\n"
      "h=json.load(open('" +
      json +
      "'))['animations'][0]['channels'][0]['positionkeys']\n"
      "a,b=h[36][1],h[188][1]\n"
      "print(math.hypot(b[0]-a[0],b[2]-a[2])/((188-36)/120.0))\"");
  // strtof gives 0 when the output does not begin with a number, so a failed python run is caught
  // by the next check, which prints what it said.
  const float perSecond = std::strtof(oracle.c_str(), nullptr);
  ASSERT_GT(perSecond, 5.0f) << oracle;
  // With the scale of 1.61 the factors come to about 2.0, so hips that cover 60 units a second
  // should give a run of about 120.
  const float expected = perSecond * 2.0f * 0.62f * qzCharacterScale;

  qzCharacter* c = AddCharacter();
  c->SetMoveInput(1.0f, 0.0f, 0.0f, 0.0f);
  // The first 0.6 s are left out of the measurement, so the start of the run does not pull the
  // average down.
  Run(0.6f);
  const qzVector3 from = c->position;
  Run(2.0f);
  EXPECT_NEAR(Horizontal(c->position, from) / 2.0f, expected, expected * 0.02f);
  EXPECT_LT(c->position.z, from.z - 10.0f) << "forward is -z for an unturned character";
  EXPECT_TRUE(c->runForwardSound->IsPlaying());
}

TEST_F(CharacterTest, StrafingMovesItSidewaysWithItsLoop) {
  qzCharacter* c = AddCharacter();
  c->SetMoveInput(0.0f, -1.0f, 0.0f, 0.0f);
  EXPECT_EQ(c->Skeleton()->GetCurrentAnimation(), c->ClipOf(qzCharacter::kRunL));
  const qzVector3 from = c->position;
  Run(1.5f);
  // Only the size of the sideways travel is checked, not its sign. Drift along z must stay under
  // 0.3 of it: for 10 units sideways, less than 3.
  EXPECT_GT(std::fabs(c->position.x - from.x), 10.0f);
  EXPECT_LT(std::fabs(c->position.z - from.z), std::fabs(c->position.x - from.x) * 0.3f);
  EXPECT_TRUE(c->strafeSound->IsPlaying());
  EXPECT_FALSE(c->runForwardSound->IsPlaying());
}

TEST_F(CharacterTest, AJumpLocksTheInputUntilItsClipEndsAndThenItFalls) {
  qzCharacter* c = AddCharacter();
  Run(0.3f);
  // The fourth input asks for the jump; the forward input sent with it picks the forward jump
  // clip.
  c->SetMoveInput(1.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_TRUE(c->jumping);
  EXPECT_EQ(c->jumpAnimation, c->ClipOf(qzCharacter::kJumpF));
  EXPECT_FLOAT_EQ(c->jumpDuration, c->ClipOf(qzCharacter::kJumpF)->GetDuration(false));
  c->SetMoveInput(0.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(c->sideInput, 0.0f) << "locked while jumping";
  // Run takes the length by value, so it goes on for the whole time even if the character changes
  // jumpDuration on the way. The extra 0.05 s carries it past the clip's end.
  Run(c->jumpDuration + 0.05f);
  EXPECT_FALSE(c->jumping);
  Run(1.0f);
  EXPECT_NEAR(Bottom(*c), 0.0f, 0.5f) << "back on the ground";
}

// Jump speed and lengths come from the top clip: a folder without its jump
// clips has empty ones, which gave no length to read; the jump ends at once
// with no speed.
TEST_F(CharacterTest, AJumpWithoutItsClipEndsAtOnceWithNoSpeed) {
  // These are the copies SetUp made in the working folder; the game folder keeps its clips, and
  // the next test's SetUp copies them again.
  for (const char* clip : {"JumpF", "JumpB", "JumpL", "JumpR"})
    std::filesystem::remove(std::string("Player/Olvek/") + clip + ".QZA");
  qzCharacter* c = AddCharacter();
  c->SetMoveInput(1.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(c->jumpDuration, 0.0f);
  Step();
  EXPECT_FALSE(c->jumping);
  // Dividing by the clip's zero length would show up here as an infinite height or one that is not
  // a number.
  EXPECT_TRUE(std::isfinite(c->position.y));
}

TEST_F(CharacterTest, TheFiringPoseSwitchesWithoutASeam) {
  qzCharacter* c = AddCharacter();
  c->SetMoveInput(1.0f, 0.0f, 0.0f, 0.0f);
  Run(0.4f);
  const float at = c->Skeleton()->GetCurrentAnimationTime();
  c->firing = true;
  // The input is sent again so that the clip is chosen with firing set. No step runs in between,
  // so the time read before the switch must match exactly.
  c->SetMoveInput(1.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(c->Skeleton()->GetCurrentAnimation(), c->ClipOf(qzCharacter::kRunFFire));
  EXPECT_FLOAT_EQ(c->Skeleton()->GetCurrentAnimationTime(), at) << "RunF_Fire goes on from RunF's time";
}

// Each muzzle adds the step to the fire timer, so each fires once per
// 0.05 s; without a camera to aim from, the shot leaves the muzzle (it read
// a camera that was not there).
TEST_F(CharacterTest, EachMuzzleFiresOneBulletPerTwentiethOfASecond) {
  qzCharacter* c = AddCharacter();
  c->firing = true;
  Run(4 * kStep);  // the first shot once the timer passes 0.05 s
  ASSERT_GE(CountOf<qzBullet>(Scene()), 1);
  for (const auto& e : Scene().Entities())
    if (auto* b = dynamic_cast<qzBullet*>(e.second)) EXPECT_EQ(b->rayStart, b->tracerStart) << "from the muzzle";
  Run(1.0f - 4 * kStep);
  // Shells are counted to tell the shots: two muzzles at 20 a second make 40 in the full second,
  // and 38 to 42 pass.
  const int shells = CountOf<qzShell>(Scene());
  EXPECT_NEAR(shells, 2 * 20, 2) << "two muzzles, twenty shots a second each";
  EXPECT_TRUE(c->alertDetector.sphere.IsEnabled()) << "the alert sphere while firing";
}

TEST_F(CharacterTest, ALaunchThrowsAGrenadeFromEachMuzzle) {
  qzCharacter* c = AddCharacter();
  c->launchPending = true;
  // Shorter than the 0.05 s run below, so the countdown ends within it.
  c->launchCountdown = 0.03f;
  Run(0.05f);
  EXPECT_FALSE(c->launchPending);
  EXPECT_EQ(CountOf<qzGrenade>(Scene()), 2);
  EXPECT_EQ(Audio().Count("Player\\Olvek\\Gun_launch.WAV"), 2);
}

TEST_F(CharacterTest, AKickHurtsWhatItMeetsOncePerAttack) {
  qzCharacter* c = AddCharacter();
  // Stands on the -z side, which is ahead of an unturned character and so in the kick's way.
  TestTarget* car = AddTarget(qzVector3(0, 5, -9), qzVector3(4, 4, 4), false);
  Run(0.2f);
  for (int attack = 1; attack <= 2; ++attack) {
    // Starts the attack by hand: flag, time left, an empty list of victims and the kick clip.
    // Without emptying the list, the second attack would begin with the first one's victims.
    c->attacking = true;
    c->attackTime = 0.5f;
    c->kickVictims.clear();
    c->Skeleton()->PlayAnimation(c->attacks[1].get(), 0.0f, 1, 0.1f, 1.0f);
    // Outlasts the 0.5 s attack, so the first is over before the second begins. The target's list
    // is never emptied, so it should hold 1 hit and then 2.
    Run(0.6f);
    ASSERT_EQ(car->damage.size(), static_cast<size_t>(attack)) << "once per attack";
    EXPECT_EQ(car->damage.back().amount, 500.0f);
    EXPECT_EQ(car->damage.back().kind, qzDamageCrush);
    EXPECT_EQ(car->damage.back().source, c);
  }
  EXPECT_EQ(c->health, c->maxHealth) << "its own box is not kicked";
}

TEST_F(CharacterTest, HitsReactByZoneAndDeathIsTold) {
  struct Row {
    int32_t zone;
    qzCharacter::Clip hit, death;
  };
  // Zones 1 and 2 have a hit clip of their own; for 0 and 3 the character stays in its idle clip.
  // Of the four, only zone 2 ends in kDieB.
  const Row rows[] = {{1, qzCharacter::kHitH, qzCharacter::kDieF},
                      {2, qzCharacter::kHitL, qzCharacter::kDieB},
                      {0, qzCharacter::kIdle, qzCharacter::kDieF},
                      {3, qzCharacter::kIdle, qzCharacter::kDieF}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.zone);
    qzCharacter* c = AddCharacter();
    auto* mourner = new Mourner;
    Scene().AddEntity(mourner);
    qzEntityListener me(mourner->GetId());
    // Sent twice on purpose: the death below must still reach the mourner only once.
    c->HandleMessage(qzAddEntityListenerMessage.id, &me, static_cast<int32_t>(sizeof me), 0);
    c->HandleMessage(qzAddEntityListenerMessage.id, &me, static_cast<int32_t>(sizeof me), 0);
    Hurt(*c, Damage(1.0f, row.zone));
    EXPECT_EQ(c->Skeleton()->GetCurrentAnimation(), c->ClipOf(row.hit));
    EXPECT_EQ(c->hitReaction, row.zone == 1 || row.zone == 2);
    if (c->hitReaction) {
      c->SetMoveInput(1.0f, 0.0f, 0.0f, 0.0f);
      EXPECT_EQ(c->forwardInput, 0.0f) << "locked while hit";
    }
    TestTarget* killer = AddTarget(qzVector3(500, 5, 500));
    qzExtDamageMessage lethal = Damage(1e6f, row.zone);
    // The source is an entity pointer, while the death notice carries ids, so the checks below
    // compare with GetId.
    lethal.damage.source = killer;
    Hurt(*c, lethal);
    EXPECT_EQ(c->health, 0.0f);
    EXPECT_EQ(c->Skeleton()->GetCurrentAnimation(), c->ClipOf(row.death));
    ASSERT_EQ(mourner->heard.size(), 1u) << "one notice, the listener listed once";
    EXPECT_EQ(mourner->heard[0].killer, killer->GetId());
    EXPECT_EQ(mourner->heard[0].killed, c->GetId());
    Hurt(*c, lethal);
    c->SetMoveInput(1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(mourner->heard.size(), 1u) << "dead stays dead";
    EXPECT_EQ(c->forwardInput, 0.0f);
    Run(1.0f);
    EXPECT_EQ(c->GetCategoryBits(), 0x10400u);
    EXPECT_LT(c->position.y, c->GetHalfExtents().y * 0.5f) << "the lying body rests low";
    // The next row puts its character on the same spot, so this row's entities are cleared away
    // first.
    Scene().DeleteEntity(c);
    Scene().DeleteEntity(mourner);
    Scene().DeleteEntity(killer);
  }
}

// Blood for a hit of 1e30 or an infinite amount used to be made a particle
// at a time without end; a hit bleeds at most one group's worth.
TEST_F(CharacterTest, AHugeOrEndlessHitBleedsAtMostOneGroupsWorth) {
  qzCharacter* bleeder = AddCharacter();
  // The maker is shared by the session, so the small hit is measured as a difference: 2 units of
  // damage add 4 particles.
  const size_t before = qzShared.bloodMaker->Live().size();
  Hurt(*bleeder, Damage(2.0f, 0));
  EXPECT_EQ(qzShared.bloodMaker->Live().size() - before, 4u) << "two particles per unit of damage";
  for (float amount : {1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    // A new character for each amount, so none starts with the health or the blood count an
    // earlier hit left behind.
    qzCharacter* c = AddCharacter();
    Hurt(*c, Damage(amount, 0));
    EXPECT_LE(static_cast<int32_t>(qzShared.bloodMaker->Live().size()), qzShared.bloodMaker->capacity);
    // Nothing may be carried over to the next hit. A value that is not a number would fail here
    // too, as it equals nothing.
    EXPECT_EQ(c->bloodAccumulator, 0.0f);
    Scene().DeleteEntity(c);
  }
}

TEST_F(CharacterTest, ContactEdgeCases) {
  // Placed well above the ground, and no step is run in this test, so corrections holds just what
  // the contacts sent by hand put there.
  qzCharacter* c = AddCharacter(qzVector3(0, 50, 0));
  TestTarget* prop = AddTarget(qzVector3(500, 5, 500));
  // Sends one contact as the physics would. The handler gets a pointer to info, so its answer can
  // be read back from accept.
  auto contact = [&](qzPhysicsGeom* own, qzPhysicsGeom* other, qzVector3 normal, float depth, qzVector3 at) {
    qzContactInfo info;
    info.ownGeom = own;
    info.otherGeom = other;
    info.otherOwner = other ? other->GetOwner() : nullptr;
    info.normal = normal;
    info.depth = depth;
    info.position = at;
    c->HandleMessage(qzContactMessage.id, &info, static_cast<int32_t>(sizeof info), 0);
    EXPECT_EQ(info.accept, 0) << "no contact joint";
  };
  qzPhysicsGeom* world = World().worldGeometry;
  // Not world geometry: pushed out by half the depth.
  contact(c, &prop->box, qzVector3(1, 0, 0), 4.0f, qzVector3(5, 50, 0));
  ASSERT_EQ(c->corrections.size(), 1u);
  // The prop's depth of 4 is halved to 2.
  EXPECT_FLOAT_EQ(c->corrections[0].depth, 2.0f);
  // A second point of nearly the same plane keeps one correction, the deeper.
  contact(c, world, qzVector3(1, 0.05f, 0), 3.0f, qzVector3(5, 10, 0));
  ASSERT_EQ(c->corrections.size(), 1u);
  EXPECT_FLOAT_EQ(c->corrections[0].depth, 3.0f);
  // The ground: a new plane, and the fall starts slowly again.
  c->verticalSpeed = 200.0f;
  // This normal points straight up, far from the kept one, so a second correction is added, and
  // the falling speed drops from 200 to 10.
  contact(c, world, qzVector3(0, 1, 0), 1.0f, qzVector3(0, 40, 0));
  EXPECT_EQ(c->corrections.size(), 2u);
  EXPECT_EQ(c->verticalSpeed, 10.0f);
  // The kick sphere on its own box: nothing.
  contact(c->hitSpheres[0].geom.get(), c, qzVector3(0, 1, 0), 1.0f, qzVector3());
  EXPECT_TRUE(c->kickVictims.empty());
  // Still the two from before: the sphere's contact with its own character adds neither a victim
  // nor a correction.
  EXPECT_EQ(c->corrections.size(), 2u);
}

}  // namespace
