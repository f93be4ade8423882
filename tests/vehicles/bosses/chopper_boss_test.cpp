// The helicopter boss over a target on the test ground: its model and box,
// the queries it answers, the burst schedule, closing in and turning, damage
// and death, smoke, the records the host sends and the client that follows
// them.
#include "vehicles/bosses/chopper_boss.h"

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "effects/particles/particle_makers.h"
#include "engine/sound/sound_instance.h"
#include "render/models/mesh.h"
#include "script/trigger_messages.h"
#include "tests/vehicles/bosses/boss_fixture.h"

namespace {

// Notes the deaths it is told of.
class DeathListener : public qzEntity {
  QZ_DECLARE_TYPE(DeathListener)
  QZ_DECLARE_DISPATCH(DeathListener, qzEntity)

 public:
  DeathListener() {
    QZ_REGISTER_HANDLER(s_messages, qzEntityKilledMessage.id, (qzForward<DeathListener, &DeathListener::Killed>));
  }
  int32_t Killed(void* data) {
    // The payload is copied, so a test can read the killer and the killed after the send has
    // returned. One entry is added per call, which lets a test tell a single notice from a
    // repeated one by the size of the list.
    heard.push_back(*static_cast<qzEntityKilled*>(data));
    return 1;
  }
  std::vector<qzEntityKilled> heard;
};

// A target the test moves itself, untouched by blasts, that reports the
// velocity it is given.
class Drifting : public qzEntity {
  QZ_DECLARE_TYPE(Drifting)
  QZ_DECLARE_DISPATCH(Drifting, qzEntity)

 public:
  Drifting(const qzVector3& at, const qzVector3& v, float w = 1.0f) : position(at), velocity(v), weight(w) {
    QZ_REGISTER_HANDLER(s_messages, qzTargetMessageMessage.id, (qzForward<Drifting, &Drifting::OnTarget>));
  }
  // Fills in place, velocity, health and weight and leaves the other fields as the sender set
  // them. Health and maximum are both 100, so this target looks unharmed however often it is hit.
  int32_t OnTarget(void* data) {
    auto& answer = *static_cast<qzTargetMessage*>(data);
    answer.position = position;
    answer.velocity = velocity;
    answer.health = answer.maxHealth = 100.0f;
    answer.targetWeight = weight;
    return 1;
  }
  // The velocity is reported and nothing here adds it to the position. A test that wants the two
  // to agree must advance the position itself before each update, as the host's test does.
  qzVector3 position, velocity;
  float weight;
};

// A script node that stands for other entities.
class StandIn : public qzEntity {
  QZ_DECLARE_TYPE(StandIn)
  QZ_DECLARE_DISPATCH(StandIn, qzEntity)

