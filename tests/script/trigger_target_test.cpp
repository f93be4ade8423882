// Trigger targets (places in the world, carried by a parent) and entity
// caches.
#include "script/trigger_target.h"

#include <cmath>

#include "engine/maths/matrix.h"
#include "framework/core/engine.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/script/script_fixture.h"

namespace {

// An entity that answers the orientation and target queries with a pose.
class Body : public qzEntity {
  QZ_DECLARE_TYPE(Body)

 public:
  // Answers 1 for the two queries it knows and 0 for anything else. Both replies are built from
  // the public position and rotation, so a test poses the body by setting those fields before it
  // asks.
  int32_t HandleMessage(int32_t id, void* data, int32_t, int32_t) override {
    if (id == qzOrientationMessage.id) {
      auto* out = static_cast<qzOrientation*>(data);
      out->position = position;
      out->rotation = rotation;
      return 1;
    }
    if (id == qzTargetMessageMessage.id) {
      auto* out = static_cast<qzTargetMessage*>(data);
      out->position = position;
      out->rotation = rotation;
      // Differs from the 1.0 a place reports for itself, so a carried place that let its parent's
      // health through would fail the target test.
      out->health = 80.0f;
      return 1;
    }
    return 0;
  }
  qzVector3 position;
  qzQuaternion rotation;
};

// Compares each component with a small tolerance, because positions that went through a rotation
// carry rounding error and exact equality would fail.
void ExpectNear(const qzVector3& a, const qzVector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// v turned by q, through the rotation matrix.
qzVector3 Turned(const qzVector3& v, const qzQuaternion& q) {
  qzMatrix m;
  m.SetRotation(q);
  return v.TransformNormal(m);
}

// Half of pi in radians. About the y axis this turns +z onto +x, and the negative angle turns +z
// onto -x; the expected positions below rest on that.
constexpr float kQuarterTurn = 1.5707964f;

class TriggerTarget : public ScriptTest {
 protected:
  // The scene gets the place before its fields are filled in, so position and parent must be read
  // when a query arrives, not when the entity is added.
  qzTriggerTarget* MakePlace(const qzVector3& position, int32_t parent = 0) {
    auto* place = new qzTriggerTarget;
    scene.AddEntity(place);
    place->position = position;
    place->parent = parent;
    return place;
  }
  // Stands at x = 10 with its z axis along world +x, so a place 5 units along the car's z lands at
  // x = 10 + 5 = 15.
  Body* MakeCar() {
    auto* car = new Body;
    scene.AddEntity(car);
    car->position = qzVector3(10.0f, 0.0f, 0.0f);
    car->rotation = qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), kQuarterTurn);
    return car;
  }
};

TEST_F(TriggerTarget, WithoutAParentItAnswersItsOwnPlace) {
  // No entity with the id 4242 is added here, so this covers a parent id that is set but finds
  // nobody.
  qzTriggerTarget* place = MakePlace(qzVector3(1, 2, 3), 4242);
  // Already of unit length, as 0.36 + 0.64 = 1, and compared exactly below.
  place->rotation = qzQuaternion(0.0f, 0.6f, 0.0f, 0.8f);
  for (const qzTypeRecord* query : {&qzOrientationMessage, &qzTriggerOrientationMessage}) {
    qzOrientation answer;
    EXPECT_EQ(place->HandleMessage(query->id, &answer, sizeof(answer), 0), 1);
    EXPECT_EQ(answer.position, qzVector3(1, 2, 3));
    EXPECT_EQ(answer.rotation, place->rotation);
  }
}

