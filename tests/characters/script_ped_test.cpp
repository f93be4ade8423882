// Script pedestrians on the projectile tests' ground: what qzPedScript sets,
// each mode against a target far, near and close, fighting, firing with the
// terrorist's three guns, listeners, drawing without the pedestrian setting,
// going when dead and far, and never fleeing.
#include "characters/script_ped.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "characters/ambient_ped.h"
#include "effects/decals/decal_renderer.h"
#include "effects/projectiles/bullet.h"
#include "effects/projectiles/missile.h"
#include "render/models/animation.h"
#include "render/models/skeleton.h"
#include "tests/characters/character_fixture.h"
#include "tests/support/step_constants.h"

namespace {

constexpr float kFeetY = 9.0f * qzPedestrianScale;  // above the ground at y = 0

// A target as a car answers: its box, where it is, alive, radius 0.5.
class Mark : public qzEntity {
  QZ_DECLARE_TYPE(Mark)
  QZ_DECLARE_DISPATCH(Mark, qzEntity)

 public:
  explicit Mark(const qzVector3& at) : box(qzVector3(2, 2, 2)) {
    QZ_REGISTER_HANDLER(s_messages, qzTargetMessageMessage.id, (qzForward<Mark, &Mark::OnTarget>));
    QZ_REGISTER_HANDLER(s_messages, qzEntityKilledMessage.id, (qzForward<Mark, &Mark::OnKilled>));
    box.owner = this;
    box.SetCategoryBits(0x204);
    box.SetCollideBits(0x1);
    box.SetPosition(at);
    if (g_gameSession) box.AddToWorld(&g_gameSession->World().Physics());
  }
  ~Mark() override {
    if (box.GetWorld()) box.RemoveFromWorld(box.GetWorld());
  }
  int32_t OnTarget(void* data) {
    auto& answer = *static_cast<qzTargetMessage*>(data);
    answer.geom = &box;
    answer.position = box.GetPosition();
    answer.health = health;
    answer.maxHealth = 100.0f;
    answer.radius = 0.5f;
    return 1;
  }
  int32_t OnKilled(void* data) {
    killed.push_back(*static_cast<qzEntityKilled*>(data));
    return 1;
  }
  qzPhysicsBox box;
  float health = 100.0f;
  std::vector<qzEntityKilled> killed;
};

class ScriptPedTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    if (HasFatalFailure()) return;
    LoadPedestrianTypes();
    ASSERT_NE(FindPedestrianType(u"TERRORIST1"), nullptr);
  }
  qzScriptPed* Ped(const char16_t* type = u"BOB", const qzVector3& at = {0, kFeetY, 0}) {
    auto* ped = new qzScriptPed(FindPedestrianType(type));
    ped->Place(at, qzQuaternion::Identity);
    return ped;
  }
  Mark* MarkAt(const qzVector3& at) {
    auto* mark = new Mark(at);
    Scene().AddEntity(mark);
    return mark;
  }
  static void Script(qzScriptPed& ped, int32_t mode, int32_t target = 0) {
    qzPedScript script;
    script.setMode = 1;
    script.mode = mode;
    script.target = target;
    ped.HandleMessage(qzPedScriptMessage.id, &script, sizeof script, 0);
  }
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> found;
    for (const auto& e : Scene().Entities())
      if (T* t = dynamic_cast<T*>(e.second)) found.push_back(t);
    return found;
  }
};