 public:
  explicit StandIn(std::vector<int32_t> ids) : standsFor(std::move(ids)) {
    QZ_REGISTER_HANDLER(s_messages, qzGetTriggerTargetMessage.id, (qzForward<StandIn, &StandIn::OnGetTriggerTarget>));
  }
  // The IDs are appended, so what the asker has gathered before stays in the list and the order is
  // kept. A node that stands for nothing still returns 1 and adds no ID.
  int32_t OnGetTriggerTarget(void* data) {
    auto* out = static_cast<std::vector<int32_t>*>(data);
    out->insert(out->end(), standsFor.begin(), standsFor.end());
    return 1;
  }
  std::vector<int32_t> standsFor;
};

class ChopperTest : public BossTest {
 protected:
  // A target that stays where it is put, with a velocity it reports.
  TestTarget* Hovering(const qzVector3& at, const qzVector3& velocity = {}) {
    // The target gets a body that can be pushed, with gravity turned off so that it does not drop
    // to the ground. Blasts can still shift it; a long test has to put it back before each update.
    TestTarget* target = AddTarget(at, {10, 10, 10}, true);
    target->body->DisableGravity();
    target->body->SetLinearVel(velocity);
    return target;
  }
  // The direction the box's nose (its -z) points in the world.
  static glm::vec3 Nose(qzChopperBoss* chopper) {
    return Glm(chopper->box.GetQuaternion()) * glm::vec3(0.0f, 0.0f, -1.0f);
  }
};

TEST_F(ChopperTest, TheModelGivesTheBoxAndTheRotorsTurnTenRadiansAnUpdate) {
  qzChopperBoss* chopper = SpawnChopper(qzVector3(0, 300, 0), {});
  ASSERT_NE(chopper->model->Data(), nullptr);
  const qzVector3 half = chopper->model->Bounds().halfExtents;
  EXPECT_GT(half.z, 30.0f) << "the sample helicopter is about 80 units long";
  EXPECT_EQ(chopper->box.GetHalfExtents(), half);
  EXPECT_EQ(chopper->box.GetCategoryBits(), 0x8004u);
  EXPECT_EQ(chopper->box.GetCollideBits(), 4u);
  EXPECT_EQ(chopper->box.flags & ~qzGeomInSpace, qzGeomProbe);
  EXPECT_EQ(chopper->box.GetWorld(), &World().Physics());
  EXPECT_EQ(chopper->health, 4000.0f);
  EXPECT_EQ(chopper->state, qzChopperBoss::FlyingIn);
  ASSERT_EQ(Audio().created.size() > 0, true);
  EXPECT_NE(std::find(Audio().created.begin(), Audio().created.end(), "HELI.WAV"), Audio().created.end());
  ASSERT_NE(chopper->rotorSound, nullptr);
  EXPECT_TRUE(chopper->rotorSound->IsPlaying());

  // The rotors turn even while the boss has no target and hangs still.
  auto node = [&](const char16_t* name) -> qzMeshNode& {
    for (qzMeshNode& n : chopper->model->Nodes())
      if (n.name == name) return n;
    ADD_FAILURE() << "no node";
    // The lambda must return a reference even when the name is not found, so it records the
    // failure and hands back the first node. That relies on the model having at least one.
    return chopper->model->Nodes()[0];
  };
  // Held by value: a reference would follow the node as it turns, and the difference taken below
  // would come out as no turn at all.
  const qzQuaternion main0 = node(u"Heli blades [main]").orientation;
  const qzQuaternion back0 = node(u"Heli blades [back]").orientation;
  Step();
  // The second update lasts a tenth of the first. A rotor turned by elapsed time would not reach
  // the same total; 10 radians for each update, whatever its length, give the 20 expected below.
  Step(kStep / 10.0f);
  const glm::quat main = Glm(node(u"Heli blades [main]").orientation) * glm::inverse(Glm(main0));
  const glm::quat back = Glm(node(u"Heli blades [back]").orientation) * glm::inverse(Glm(back0));
  // A quaternion and its negative are the same rotation, hence the absolute value: a dot product
  // of 1 or -1 means the turns match. The main rotor is checked about the model's y axis, the back
  // one about its x axis.
  EXPECT_NEAR(std::fabs(glm::dot(main, glm::angleAxis(20.0f, glm::vec3(0, 1, 0)))), 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(glm::dot(back, glm::angleAxis(20.0f, glm::vec3(1, 0, 0)))), 1.0f, 1e-5f);
  EXPECT_EQ(chopper->state, qzChopperBoss::FlyingIn) << "no target: no move";
  EXPECT_EQ(chopper->box.GetPosition(), qzVector3(0, 300, 0));
}

TEST_F(ChopperTest, ItAnswersTheQueriesOfWeaponsCamerasAndScripts) {
  qzChopperBoss* chopper = SpawnChopper(qzVector3(10, 300, -20), {}, 77);
  EXPECT_EQ(Scene().FindEntity(77), chopper);
  qzTargetMessage target;
  // Set to something other than 0 beforehand, so that the 0 expected below shows that the boss
  // wrote the field and did not merely leave it alone.
  target.radius = 5.0f;
  ASSERT_EQ(SendTargetMessage(&Scene(), 77, &target, 0), 1);
  EXPECT_EQ(target.geom, &chopper->box);
  EXPECT_EQ(target.position, qzVector3(10, 300, -20));
  EXPECT_EQ(target.health, 4000.0f);
  EXPECT_EQ(target.maxHealth, 4000.0f);
  EXPECT_EQ(target.targetWeight, 1.0f);
  EXPECT_EQ(target.radius, 0.0f);
  EXPECT_EQ(target.velocity, qzVector3());
  qzGetGeometry geometry;
  ASSERT_EQ(SendGetGeometry(&Scene(), 77, &geometry, 0), 1);
  EXPECT_EQ(geometry.geom, &chopper->box);
  qzOrientation orientation;
  ASSERT_EQ(SendOrientation(&Scene(), 77, &orientation, 0), 1);
  EXPECT_EQ(orientation.position, qzVector3(10, 300, -20));
  // Seen from anywhere, even behind the camera.
  qzVisTest test;
  test.camera = &camera;
  test.visible = 0;
  chopper->HandleMessage(qzVisTestMessage.id, &test, sizeof test, 0);
  EXPECT_EQ(test.answered, 1);
  EXPECT_EQ(test.visible, 1);
  // Payloads too small for their records are not read.
  uint8_t small[2] = {};
  // The buffer holds two bytes, so a handler that skipped its size check would read past the end
  // of it. The unchanged health afterwards shows that the short damage message took nothing off.
  for (const qzTypeRecord* m : {&qzTargetMessageMessage, &qzOrientationMessage, &qzGetGeometryMessage, &qzUpdateMessage,
                                &qzDamageMessageMessage, &qzRenderMessage, &qzVisTestMessage})
    chopper->HandleMessage(m->id, small, 2, 0);
  EXPECT_EQ(chopper->health, 4000.0f);
}

TEST_F(ChopperTest, BurstsOfTwoToSixRocketsAFirstBurstAfterThreeAndAHalfSecondsAndLongPauses) {
  for (uint32_t seed : {1u, 7u, 1234u}) {
    SCOPED_TRACE(seed);
    qzSrand(seed);
    TestTarget* target = Hovering(qzVector3(-300, 60, -300));
    qzChopperBoss* chopper = SpawnChopper(qzVector3(-300, 450, 300), {target->GetId()});
    std::vector<float> shots;
    // Counting starts at 1 so that i * kStep is the time at the end of the update just run. The
    // 3000 updates make 40 seconds, long enough for at least three bursts with the pauses between
    // them.
    for (int i = 1; i <= 75 * 40; ++i) {
      const int before = Shots();
      // Rocket blasts push the target's body about, so its place and velocity are restored before
      // each update. Otherwise it could drift away and the boss would start to chase it, which is
      // not what is measured here.
      target->body->SetPosition(qzVector3(-300, 60, -300));
      target->body->SetLinearVel(qzVector3());
      Step();
      for (int n = before; n < Shots(); ++n) shots.push_back(i * kStep);
    }
    // The attack begins with the second update.
    ASSERT_FALSE(shots.empty());
    // Two updates are taken off because the attack starts with the second one. In steps of 1/75 s
    // the two bounds leave update 265 (3.533 s) or 266 (3.547 s) for the first rocket; update 264
    // (3.520 s) would be too early.
    EXPECT_GE(shots[0] - 2 * kStep, 3.5f - 1e-3f);
    EXPECT_LE(shots[0] - 2 * kStep, 3.5f + 2 * kStep);
    std::vector<int> bursts{1};
    for (size_t i = 1; i < shots.size(); ++i) {
      const float gap = shots[i] - shots[i - 1];
      // Two seconds lies in the empty space between the kinds of gap: within a burst they reach
      // about 1.03 s, between bursts they start at 5.25 s. Changed timings must keep that space or
      // the bursts are counted wrongly.
      if (gap < 2.0f) {
        EXPECT_GE(gap, 0.25f - 1e-3f);
        EXPECT_LE(gap, 1.0f + 2 * kStep);
        ++bursts.back();
      } else {
        // The pause, then the shot timer left from the burst before.
        EXPECT_GE(gap, 5.25f);
        EXPECT_LE(gap, 11.0f + 3 * kStep);
        bursts.push_back(1);
      }
    }
    EXPECT_GE(bursts.size(), 3u);
    // The last burst is left out of the lower bound because the 40 seconds may end in the middle
    // of it. Its upper bound of six still holds and is checked after the loop.
    for (size_t b = 0; b + 1 < bursts.size(); ++b) {
      EXPECT_GE(bursts[b], 2);
      EXPECT_LE(bursts[b], 6);
    }
    EXPECT_LE(bursts.back(), 6);
    EXPECT_EQ(chopper->state, qzChopperBoss::Attacking);
    GameReset();
  }
}

// Each row runs in three stages: one update for the side step, 75 for the distance covered in a
// second, and five more seconds for the turn. The start of the second stage is stored after the
// side step, so that step does not count as closing in.
TEST_F(ChopperTest, FarAwayItClosesInAtFiveHundredAndInsideTheRingItOnlyTurnsToFaceTheTarget) {
  const struct {
    qzVector3 start;
    float moved;  // in one second
  } rows[] = {
      {qzVector3(900, 400, 0), 500.0f},    // 1600 away horizontally, level
      {qzVector3(950, 800, 300), 500.0f},  // 1677 away and above: it sinks as it closes in
      {qzVector3(0, 600, -690), 0.0f},     // 983 away horizontally
      {qzVector3(-690, 900, 0), 0.0f},     // nearly straight above
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.start.x);
    // Static: the rockets' blasts do not push it about.
    TestTarget* target = AddTarget(qzVector3(-700, 100, 0), {10, 10, 10}, false);
    qzChopperBoss* chopper = SpawnChopper(row.start, {target->GetId()});
    Step();  // the side step into the attack
    const qzVector3 from = chopper->box.GetPosition();
    // The unit vector d points from the target to the start, and (d.z, 0, -d.x) is level and at
    // right angles to it. In the first row d is about (0.983, 0.184, 0), so the boss shifts 250 /
    // 75 x 0.983 = 3.28 units towards -z. Nearly overhead, as in the last row, the level part of d
    // is small and the shift is about 0.04.
    const glm::vec3 d = glm::normalize(Glm(row.start) - Glm(target->Position()));
    EXPECT_LT(glm::length(Glm(from) - Glm(row.start) - 250.0f * kStep * glm::vec3(d.z, 0.0f, -d.x)), 1e-3f)
        << "a side step across the line to the target";
    Steps(75);
    const glm::vec3 moved = Glm(chopper->box.GetPosition()) - Glm(from);
    EXPECT_NEAR(glm::length(moved), row.moved, 0.5f);
    // A boss inside the ring has not moved, and normalising a zero vector gives no usable
    // direction, so the heading is checked just for the rows that expect movement. A dot product
    // over 0.999 allows less than 3 degrees of error.
    if (row.moved > 0.0f) {
      EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(Glm(target->Position()) - Glm(from))), 0.999f);
    }
    Steps(75 * 5);
    const glm::vec3 towards = glm::normalize(Glm(target->Position()) - Glm(chopper->box.GetPosition()));
    EXPECT_GT(glm::dot(Nose(chopper), towards), 0.99f) << "its nose points at the target";
    GameReset();
  }
}