TEST_F(TriggerTarget, ACarriedPlaceTurnsAndMovesWithItsParent) {
  Body* car = MakeCar();
  qzTriggerTarget* place = MakePlace(qzVector3(0, 0, 5), car->GetId());
  // The axis differs from the car's on purpose: two turns about the same axis give the same result
  // in either order, and the check on the order would prove nothing.
  place->rotation = qzQuaternion::FromAxisAngle(qzVector3(1.0f, 0.0f, 0.0f), 0.3f);
  qzOrientation answer;
  SendOrientation(&scene, place->GetId(), &answer, 0);
  // Five units along the car's turned z axis from the car.
  ExpectNear(answer.position, qzVector3(15.0f, 0.0f, 0.0f));
  // Its own turn first, then the car's.
  for (const qzVector3& v : {qzVector3(1, 0, 0), qzVector3(0, 1, 0), qzVector3(0, 0, 1)})
    ExpectNear(Turned(v, answer.rotation), Turned(Turned(v, place->rotation), car->rotation));
  // The editor's query ignores the parent.
  qzOrientation own;
  place->HandleMessage(qzTriggerOrientationMessage.id, &own, sizeof(own), 0);
  EXPECT_EQ(own.position, qzVector3(0, 0, 5));
}

TEST_F(TriggerTarget, AsATargetItIsAPlaceWithoutGeometryOrHealth) {
  Body* car = MakeCar();
  qzTriggerTarget* carried = MakePlace(qzVector3(0, 0, 5), car->GetId());
  qzTriggerTarget* alone = MakePlace(qzVector3(7, 8, 9), 3333);
  for (qzTriggerTarget* place : {carried, alone}) {
    qzTargetMessage answer;
    // Velocity and radius are filled in beforehand so that the last two checks can show the answer
    // leaves them untouched.
    answer.velocity = qzVector3(1, 1, 1);
    answer.radius = 4.0f;
    EXPECT_EQ(SendTargetMessage(&scene, place->GetId(), &answer, 0), 1);
    ExpectNear(answer.position, place == carried ? qzVector3(15, 0, 0) : qzVector3(7, 8, 9));
    EXPECT_EQ(answer.geom, nullptr);
    EXPECT_EQ(answer.health, 1.0f);
    EXPECT_EQ(answer.maxHealth, 0.0f);
    EXPECT_EQ(answer.targetWeight, 1.0f);
    EXPECT_EQ(answer.velocity, qzVector3(1, 1, 1));
    EXPECT_EQ(answer.radius, 4.0f);
  }
}

TEST_F(TriggerTarget, ItStandsForItselfAndPassesTheActivatorOn) {
  qzTriggerTarget* place = MakePlace(qzVector3());
  place->targets = {AddProbe()->GetId()};
  EXPECT_EQ(AskEntities(&scene, place->GetId()), (std::vector<int32_t>{place->GetId()}));
  // The target must receive 88, not the place's own id; an entity cache differs here and names
  // itself as the activator.
  Trigger(place, 88);
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{place->targets[0], 88}}));
}

// The editor's marker lines, as the video object is asked for them.
class LineVideo : public RecordingVideo {
 public:
  void DrawDebugLine(const qzVector3& a, const qzVector3& b, const qzColour& colour) override {
    lines.push_back({a, b});
    EXPECT_EQ(colour.r + colour.g + colour.b + colour.a, 4.0f) << "white";
  }
  // Start and end of each line, in the order drawn; the test picks them out by index.
  std::vector<std::pair<qzVector3, qzVector3>> lines;
};

class TriggerTargetMarkers : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    previous_ = g_engine;
    g_engine = &engine_;
    video = new LineVideo;
    engine_.Init(video, nullptr, &input_, u"English");  // the engine owns the video
  }
  // Undoes SetUp in reverse: the engine shuts down while g_engine still points at it, and only
  // then does the earlier pointer return. The video belongs to the engine, so read its lines
  // before this runs.
  void TearDown() override {
    engine_.Shutdown();
    g_engine = previous_;
    ScriptTest::TearDown();
  }
  LineVideo* video = nullptr;

 private:
  // Declared ahead of engine_, which takes the clock in its initialiser; members are built in this
  // order and destroyed in reverse, so the clock outlives the engine.
  ManualClock clock_;
  ScriptedInput input_;
  qzEngine engine_{clock_};
  qzEngine* previous_ = nullptr;
};