TEST_F(ScriptPedTest, ItsScriptSetsModeHealthAndTargetAndAScriptedDeathTellsNoListener) {
  qzScriptPed* ped = Ped();
  EXPECT_FLOAT_EQ(ped->maxHealth, 50.0f);
  EXPECT_FLOAT_EQ(ped->health, 50.0f);
  EXPECT_FLOAT_EQ(ped->priority, 0.1f);
  EXPECT_TRUE(ped->alwaysAdvance);
  EXPECT_EQ(ped->state, qzSmartPed::kIdle);
  Mark* mark = MarkAt({0, 2, -300});
  qzEntityListener listener(mark->GetId());
  ped->HandleMessage(qzAddEntityListenerMessage.id, &listener, sizeof listener, 0);
  ped->HandleMessage(qzAddEntityListenerMessage.id, &listener, sizeof listener, 0);
  EXPECT_EQ(ped->listeners.size(), 1u) << "each listener once";

  ped->SetState(qzSmartPed::kRun);
  qzPedScript script;
  script.setMode = 1;
  script.mode = qzScriptPed::kModeWalk;
  script.healthFlag = 1;
  script.health = 12.0f;
  script.maxHealthFlag = 1;
  script.maxHealth = 80.0f;
  script.target = mark->GetId();
  ped->HandleMessage(qzPedScriptMessage.id, &script, sizeof script, 0);
  EXPECT_EQ(ped->state, qzSmartPed::kIdle) << "any mode but 3 first stands it";
  EXPECT_FLOAT_EQ(ped->health, 12.0f);
  EXPECT_FLOAT_EQ(ped->maxHealth, 80.0f);
  EXPECT_EQ(ped->targetId, mark->GetId());
  EXPECT_EQ(ped->fromNode, &ped->ownNode);
  EXPECT_EQ(ped->toNode, &ped->targetNode);
  ped->HandleMessage(qzPedScriptMessage.id, &script, sizeof script, 0);
  EXPECT_EQ(ped->ownNode.links.size(), 1u) << "one link however many scripts come";

  Script(*ped, qzScriptPed::kModeDie);
  EXPECT_EQ(ped->state, qzSmartPed::kDead);
  EXPECT_EQ(ped->health, 0.0f);
  EXPECT_TRUE(mark->killed.empty());
}

// The glow the script pedestrians' guns throw on the ground is the
// session's: made with its first script pedestrian, drawn by its decal
// renderer, given up with it. Made once a process, it stayed with the first
// session's renderer: in the next it never showed, the glows queued for it
// piled up, and its shader was the deleted renderer's.
TEST_F(ScriptPedTest, TheGunGlowDrawsInEverySession) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) {
      OpenSession();
      ASSERT_FALSE(HasFatalFailure());
      LoadPedestrianTypes();
    }
    qzScriptPed* ped = Ped();
    qzDecalMaterial* glow = ped->glowDecal.material;
    ASSERT_NE(glow, nullptr);
    qzDecalRenderer* decals = session->DecalRenderer();
    ASSERT_NE(decals, nullptr);
    EXPECT_EQ(std::count(decals->materials.begin(), decals->materials.end(), glow), 1) << "drawn by this renderer";
    ped->glowDecal.Queue();
    qzRender render(&camera, 1);
    decals->HandleMessage(qzRenderMessage.id, &render, sizeof render, 0);
    EXPECT_TRUE(glow->indices.empty()) << "the queued glow was drawn";
  }
}

TEST_F(ScriptPedTest, DamageThatKillsTellsEachListenerWhoKilledIt) {
  qzScriptPed* ped = Ped();
  Mark* mark = MarkAt({0, 2, -300});
  qzEntityListener listener(mark->GetId());
  ped->HandleMessage(qzAddEntityListenerMessage.id, &listener, sizeof listener, 0);
  qzDamageMessage hurt;
  hurt.amount = 10.0f;
  hurt.kind = qzDamageBullet;
  hurt.source = mark;
  ped->HandleMessage(qzDamageMessageMessage.id, &hurt, sizeof hurt, 0);
  EXPECT_TRUE(mark->killed.empty()) << "hurt, not killed";
  // A hit of no number or an endless one is dropped: NaN health never read
  // as dead again, and -inf made it endless, so no hit after killed it.
  const float left = ped->health;
  for (float amount : {kNaN, kInfinity, -kInfinity}) {
    hurt.amount = amount;
    ped->HandleMessage(qzDamageMessageMessage.id, &hurt, sizeof hurt, 0);
    EXPECT_EQ(ped->health, left) << amount;
  }
  hurt.amount = 1000.0f;
  ped->HandleMessage(qzDamageMessageMessage.id, &hurt, sizeof hurt, 0);
  ASSERT_EQ(mark->killed.size(), 1u);
  EXPECT_EQ(mark->killed[0].killer, mark->GetId());
  EXPECT_EQ(mark->killed[0].killed, ped->GetId());
  ped->HandleMessage(qzDamageMessageMessage.id, &hurt, sizeof hurt, 0);
  EXPECT_EQ(mark->killed.size(), 1u) << "the dead are not killed again";
}