TEST_F(ChopperTest, ItTakesTheFirstTargetOfHighestWeightAmongWhatItsListStandsFor) {
  // The ID is read after the entity has joined the scene, and the rows below refer to the targets
  // by these IDs. The targets stay for all rows; just the boss is new in each.
  auto add = [&](qzEntity* entity) {
    Scene().AddEntity(entity);
    return entity->GetId();
  };
  const int32_t light = add(new Drifting(qzVector3(-300, 60, -300), {}, 1.0f));
  const int32_t heavy = add(new Drifting(qzVector3(300, 60, -300), {}, 3.0f));
  const int32_t alsoHeavy = add(new Drifting(qzVector3(0, 60, 300), {}, 3.0f));
  const int32_t unwanted = add(new Drifting(qzVector3(0, 60, 0), {}, 0.0f));
  const int32_t node = add(new StandIn({light, heavy}));
  const int32_t emptyNode = add(new StandIn({}));
  const struct {
    std::vector<int32_t> targets;
    int32_t chosen;  // 0: none, the boss hangs still
  } rows[] = {
      {{node, alsoHeavy}, heavy},      // a node stands for its entities
      {{alsoHeavy, node}, alsoHeavy},  // the first of equal weights stays
      {{light, unwanted}, light},
      {{unwanted}, 0},           // weight 0 is no target
      {{emptyNode, 424242}, 0},  // a node standing for nothing; an entity that is gone
      {{}, 0},
  };
  for (const auto& row : rows) {
    qzChopperBoss* chopper = SpawnChopper(qzVector3(0, 500, 0), row.targets);
    // Three updates are enough for a choice to show, since the attack starts with the second. In
    // the first row the weights arrive as 1, 3, 3: the second entry beats the first, and the third
    // only equals it, so it does not take over.
    Steps(3);
    EXPECT_EQ(chopper->currentTarget, row.chosen);
    EXPECT_EQ(chopper->state, row.chosen ? qzChopperBoss::Attacking : qzChopperBoss::FlyingIn);
    if (!row.chosen) EXPECT_EQ(chopper->box.GetPosition(), qzVector3(0, 500, 0));
    Scene().DeleteEntity(chopper);
  }
}