TEST_F(TriggerTargetMarkers, TwoTenUnitLinesUpAndAlongItsOwnZAxisInEveryPass) {
  auto* parent = new qzTriggerTarget;
  scene.AddEntity(parent);
  parent->position = qzVector3(10, 0, 0);
  parent->rotation = qzQuaternion::FromAxisAngle(qzVector3(0, 1, 0), kQuarterTurn);
  auto* place = new qzTriggerTarget;
  scene.AddEntity(place);
  place->position = qzVector3(0, 0, 5);
  place->parent = parent->GetId();
  // Cancels the parent's turn if the two are combined, which would point the second line along +z.
  // The expected end at x = 15 - 10 = 5 shows that the parent moves the marker's origin, while the
  // line's direction comes from the place's own rotation alone.
  place->rotation = qzQuaternion::FromAxisAngle(qzVector3(0, 1, 0), -kQuarterTurn);
  for (int32_t pass : {0, 17}) {
    qzTriggerRender render{nullptr, pass, 1 << pass};
    place->HandleMessage(qzTriggerRenderMessage.id, &render, sizeof(render), 0);
  }
  // Two lines for each of the two passes. The assertion stops the test here on a wrong count,
  // before the indexing below can run past the end.
  ASSERT_EQ(video->lines.size(), 4u);
  ExpectNear(video->lines[0].first, qzVector3(15, 0, 0));
  ExpectNear(video->lines[0].second, qzVector3(15, 10, 0));
  ExpectNear(video->lines[1].first, qzVector3(15, 0, 0));
  ExpectNear(video->lines[1].second, qzVector3(5, 0, 0));
}

using EntityCache = ScriptTest;

TEST_F(EntityCache, CollectsWhatItsActivatorsStandForUntilAReset) {
  auto* cache = new qzEntityCache;
  scene.AddEntity(cache);
  cache->targets = {AddProbe()->GetId()};
  // The repeated 501 shows that duplicates are kept, in order of arrival. Each id comes from
  // asking the activator what it stands for, so the creators' own ids never enter the list.
  for (int32_t car : {501, 502, 501}) {
    Probe* creator = AddProbe();
    creator->answers = true;
    creator->stands = {car};
    Trigger(cache, creator->GetId());
  }
  EXPECT_EQ(AskEntities(&scene, cache->GetId()), (std::vector<int32_t>{501, 502, 501}));
  EXPECT_EQ(deliveries.size(), 3u);
  // The cache passes itself on as activator, so a target that asks its activator gets the
  // collected list.
  EXPECT_EQ(deliveries[0].activator, cache->GetId());
  Send1(cache, qzTriggerResetMessage);
  EXPECT_TRUE(AskEntities(&scene, cache->GetId()).empty());
}

// A cache that fires itself collects its own list again each time: kept
// unbounded, the list doubles until memory runs out.
TEST_F(EntityCache, ACacheCollectingItselfStopsAtItsBound) {
  auto* cache = new qzEntityCache;
  scene.AddEntity(cache);
  cache->targets = {cache->GetId()};
  Probe* creator = AddProbe();
  creator->answers = true;
  creator->stands = {7};
  LogCapture log;
  // The list starts as the single id 7 and then grows 1, 2, 4 and so on; twelve doublings reach
  // 4096, where collecting has to end.
  Trigger(cache, creator->GetId());
  EXPECT_EQ(cache->cache.size(), qzEntityCache::kMaxCachedEntities);
  EXPECT_EQ(log.Count("more than 4096 entities"), 1);
  // Every nested firing has to be unwound once the chain ends, leaving the depth count back at
  // zero.
  EXPECT_EQ(qzScriptNesting::Depth(), 0);
}

}  // namespace