TEST_F(ScriptPedTest, EachModeAgainstATargetFarNearAndClose) {
  // R = 0.5: near (4) is inside R + 5 but outside R + 1; close (1) is inside R + 1.
  struct Row {
    int32_t mode;
    bool closeRunner;
    float distance;
    int32_t state;
    bool firing, attacks;
  } rows[] = {
      {0, false, 300, 0, false, false}, {0, false, 4, 3, false, false},   {0, true, 4, 3, false, true},
      {1, false, 300, 1, false, false}, {1, false, 4, 0, false, false},   {1, true, 1, 0, false, false},
      {2, false, 300, 2, false, false}, {2, false, 1, 0, false, false},   {4, false, 300, 3, true, false},
      {4, false, 4, 3, true, false},    {4, false, 1, 3, true, true},     {5, false, 300, 4, true, false},
      {5, false, 4, 3, true, false},    {5, true, 4, 4, true, false},     {5, true, 1, 3, true, true},
      {6, false, 300, 5, true, false},  {6, false, 4, 3, true, false},    {6, true, 4, 5, true, false},
      {6, false, 1, 3, true, true},     {7, false, 300, 0, false, false}, {7, false, 1, 3, false, false},
      {8, false, 300, 8, false, false}, {8, false, 4, 3, false, false},   {42, false, 300, 0, false, false},
      {42, false, 4, 3, false, false},  {-1, true, 1, 3, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << (row.closeRunner ? " close runner" : "") << " at "
                                    << row.distance);
    qzScriptPed* ped = Ped(u"TERRORIST1");
    ped->closeRunner = row.closeRunner;
    Mark* mark = MarkAt({0, kFeetY, -row.distance});
    Script(*ped, row.mode, mark->GetId());
    Step();
    EXPECT_TRUE(ped->targetInSight);
    EXPECT_EQ(ped->state, row.state);
    EXPECT_EQ(ped->firing, row.firing);
    EXPECT_EQ(ped->attacking, row.attacks);
    Scene().DeleteEntity(ped);
    Scene().DeleteEntity(mark);
  }
}

TEST_F(ScriptPedTest, FightingStandsFarAwayFiresUpCloseAndStrafesUntilItsPathLinesUpThenRuns) {
  struct Row {
    float distance;
    int32_t before;  // its state when the fight is decided
    int32_t state;
    bool firing;
  } rows[] = {
      {1200, qzSmartPed::kIdle, qzSmartPed::kIdle, false},
      {80, qzSmartPed::kRunShoot, qzSmartPed::kStandShoot, true},
      {80, qzSmartPed::kStandShoot, qzSmartPed::kStandShoot, true},
      {400, qzSmartPed::kIdle, qzSmartPed::kRunShoot, true},  // its path leads to the target
  };
  // The marks stand at the height it aims from, 13 above its feet.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.distance);
    qzScriptPed* ped = Ped();
    Mark* mark = MarkAt({0, kFeetY + 13.0f, -row.distance});
    Script(*ped, qzScriptPed::kModeFight, mark->GetId());
    ped->SetState(row.before);
    Step();
    EXPECT_EQ(ped->state, row.state);
    EXPECT_EQ(ped->firing, row.firing);
    Scene().DeleteEntity(ped);
    Scene().DeleteEntity(mark);
  }
  // A path that leads aside: it strafes (facing the target) until the
  // direction from its node lines up with the one to the target, then runs.
  qzScriptPed* ped = Ped();
  Mark* mark = MarkAt({0, kFeetY + 13.0f, -400});
  Script(*ped, qzScriptPed::kModeFight, mark->GetId());
  qzPathNode aside;
  aside.position = qzVector3(-400, kFeetY, -60);
  ped->toNode = &aside;
  Step();
  EXPECT_EQ(ped->state, qzSmartPed::kStrafeShoot);
  EXPECT_TRUE(ped->strafeFirst);
  aside.position = qzVector3(0, kFeetY, 100);  // now behind it, in line with the target
  Step();
  EXPECT_EQ(ped->state, qzSmartPed::kRunShoot);
  EXPECT_FALSE(ped->strafeFirst);
  aside.position = qzVector3(-400, kFeetY, -60);
  Step();
  EXPECT_EQ(ped->state, qzSmartPed::kRunShoot) << "once lined up it keeps running";
}