TEST_F(ChopperTest, DamageCountsByKindAndDeathIsToldOnceToEachListenerBeforeTheFall) {
  // From 4000 health, 800 of fire or crushing takes an eighth (100), of bullets a tenth (80), and
  // of explosions or script damage the whole 800. Kind 9 stands for a kind with no reduction of
  // its own and also counts in full.
  const struct {
    int32_t kind;
    float health;  // after 800 of the kind
  } rows[] = {
      {qzDamageFire, 3900.0f},  {qzDamageExplosion, 3200.0f}, {qzDamageBullet, 3920.0f},
      {qzDamageCrush, 3900.0f}, {qzDamageScript, 3200.0f},    {9, 3200.0f},
  };
  for (const auto& row : rows) {
    qzChopperBoss* chopper = SpawnChopper(qzVector3(0, 300, 0), {});
    qzDamageMessage damage;
    damage.amount = 800.0f;
    damage.kind = row.kind;
    SendDamageMessage(&Scene(), chopper->GetId(), &damage, 0);
    EXPECT_EQ(chopper->health, row.health) << row.kind;
    GameReset();
  }

  // Two listeners (one added twice, one added and taken off again).
  TestTarget* target = Hovering(qzVector3(-300, 60, -300));
  TestTarget* shooter = AddTarget(qzVector3(500, 10, 500), {5, 5, 5}, false);
  qzChopperBoss* chopper = SpawnChopper(qzVector3(-300, 450, 300), {target->GetId()});
  auto* a = new DeathListener;
  auto* b = new DeathListener;
  auto* gone = new DeathListener;
  Scene().AddEntity(a);
  Scene().AddEntity(b);
  Scene().AddEntity(gone);
  // Listener a is added twice and must still hear of the death once, so a repeated ID may not
  // become a second entry. The one named gone is removed before any damage is done and must hear
  // nothing.
  for (qzEntity* listener : {a, a, b, gone}) {
    qzEntityListener add(listener->GetId());
    SendAddEntityListener(&Scene(), chopper->GetId(), &add, 0);
  }
  qzEntityListener del(gone->GetId());
  SendDelEntityListener(&Scene(), chopper->GetId(), &del, 0);
  Steps(10);
  // Bullets: a tenth of 39999 leaves a sliver; the next one kills.
  qzDamageMessage bullets;
  bullets.source = shooter;
  // A tenth of 39999 is 3999.9, which leaves 0.1 of the 4000. The boss must still be alive then,
  // with no listener told yet.
  bullets.amount = 39999.0f;
  bullets.kind = qzDamageBullet;
  SendDamageMessage(&Scene(), chopper->GetId(), &bullets, 0);
  EXPECT_NEAR(chopper->health, 0.1f, 0.01f);
  EXPECT_TRUE(a->heard.empty());
  SendDamageMessage(&Scene(), chopper->GetId(), &bullets, 0);
  // This third hit reaches a boss that is already falling. Health has to stay at 0, not go below
  // it, and the listeners must not be told again, which the size of 1 below confirms.
  SendDamageMessage(&Scene(), chopper->GetId(), &bullets, 0);
  EXPECT_EQ(chopper->health, 0.0f);
  EXPECT_EQ(chopper->state, qzChopperBoss::Falling);
  for (DeathListener* listener : {a, b}) {
    ASSERT_EQ(listener->heard.size(), 1u);
    EXPECT_EQ(listener->heard[0].killer, shooter->GetId());
    EXPECT_EQ(listener->heard[0].killed, chopper->GetId());
  }
  EXPECT_TRUE(gone->heard.empty());

  // It falls at 100 a second, spinning, and fires no more.
  const int shots = Shots();
  const qzVector3 at = chopper->box.GetPosition();
  const qzQuaternion turned = chopper->box.GetQuaternion();
  Steps(75);
  EXPECT_NEAR(chopper->box.GetPosition().y, at.y - 100.0f, 0.01f);
  EXPECT_NEAR(chopper->box.GetPosition().x, at.x, 1e-3f);
  EXPECT_EQ(Shots(), shots);
  // The dot product of two orientations is the cosine of half the angle between them, so a value
  // below 0.9 means the boss now stands more than about 51 degrees from where it was a second ago.
  EXPECT_LT(std::fabs(glm::dot(Glm(chopper->box.GetQuaternion()), Glm(turned))), 0.9f) << "spinning";

  // Without a source the boss itself is the killer.
  qzChopperBoss* other = SpawnChopper(qzVector3(0, 300, 0), {});
  qzEntityListener add(a->GetId());
  SendAddEntityListener(&Scene(), other->GetId(), &add, 0);
  qzDamageMessage blast;
  blast.amount = 5000.0f;
  blast.kind = qzDamageExplosion;
  SendDamageMessage(&Scene(), other->GetId(), &blast, 0);
  // Listener a already holds the first boss's death, so the new one is its second entry, at index
  // 1.
  ASSERT_EQ(a->heard.size(), 2u);
  EXPECT_EQ(a->heard[1].killer, other->GetId());
}

TEST_F(ChopperTest, SmokeBelowFourTenthsOfHealthBlackNearDeathWhiteAboveAndAdditiveLast) {
  ASSERT_NE(qzShared.smokeMaker, nullptr);
  // The rows stand on both sides of each limit: smoke starts strictly below 1600 (0.4 x 4000),
  // changes from additive to modulated blending below 1000, and turns from white to black below
  // 200. At exactly 1600, 1000 and 200 the healthier look still applies.
  const struct {
    float health;
    size_t puffs;  // in ten updates: ceil(64 / 75) = 1 each
    qzColour colour;
    uint16_t blend;
  } rows[] = {
      {1599.0f, 10, {1, 1, 1, 1}, qzParticleBlendAdd},
      {1000.0f, 10, {1, 1, 1, 1}, qzParticleBlendAdd},
      {999.0f, 10, {1, 1, 1, 1}, qzParticleBlendModulate},
      {200.0f, 10, {1, 1, 1, 1}, qzParticleBlendModulate},
      {199.0f, 10, {0, 0, 0, 1}, qzParticleBlendModulate},
      {1600.0f, 0, {}, 0},
      {4000.0f, 0, {}, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.health);
    TestTarget* target = Hovering(qzVector3(-300, 60, -300));
    qzChopperBoss* chopper = SpawnChopper(qzVector3(-300, 450, 300), {target->GetId()});
    chopper->health = row.health;
    // Puffs left from earlier would be counted too, so the maker is emptied just before the
    // updates that are measured. The count of ten also needs each puff to outlive those ten
    // updates, about 0.13 s.
    qzShared.smokeMaker->FreeAll();
    Steps(10);
    const qzParticleList& live = qzShared.smokeMaker->Live();
    ASSERT_EQ(live.size(), row.puffs);
    for (const auto& puff : live) {
      EXPECT_EQ(puff->colour.r, row.colour.r);
      EXPECT_EQ(puff->colour.g, row.colour.g);
      EXPECT_EQ(puff->colour.b, row.colour.b);
      EXPECT_EQ(puff->blend, row.blend);
    }
    GameReset();
  }
  // A long update emits ceil(dt x 64) puffs, at the boss.
  TestTarget* target = Hovering(qzVector3(-300, 60, -300));
  qzChopperBoss* chopper = SpawnChopper(qzVector3(-300, 450, 300), {target->GetId()});
  chopper->health = 100.0f;
  qzShared.smokeMaker->FreeAll();
  // 0.1 x 64 = 6.4, rounded up to 7 puffs. The offsets below are taken from where the boss stands
  // after this update.
  Step(0.1f);
  EXPECT_EQ(qzShared.smokeMaker->Live().size(), 7u);
  for (const auto& puff : qzShared.smokeMaker->Live()) {
    const qzVector3 d = puff->position - chopper->box.GetPosition();
    EXPECT_LE(std::fabs(d.x), 0.5f);
    EXPECT_GE(d.y, 0.0f);
    EXPECT_LE(d.y, 1.0f);
    EXPECT_GE(puff->velocity.x, 0.0f);
    EXPECT_LE(puff->velocity.x, 50.0f);
  }
}