TEST_F(ScriptPedTest, AnArmedTerroristStandingAndShootingFiresByBurstsPistolAndBazookaRules) {
  qzScriptPed* ped = Ped(u"TERRORIST1");
  ped->closeRunner = false;
  ASSERT_EQ(ped->guns.size(), 3u);
  Mark* mark = MarkAt({0, kFeetY, -300});
  Script(*ped, qzScriptPed::kModeStandShoot, mark->GetId());
  // Each shot once by its entity ID (pooled projectiles come back under new
  // IDs), the bullets with their damage.
  std::map<int32_t, float> bullets;
  std::set<int32_t> rockets;
  int burstSteps = 0;
  for (int step = 0; step < 2 * 75; ++step) {
    Step();
    burstSteps += ped->burstOn;
    for (qzBullet* b : All<qzBullet>()) bullets.emplace(b->GetId(), b->damage);
    for (qzRocket* r : All<qzRocket>()) rockets.insert(r->GetId());
  }
  int automatic = 0, pistol = 0;
  for (const auto& b : bullets) (b.second == 0.25f ? automatic : pistol) += 1;
  // The bursts: one bullet once 0.1 s has gathered, then one every 0.05 s.
  const float burstTime = burstSteps * kStep;
  EXPECT_GT(burstTime, 0.0f);
  EXPECT_NEAR(automatic, std::max(0.0f, (burstTime - 0.1f) / 0.05f), 3.0f);
  // The pistol: a shot per length of the current animation (StandShoot).
  const float clip = FindPedestrianType(u"TERRORIST1")->standShoot->GetDuration(false);
  ASSERT_GT(clip, 0.0f);
  EXPECT_NEAR(pistol, std::floor((2.0f - 0.1725f * clip) / clip) + 1.0f, 1.0f);
  // The bazooka: its first shot half an animation in, then one a length.
  EXPECT_EQ(rockets.size(), static_cast<size_t>(std::floor((2.0f - 0.5f * clip) / clip) + 1.0f));
}

TEST_F(ScriptPedTest, AlertSpheresAndDamageNeverMakeItFlee) {
  qzScriptPed* ped = Ped();
  qzDetector::Create(ped->GetPosition(), 50.0f, 0x2010, 0x1000, 10.0f);
  qzDamageMessage hurt;
  hurt.amount = 5.0f;
  hurt.kind = qzDamageBullet;
  ped->HandleMessage(qzDamageMessageMessage.id, &hurt, sizeof hurt, 0);
  Run(1.0f);
  EXPECT_EQ(ped->state, qzSmartPed::kIdle);
  EXPECT_FALSE(ped->physicsMode);
}

TEST_F(ScriptPedTest, ADeadScriptPedestrianFarFromTheMainCameraGoes) {
  qzScriptPed* near = Ped(u"BOB", {0, kFeetY, -3000});
  qzScriptPed* far = Ped(u"BOB", {0, kFeetY, -4100});
  const int32_t nearId = near->GetId(), farId = far->GetId();
  for (qzScriptPed* p : {near, far}) Script(*p, qzScriptPed::kModeDie);
  Step();
  EXPECT_NE(Scene().FindEntity(nearId), nullptr);
  EXPECT_EQ(Scene().FindEntity(farId), nullptr);
}

}  // namespace