TEST_F(ChopperTest, TheHostSendsItsPoseEverySecondAndEachShotLeadingTheTarget) {
  BecomeHost();
  const qzVector3 velocity(40, 0, 25);
  auto* target = new Drifting(qzVector3(-400, 60, -300), velocity);
  Scene().AddEntity(target);
  qzChopperBoss* chopper = SpawnChopper(qzVector3(-200, 450, 300), {target->GetId()});
  struct Moment {
    glm::vec3 boss, target;
    size_t framesAfter;
  };
  std::vector<Moment> moments;  // where each update started, and the frames sent by its end
  for (int i = 0; i < 75 * 12; ++i) {
    target->position = target->position + velocity * kStep;
    // Both places are noted after the target has moved and before the update runs. The records are
    // compared exactly with the boss's place at the start of the update, so reading it after
    // Step() would fail whenever the boss moves.
    const glm::vec3 boss = Glm(chopper->box.GetPosition()), aimed = Glm(target->position);
    Step();
    moments.push_back({boss, aimed, connection->Sent().size()});
  }
  const std::vector<RelayedFrame> frames = connection->Sent();
  int data = 0, rockets = 0;
  size_t update = 0, lastData = 0;
  for (size_t j = 0; j < frames.size(); ++j) {
    while (moments[update].framesAfter <= j) ++update;
    const RelayedFrame& frame = frames[j];
    const Moment& moment = moments[update];
    EXPECT_EQ(frame.target, chopper->GetId());
    if (frame.messageId == qzChopperDataMessage.id) {
      // From the first update on, then each time a second has passed (the
      // timer counts down in steps of 1/75 and sends once below 0).
      if (data == 0) EXPECT_EQ(update, 0u);
      else EXPECT_TRUE(update - lastData == 75 || update - lastData == 76) << update - lastData;
      lastData = update;
      ++data;
      ASSERT_EQ(frame.payload.size(), 32u);
      const auto fields = ConstructParse("chopperdata", frame.payload);
      EXPECT_EQ(fields.at("target"), std::to_string(target->GetId()));
      qzChopperData record;
      ASSERT_TRUE(DecodeChopperData(frame.payload.data(), 32, record));
      EXPECT_EQ(Glm(record.position), moment.boss);
    } else {
      ASSERT_EQ(frame.messageId, qzChopperRocketMessage.id);
      ++rockets;
      ASSERT_EQ(frame.payload.size(), 28u);
      ConstructParse("chopperrocket", frame.payload);  // its last four bytes must be 0
      qzChopperRocket shot;
      ASSERT_TRUE(DecodeChopperRocket(frame.payload.data(), 28, shot));
      EXPECT_EQ(Glm(shot.position), moment.boss);
      // The aim leads the target by three seconds, with at most 0.02 of
      // jitter on each axis.
      const glm::vec3 wanted = glm::normalize(moment.target + 3.0f * Glm(velocity) - moment.boss);
      EXPECT_NEAR(glm::length(Glm(shot.direction)), 1.0f, 1e-5f);
      // Jitter of 0.02 on each of three axes shifts the aim by at most 0.02 x sqrt(3) = 0.035; the
      // factor 1.05 leaves room for the normalising. The next check makes sure that aiming
      // straight at the target would miss by over 0.05, so a shot without lead could not pass
      // here.
      EXPECT_LT(glm::length(Glm(shot.direction) - wanted), 0.02f * std::sqrt(3.0f) * 1.05f);
      EXPECT_GT(glm::length(glm::normalize(moment.target - moment.boss) - wanted), 0.05f)
          << "the lead is not the target's own place";
    }
  }
  // The 900 updates have indices 0 to 899. One record goes out at index 0 and eleven more follow
  // at most 76 apart, the last by index 836. A thirteenth would need twelve gaps of at least 75
  // and so index 900, just past the end.
  EXPECT_EQ(data, 12);
  EXPECT_GE(rockets, 2);
  EXPECT_EQ(rockets, Shots());
}

TEST_F(ChopperTest, AClientFollowsTheHostsRecordsAndFiresOnlyTheRocketsItIsToldOf) {
  // The host's flight, recorded update by update.
  BecomeHost();
  // The pose record names the target by its ID. The counter is stored here and put back before the
  // client's half, so that the target made there gets the same ID and the recorded frames still
  // point at it.
  const int32_t firstId = Scene().NextId();
  // Static: the rockets' blasts do not push it about.
  TestTarget* target = AddTarget(qzVector3(-400, 60, -300), {10, 10, 10}, false);
  const int32_t targetId = target->GetId();
  qzChopperBoss* host = SpawnChopper(qzVector3(-200, 450, 300), {targetId}, 500);
  std::vector<size_t> framesAfter;
  for (int i = 0; i < 75 * 8; ++i) {
    Step();
    framesAfter.push_back(connection->Sent().size());
  }
  // Frames, end position and shot count are copied out here because the reset ends the host's
  // flight and LeaveRoles() destroys the connection that holds the frames.
  const std::vector<RelayedFrame> frames = connection->Sent();
  const qzVector3 hostEnd = host->box.GetPosition();
  const int hostShots = Shots();
  ASSERT_GE(hostShots, 2);
  GameReset();
  Scene().DeleteEntity(target);
  LeaveRoles();

  // The client's copy under the same ID, with no target list and the same
  // frames delivered after the same updates.
  BecomeClient();
  Scene().SetNextId(firstId);
  // A different seed keeps the client from repeating the host's random sequence. If it fired by a
  // schedule of its own, its shots would not be expected to agree with the host's.
  qzSrand(99);
  target = AddTarget(qzVector3(-400, 60, -300), {10, 10, 10}, false);
  ASSERT_EQ(target->GetId(), targetId);
  qzChopperBoss* client = SpawnChopper(qzVector3(-200, 450, 300), {}, 500);
  // The sound count runs on from the host's half of the test, so the client's shots are measured
  // as a difference from this point.
  const int shotsBefore = Shots();
  size_t delivered = 0;
  for (int i = 0; i < 75 * 8; ++i) {
    Step();
    // Hands over what the host had sent by the end of the same update, after the client has run
    // its own. The frame is copied first, since the handler takes a pointer to data it may write
    // to.
    for (; delivered < framesAfter[static_cast<size_t>(i)]; ++delivered) {
      RelayedFrame frame = frames[delivered];
      if (frame.target != 500) continue;
      Scene().FindEntity(500)->HandleMessage(frame.messageId, frame.payload.data(),
                                             static_cast<int32_t>(frame.payload.size()), 0);
      if (frame.messageId == qzChopperDataMessage.id) {
        qzChopperData record;
        ASSERT_TRUE(DecodeChopperData(frame.payload.data(), 32, record));
        // The pose is taken over exactly, with no blending towards it, and the target comes from
        // the record too, as this copy was spawned with an empty list.
        EXPECT_EQ(client->box.GetPosition(), record.position);
        EXPECT_EQ(client->currentTarget, targetId);
      }
    }
  }
  EXPECT_EQ(Shots() - shotsBefore, hostShots) << "only the rockets it was told of";
  EXPECT_EQ(client->box.GetPosition(), hostEnd) << "inside the ring neither moves after the side step";

  // Records of another size or with a value that is no number are refused.
  LogCapture log;
  const qzVector3 at = client->box.GetPosition();
  qzChopperData bad;
  bad.position = qzVector3(std::nanf(""), 0, 0);
  const qzChopperDataBytes bytes = EncodeChopperData(bad);
  // Three refusals in turn: the right size with a position that is no number, a pose record one
  // byte short, and 32 bytes sent as a rocket record, which has 28. None may move the boss or fire
  // a shot.
  client->HandleMessage(qzChopperDataMessage.id, const_cast<uint8_t*>(bytes.data()), 32, 0);
  client->HandleMessage(qzChopperDataMessage.id, const_cast<uint8_t*>(bytes.data()), 31, 0);
  client->HandleMessage(qzChopperRocketMessage.id, const_cast<uint8_t*>(bytes.data()), 32, 0);
  EXPECT_EQ(client->box.GetPosition(), at);
  EXPECT_EQ(Shots() - shotsBefore, hostShots);
  EXPECT_TRUE(Logged(log, "qzChopperBoss 500: a qzChopperRocket record of 32 bytes is refused"));
}

}  // namespace
