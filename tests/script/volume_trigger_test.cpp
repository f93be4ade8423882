// Volumes: which entities a volume's detectors watch and where, what they
// report as those entities cross the sphere, the events that fire on the
// reports, and the volume's record.
#include "script/volume_trigger.h"

#include <ode/ode.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

#include "engine/physics/physics_world.h"
#include "render/models/mesh.h"
#include "script/entity_events.h"
#include "script/logic_triggers.h"
#include "script/trigger_target.h"
#include "tests/script/script_fixture.h"
#include "tests/support/glm_values.h"
#include "tests/vehicles/car/test_car.h"
#include "vehicles/car/car.h"
#include "world/session/session_shared.h"

namespace {

// A sphere in the session's collision world that answers the geometry and
// orientation queries, as a car or a character does.
class VolumeBall : public qzEntity {
  QZ_DECLARE_TYPE(VolumeBall)
  QZ_DECLARE_DISPATCH(VolumeBall, qzEntity)

 public:
  // The sphere goes into the collision world of the current session, so a session must exist
  // before a ball is built. Owner and position are set before the sphere joins the world.
  VolumeBall(const qzVector3& at, float radius) : sphere(radius) {
    QZ_REGISTER_HANDLER(s_messages, qzGetGeometryMessage.id,
                        (qzForwardRecord<VolumeBall, qzGetGeometry, &VolumeBall::OnGeometry>));
    QZ_REGISTER_HANDLER(s_messages, qzOrientationMessage.id,
                        (qzForwardRecord<VolumeBall, qzOrientation, &VolumeBall::OnOrientation>));
    sphere.owner = this;
    sphere.SetPosition(at);
    sphere.AddToWorld(&g_gameSession->World().Physics());
  }
  // The sphere is a member and dies with the ball, so it is taken out of the world first. A sphere
  // that is in no world has nothing to leave.
  ~VolumeBall() override {
    if (qzPhysicsWorld* world = sphere.GetWorld()) sphere.RemoveFromWorld(world);
  }
  // The caller gets a pointer to the ball's own member, which is good only for as long as the ball
  // lives.
  void OnGeometry(qzGetGeometry* out) { out->geom = &sphere; }
  void OnOrientation(qzOrientation* out) {
    out->position = sphere.GetPosition();
    out->rotation = turn;
  }

  qzPhysicsSphere sphere;
  qzQuaternion turn;
};

// Notes the volume reports it receives, as "enter CARRIER ENTITY".
class VolumeListener : public qzEntity {
  QZ_DECLARE_TYPE(VolumeListener)
  QZ_DECLARE_DISPATCH(VolumeListener, qzEntity)

 public:
  // The name table is held by reference and must outlive the listener. In return, a ball that is
  // named after the listener was built, as in the turned car test, is still reported by name.
  explicit VolumeListener(std::map<int32_t, std::string>& names) : names_(names) {
    QZ_REGISTER_HANDLER(s_messages, qzVolumeEnterMessage.id,
                        (qzForwardRecord<VolumeListener, qzVolumeEnter, &VolumeListener::OnEnter>));
    QZ_REGISTER_HANDLER(s_messages, qzVolumeLeaveMessage.id,
                        (qzForwardRecord<VolumeListener, qzVolumeLeave, &VolumeListener::OnLeave>));
  }
  void OnEnter(qzVolumeEnter* report) { Note("enter", *report); }
  // A leave report has the same carrier and entity as an enter report and is accepted where an
  // enter report is expected, so one Note serves both.
  void OnLeave(qzVolumeLeave* report) { Note("leave", *report); }
  // What came since the last call, comma-separated.
  std::string Take() {
    // Reading also empties the record, so calling this after every update separates the reports of
    // one update from those of the next.
    std::string taken = heard_;
    heard_.clear();
    return taken;
  }

 private:
  void Note(const char* what, const qzVolumeEnter& report) {
    if (!heard_.empty()) heard_ += ",";
    heard_ += std::string(what) + " " + Name(report.carrier) + " " + Name(report.entity);
  }
  // An id without a name is written as a number, so an unexpected entity shows up in the failure
  // text instead of being lost.
  std::string Name(int32_t id) const {
    auto known = names_.find(id);
    return known == names_.end() ? std::to_string(id) : known->second;
  }
  std::map<int32_t, std::string>& names_;
  std::string heard_;
};

class VolumeTriggerTest : public ScriptTest {
 protected:
  // With the default radii, 1 for the ball and 5 for the volume, the two spheres touch while their
  // centres are less than 6 apart. The distances in the cases below are chosen around that sum.
  VolumeBall* Ball(const std::string& name, const qzVector3& at, float radius = 1.0f) {
    auto* ball = new VolumeBall(at, radius);
    scene.AddEntity(ball);
    names[ball->GetId()] = name;
    return ball;
  }
  // A node that stands for the given entities.
  Probe* Stands(std::vector<int32_t> ids) {
    Probe* source = AddProbe();
    source->answers = true;
    source->stands = std::move(ids);
    return source;
  }
  // The same listener stands in both event lists, so enters and leaves arrive in one record in the
  // order they were sent. Each call makes a new listener, and the member then points to the latest
  // one. The volume makes no detector until it is triggered.
  qzVolumeTrigger* Volume(float radius = 5.0f) {
    auto* volume = new qzVolumeTrigger;
    scene.AddEntity(volume);
    volume->radius = radius;
    listener = new VolumeListener(names);
    scene.AddEntity(listener);
    volume->enterEvents = {listener->GetId()};
    volume->leaveEvents = {listener->GetId()};
    return volume;
  }
  // The detectors are found by asking the volume which entities it stands for, the same query that
  // other nodes are asked. The pointers are good only until a detector is destroyed, so the list
  // is fetched anew after such a step.
  std::vector<qzEntityDetector*> Detectors(qzVolumeTrigger* volume) {
    std::vector<qzEntityDetector*> found;
    for (int32_t id : AskEntities(&scene, volume->GetId())) found.push_back(Node<qzEntityDetector>(id));
    return found;
  }

  // A fixed volume reports carrier 0, which gets the name "0" so that the expected texts can spell
  // it out.
  std::map<int32_t, std::string> names{{0, "0"}};
  VolumeListener* listener = nullptr;
};

// The carrier stands here; a fixed volume's centre is the origin.
const qzVector3 kCarrierAt(100.0f, 0.0f, 0.0f);
// This is about 70.7 from the origin and just as far from the carrier's place, so it is outside
// either sphere, whose reach is 6.
const qzVector3 kFar(50.0f, 0.0f, 50.0f);

enum class Between { Nothing, MoveIn, DeleteWatched, DeleteCarrierAndMoveOut };

// A case describes the scene, one change after the first update, and the reports of three updates.
// In "leave 0 b0|enter 0 b0|" the first update reports a leave, the second an enter, and the third
// nothing.
struct VolumeCase {
  const char* name;
  std::vector<qzVector3> watched;  // balls b0, b1, ...; relative to the carrier when there is one
  int carriersAnswered;            // 0: a fixed volume; else one source answering that many carriers c0, c1, ...
  bool watchTheActivator;          // no watched sources: the activator stands for the balls
  uint8_t autoDestroy;
  Between between;        // what happens after the first update
  const char* heard;      // the reports of three updates, "|" between them
  size_t detectorsAfter;  // what the volume answers at the end
};

class VolumeReports : public VolumeTriggerTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeReports, EachChangeIsReportedOnce) {
  const VolumeCase& c = GetParam();
  std::vector<VolumeBall*> carriers;
  for (int i = 0; i < c.carriersAnswered; ++i)
    carriers.push_back(Ball("c" + std::to_string(i), kCarrierAt + qzVector3(0.0f, 0.0f, 30.0f * float(i))));
  // The balls are placed around the last carrier. Carriers stand 30 apart, so a detector wrongly
  // put on c0 would find a ball near c1 out of reach and report a leave where the case expects an
  // enter.
  const qzVector3 base = carriers.empty() ? qzVector3() : carriers.back()->sphere.GetPosition();
  std::vector<int32_t> balls;
  for (size_t i = 0; i < c.watched.size(); ++i)
    balls.push_back(Ball("b" + std::to_string(i), base + c.watched[i])->GetId());
  qzVolumeTrigger* volume = Volume();
  volume->autoDestroy = c.autoDestroy;
  if (!carriers.empty()) {
    std::vector<int32_t> ids;
    for (VolumeBall* carrier : carriers) ids.push_back(carrier->GetId());
    // The volume's list names a source, and the source answers with the carriers. One entry can
    // therefore yield several carriers, which is what the case with two of them needs.
    volume->carriers = {Stands(ids)->GetId()};
  }
  // By default the activator is a probe that stands for nothing. The balls can then be watched
  // only through the volume's own sources.
  int32_t activator = AddProbe()->GetId();
  if (c.watchTheActivator) activator = Stands(balls)->GetId();
  else volume->watchedSources = {Stands(balls)->GetId()};
  // Triggering sets up the detectors. The reports come from the updates that follow.
  Trigger(volume, activator);

  std::string heard;
  for (int update = 0; update < 3; ++update) {
    Step();
    heard += (update ? "|" : "") + listener->Take();
    // The change happens once, between the first and second update, so the second part of the
    // expected text is the first that can show its effect.
    if (update != 0) continue;
    if (c.between == Between::MoveIn) Node<VolumeBall>(balls[0])->sphere.SetPosition(base);
    if (c.between == Between::DeleteWatched) scene.DeleteEntityById(balls[0]);
    if (c.between == Between::DeleteCarrierAndMoveOut) {
      scene.DeleteEntityById(carriers.back()->GetId());
      // The ball leaves in the same gap in which the carrier dies. A surviving detector has to
      // notice this from its last place, about 70.7 away, since there is no carrier left to ask.
      Node<VolumeBall>(balls[0])->sphere.SetPosition(kFar);
    }
  }
  EXPECT_EQ(heard, c.heard);
  const auto detectors = Detectors(volume);
  ASSERT_EQ(detectors.size(), c.detectorsAfter);
  // The ball that was deleted must also be gone from the detector's own list, not merely pass
  // without a report.
  if (c.between == Between::DeleteWatched) EXPECT_EQ(detectors[0]->watched.size(), c.watched.size() - 1);
}

// The first update reports every watched entity's state, even one that never was inside: a ball at
// the far place gives a leave at once. After that only changes are reported. When a carrier dies
// and the volume doesn't destroy its detectors, the second update is silent, and the third reports
// the leave with carrier 0. With the destroy flag set, no detector remains and no leave is sent.
INSTANTIATE_TEST_SUITE_P(
    Volumes, VolumeReports,
    ::testing::Values(
        VolumeCase{"OneOutsideAtTheStartLeavesOnceThenEntersWhenItComesIn",
                   {kFar},
                   0,
                   false,
                   1,
                   Between::MoveIn,
                   "leave 0 b0|enter 0 b0|",
                   1},
        VolumeCase{
            "OneInsideAtTheStartEntersAtTheFirstUpdate", {{0, 0, 4}}, 0, false, 1, Between::Nothing, "enter 0 b0||", 1},
        VolumeCase{"ADeletedWatchedEntityIsDroppedWithoutAReport",
                   {{0, 0, 0}, kFar},
                   0,
                   false,
                   1,
                   Between::DeleteWatched,
                   "enter 0 b0,leave 0 b1||",
                   1},
        VolumeCase{"ACarrierSourceOfSeveralCarriesOneDetectorOnTheLast",
                   {{3, 0, 0}},
                   2,
                   false,
                   1,
                   Between::Nothing,
                   "enter c1 b0||",
                   1},
        VolumeCase{"WithoutWatchedSourcesTheActivatorsEntitiesAreWatched",
                   {{0, 0, 0}, kFar},
                   0,
                   true,
                   1,
                   Between::Nothing,
                   "enter 0 b0,leave 0 b1||",
                   1},
        VolumeCase{"WithoutAutoDestroyAStrandedDetectorStaysWhereItWasAndReports",
                   {{0, 0, 0}},
                   1,
                   false,
                   0,
                   Between::DeleteCarrierAndMoveOut,
                   "enter c0 b0||leave 0 b0",
                   1},
        VolumeCase{"WithAutoDestroyADetectorGoesWithItsCarrier",
                   {{0, 0, 0}},
                   1,
                   false,
                   1,
                   Between::DeleteCarrierAndMoveOut,
                   "enter c0 b0||",
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VolumeTriggerTest, ADetectorIsADisabledSensorSphereThatAnswersAsAnEntity) {
  VolumeBall* carrier = Ball("c0", qzVector3(10.0f, 2.0f, 3.0f));
  qzVolumeTrigger* volume = Volume(7.5f);
  // On a carried volume the position is an offset from the carrier. With the carrier at (10, 2, 3)
  // and the offset (0, 1, 0), the detector belongs at (10, 3, 3).
  volume->position = qzVector3(0.0f, 1.0f, 0.0f);
  volume->carriers = {Stands({carrier->GetId()})->GetId()};
  // The source answers with no entities, so the detectors have nothing to watch and the test can
  // look at their own properties alone.
  volume->watchedSources = {Stands({})->GetId()};
  Trigger(volume, 0);
  Trigger(volume, 0);
  auto detectors = Detectors(volume);
  ASSERT_EQ(detectors.size(), 2u) << "firing again makes a second set";
  qzEntityDetector* detector = detectors[0];
  ASSERT_NE(detector, nullptr);
  EXPECT_EQ(detector->owner, volume->GetId());
  EXPECT_EQ(detector->carrier, carrier->GetId());
  EXPECT_EQ(detector->geom.GetRadius(), 7.5f);
  // Both bits of the mask must be set. Masking first leaves the test indifferent to the other
  // flags.
  EXPECT_EQ(detector->geom.flags & 0x22u, 0x22u);
  EXPECT_EQ(detector->geom.GetCategoryBits(), 0x10u);
  EXPECT_EQ(detector->geom.GetCollideBits(), 0xFFFFFFFFu);
  // ODE leaves disabled geometries out of its space collision, so the sensor produces no contacts
  // there. The detector has to test its watched entities itself.
  EXPECT_FALSE(detector->geom.IsEnabled());
  EXPECT_EQ(detector->geom.GetWorld(), &session->World().Physics());

  Step();
  qzOrientation place;
  ASSERT_TRUE(SendOrientation(&scene, detector->GetId(), &place, 0));
  EXPECT_EQ(place.position, qzVector3(10.0f, 3.0f, 3.0f));
  qzTargetMessage target;
  // The detector fills in some fields of the record and must leave the rest as the sender set
  // them. The 42 differs from the sphere's radius of 7.5, so a write to this field would show.
  target.radius = 42.0f;
  ASSERT_TRUE(SendTargetMessage(&scene, detector->GetId(), &target, 0));
  EXPECT_EQ(target.geom, &detector->geom);
  EXPECT_EQ(target.position, qzVector3(10.0f, 3.0f, 3.0f));
  EXPECT_EQ(target.health, 1.0f);
  EXPECT_EQ(target.maxHealth, 0.0f);
  EXPECT_EQ(target.radius, 42.0f) << "the other fields are left";
  qzGetGeometry geometry;
  ASSERT_TRUE(SendGetGeometry(&scene, detector->GetId(), &geometry, 0));
  EXPECT_EQ(geometry.geom, &detector->geom);

  qzOrientation volumePlace;
  // A rotation other than the usual starting value is put in, so the check below can tell an
  // untouched field from one that was overwritten.
  volumePlace.rotation = qzQuaternion(0.0f, 1.0f, 0.0f, 0.0f);
  ASSERT_TRUE(volume->HandleMessage(qzTriggerOrientationMessage.id, &volumePlace, sizeof volumePlace, 0));
  EXPECT_EQ(volumePlace.position, qzVector3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(volumePlace.rotation, qzQuaternion(0.0f, 1.0f, 0.0f, 0.0f)) << "the rotation is left";

  // A reset takes the detectors; the volume stays and answers none.
  for (qzEntityDetector* each : detectors) {
    // After this message the detector may be gone, so the pointers gathered earlier are not used
    // again. The checks that follow ask the volume afresh.
    qzGameReset reset;
    each->HandleMessage(qzGameResetMessage.id, &reset, sizeof reset, 0);
  }
  EXPECT_TRUE(Detectors(volume).empty());
  EXPECT_NE(scene.FindEntity(volume->GetId()), nullptr);
  EXPECT_FALSE(volume->CanHandle(qzTriggerEnableMessage.id)) << "nothing switches a volume";
  // The field is set directly because the volume has no handler for the enable message. A disabled
  // volume ignores the trigger, so it still answers with no detectors.
  volume->enabled = 0;
  Trigger(volume, 0);
  EXPECT_TRUE(Detectors(volume).empty()) << "a disabled volume makes no detector";
}

// The last field names what the event should answer with after the report, when it is asked which
// entities it stands for.
struct VolumeEventCase {
  const char* name;
  bool leave;  // a leave event rather than an enter event
  int32_t mode;
  bool enabled;
  bool fires;
  const char* standsFor;  // "entity", "carrier" or "nothing"
};

class VolumeEvents : public ScriptTest, public ::testing::WithParamInterface<VolumeEventCase> {};

TEST_P(VolumeEvents, FireAsThemselvesAndStandForWhatTheirModeNames) {
  const VolumeEventCase& c = GetParam();
  // The two classes have no common pointer type the conditional could deduce, so one side is cast
  // to the base and the other converts to it.
  qzVolumeEvent* event = c.leave ? static_cast<qzVolumeEvent*>(new qzLeaveEvent) : new qzEnterEvent;
  scene.AddEntity(event);
  event->mode = c.mode;
  event->enabled = c.enabled ? 1 : 0;
  Probe* target = AddProbe();
  event->targets = {target->GetId()};
  // The first number is the carrier and the second the entity, so mode 0 must answer 88 and mode 1
  // must answer 77.
  qzVolumeEnter report(77, 88);
  // Each event answers only its own report.
  qzVolumeEnter other(55, 66);
  // The report of the opposite kind goes first. If the event accepted it, there would be a second
  // delivery, or 55 or 66 would turn up in the answer.
  event->HandleMessage((c.leave ? qzVolumeEnterMessage : qzVolumeLeaveMessage).id, &other, sizeof other, 0);
  event->HandleMessage((c.leave ? qzVolumeLeaveMessage : qzVolumeEnterMessage).id, &report, sizeof report, 0);
  // The target sees the event itself as the activator, not the entity that crossed the sphere. A
  // target that wants the entity has to ask the event for it.
  const std::vector<Delivery> fired = {{target->GetId(), event->GetId()}};
  EXPECT_EQ(deliveries, c.fires ? fired : std::vector<Delivery>{});
  const std::map<std::string, std::vector<int32_t>> answers = {{"entity", {88}}, {"carrier", {77}}, {"nothing", {}}};
  EXPECT_EQ(AskEntities(&scene, event->GetId()), answers.at(c.standsFor));
}

// Mode 2 still fires but stands for nothing, so the mode affects the answer and not the firing. A
// disabled event neither fires nor remembers the report.
INSTANTIATE_TEST_SUITE_P(Events, VolumeEvents,
                         ::testing::Values(VolumeEventCase{"EnterModeZero", false, 0, true, true, "entity"},
                                           VolumeEventCase{"EnterModeOne", false, 1, true, true, "carrier"},
                                           VolumeEventCase{"EnterOtherMode", false, 2, true, true, "nothing"},
                                           VolumeEventCase{"EnterDisabled", false, 0, false, false, "nothing"},
                                           VolumeEventCase{"LeaveModeZero", true, 0, true, true, "entity"},
                                           VolumeEventCase{"LeaveModeOne", true, 1, true, true, "carrier"},
                                           VolumeEventCase{"LeaveDisabled", true, 1, false, false, "nothing"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A mission as the editor saves it: the volume relays to its events, which
// fire their own targets.
TEST_F(VolumeTriggerTest, AMissionsVolumeFiresItsEventsTargets) {
  // The enter event has no mode line and takes mode 0, the entity. The leave event has mode 1, the
  // carrier. The volume lists no watched sources either, so the entities must come from whoever
  // triggers it.
  const auto roots = Load(
      "roots v\nnode v qzVolumeTrigger\n radius 5\n enterEvents in\n leaveEvents out\n"
      "node in qzEnterEvent\n targets inDone\nnode out qzLeaveEvent\n mode 1\n targets outDone\n"
      "node inDone qzDummyTrigger\nnode outDone qzDummyTrigger");
  ASSERT_EQ(roots.size(), 1u);
  auto* volume = Node<qzVolumeTrigger>(roots[0]);
  ASSERT_NE(volume, nullptr);
  // This ball is 2 from the centre and within reach, while the next one is far outside. A single
  // update therefore reports one enter and one leave, and both events are exercised at once.
  const int32_t inside = Ball("b0", qzVector3(0.0f, 0.0f, 2.0f))->GetId();
  const int32_t outside = Ball("b1", kFar)->GetId();
  Trigger(volume, Stands({inside, outside})->GetId());
  // The trace is emptied after the trigger, so what it holds next was fired by the update. Both
  // dummies must appear in it, each with its event as the activator.
  g_traced.clear();
  Step();
  const int32_t in = volume->enterEvents[0], out = volume->leaveEvents[0];
  EXPECT_EQ(g_traced, (std::vector<Traced>{{"qzDummyTrigger", Node<qzTrigger>(in)->targets[0], in},
                                           {"qzDummyTrigger", Node<qzTrigger>(out)->targets[0], out}}));
  EXPECT_EQ(AskEntities(&scene, in), std::vector<int32_t>{inside});
  EXPECT_TRUE(AskEntities(&scene, out).empty()) << "mode 1 stands for the carrier, none here";
}

// The shared unit sphere, noting where it is asked to draw.
class NotedSphere : public qzMesh {
 public:
  NotedSphere() : qzMesh(u"Models\\UnitSphere.QZM", u"") {}
  // The call is noted instead of drawn. Only the first matrix is kept, since the preview places
  // its sphere with that one.
  void DrawWithMatrices(const qzMatrix* matrices, int32_t pass, int32_t) override {
    draws.push_back({matrices[0], pass});
  }
  std::vector<std::pair<qzMatrix, int32_t>> draws;
};

class VolumePreview : public VolumeTriggerTest {
 protected:
  void SetUp() override {
    VolumeTriggerTest::SetUp();
    // The shared pointer is global to the program, so the old mesh is kept and put back in
    // TearDown. Otherwise later tests would draw with a sphere that no longer exists.
    previous_ = qzShared.unitSphere;
    qzShared.unitSphere = &sphere;
  }
  void TearDown() override {
    qzShared.unitSphere = previous_;
    VolumeTriggerTest::TearDown();
  }
  void Render(qzVolumeTrigger* volume, int32_t pass) {
    // The record carries the pass both as a number and as a bit, so pass 3 goes along with the
    // mask 8.
    qzTriggerRender render{nullptr, pass, 1 << pass};
    volume->HandleMessage(qzTriggerRenderMessage.id, &render, sizeof render, 0);
  }
  static void ExpectSphere(const std::pair<qzMatrix, int32_t>& draw, float radius, const glm::vec3& centre,
                           int32_t pass) {
    // The scale is applied first and the move second, so the radius doesn't stretch the centre.
    // For radius 4 at (1, 2, 3) the diagonal holds 4, 4, 4, 1 and the last column 1, 2, 3, 1. No
    // rotation is included: the matrix must be free of the carrier's turn.
    const glm::mat4 expected = glm::translate(glm::mat4(1.0f), centre) * glm::scale(glm::mat4(1.0f), glm::vec3(radius));
    const glm::mat4 drawn = Glm(draw.first);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_NEAR(drawn[c][r], expected[c][r], 1e-4f) << c << "," << r;
    EXPECT_EQ(draw.second, pass);
  }

  NotedSphere sphere;

 private:
  qzMesh* previous_ = nullptr;
};

TEST_F(VolumePreview, TheSphereIsDrawnScaledAtTheVolumeOrOnEachCarrierThatAnswers) {
  // Without carriers the sphere is drawn at the volume's own position. The volume was never
  // triggered, so the preview doesn't depend on detectors.
  qzVolumeTrigger* fixed = Volume(4.0f);
  fixed->position = qzVector3(1.0f, 2.0f, 3.0f);
  Render(fixed, 3);
  ASSERT_EQ(sphere.draws.size(), 1u);
  ExpectSphere(sphere.draws[0], 4.0f, glm::vec3(1, 2, 3), 3);

  auto* place = new qzTriggerTarget;
  scene.AddEntity(place);
  place->position = qzVector3(10.0f, 0.0f, 0.0f);
  // A quarter turn about y takes the offset (0, 0, 5) to (5, 0, 0), so the centre should be (15,
  // 0, 0). Ignoring the turn would give (10, 0, 5) instead.
  place->rotation = qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), float(M_PI / 2));
  qzVolumeTrigger* carried = Volume(2.0f);
  carried->position = qzVector3(0.0f, 0.0f, 5.0f);
  // The probe that doesn't answer comes first, so the drawing must carry on past it to reach the
  // target node.
  carried->carriers = {AddProbe()->GetId(), place->GetId()};
  sphere.draws.clear();
  Render(carried, 0);
  ASSERT_EQ(sphere.draws.size(), 1u) << "a carrier that does not answer has no sphere";
  ExpectSphere(sphere.draws[0], 2.0f, Glm(place->position) + Glm(place->rotation) * glm::vec3(0, 0, 5), 0);
}

// The events' records carry no version gates: the oldest and the newest
// files read alike, and a version 35 file saves back to the same bytes.
class VolumeRecords : public ScriptTest, public ::testing::WithParamInterface<int32_t> {};

// The fields hold distinct values where it matters, so reading two of them in the wrong order
// would show. The node w is named from several lists, and in is named both by the volume and by
// the second root, to exercise shared references.
const char* const kVolumeMission =
    "roots v k\nnode v qzVolumeTrigger\n volumeType 3\n position 1 2 3\n radius 4.5\n autoDestroy 0\n"
    " rect 1 2 3 4\n enterEvents in\n leaveEvents out\n watched w w\n carriers w\n"
    "node in qzEnterEvent\n mode 1\n rect 5 0 0 0\n targets w\nnode out qzLeaveEvent\n mode 7\n"
    "node w qzDummyTrigger\nnode k qzEntityKilledEvent\n referToKiller 1\n checkForAll 2\n targets in\n";

TEST_P(VolumeRecords, LoadEveryFieldAndSaveTheSameBytes) {
  const std::string description = "version " + std::to_string(GetParam()) + "\n" + kVolumeMission;
  const std::vector<uint8_t> bytes = Mission(description);
  const auto roots = LoadBytes(bytes);
  ASSERT_EQ(roots.size(), 2u);
  auto* volume = Node<qzVolumeTrigger>(roots[0]);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->volumeType, 3);
  EXPECT_EQ(volume->position, qzVector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(volume->radius, 4.5f);
  EXPECT_EQ(volume->autoDestroy, 0);
  EXPECT_EQ(std::vector<int32_t>(volume->rect, volume->rect + 4), (std::vector<int32_t>{1, 2, 3, 4}));
  // Naming w twice gives two entries with the same id. The duplicates survive loading, and the
  // same bytes can be written back only if they do.
  ASSERT_EQ(volume->watchedSources.size(), 2u);
  EXPECT_EQ(volume->watchedSources[0], volume->watchedSources[1]);
  EXPECT_EQ(volume->carriers, std::vector<int32_t>{volume->watchedSources[0]});
  auto* in = Node<qzEnterEvent>(volume->enterEvents.at(0));
  auto* out = Node<qzLeaveEvent>(volume->leaveEvents.at(0));
  ASSERT_TRUE(in && out);
  EXPECT_EQ(in->mode, 1);
  EXPECT_EQ(in->rect[0], 5);
  // Both lists name w, so they must hold the same id: a node named from several places is created
  // once.
  EXPECT_EQ(in->targets, volume->carriers);
  EXPECT_EQ(out->mode, 7);
  auto* killed = Node<qzEntityKilledEvent>(roots[1]);
  ASSERT_NE(killed, nullptr);
  EXPECT_EQ(killed->referToKiller, 1);
  // The value 2 is kept as read rather than reduced to 1, which the byte comparison at the end
  // also needs.
  EXPECT_EQ(killed->checkForAll, 2);
  // The target belongs to the first root's branch, so references have to resolve across roots.
  EXPECT_EQ(killed->targets, volume->enterEvents);
  // The saved bytes are compared only in the case whose version equals the current content
  // version. The other case checks loading alone.
  if (GetParam() == kScriptContentVersion) EXPECT_EQ(Save(roots), bytes);
}

INSTANTIATE_TEST_SUITE_P(Versions, VolumeRecords, ::testing::Values(0, 35));

// The position and radius here are the values expected after loading, not those in the record.
struct BadVolumeCase {
  const char* name;
  const char* fields;
  qzVector3 position;
  float radius;
};

class BadVolumeRecords : public VolumeTriggerTest, public ::testing::WithParamInterface<BadVolumeCase> {};

// The physics library stops the program on a sphere whose radius is negative
// or not a number, and on a position that is not a number.
TEST_P(BadVolumeRecords, FieldsThePhysicsCannotTakeBecomeTheDefaultsWithOneWarning) {
  // The capture has to exist before the load, because the warning is written while the record is
  // read.
  LogCapture log;
  const auto roots = Load(std::string("roots v\nnode v qzVolumeTrigger\n") + GetParam().fields);
  auto* volume = Node<qzVolumeTrigger>(roots.at(0));
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->position, GetParam().position);
  EXPECT_EQ(volume->radius, GetParam().radius);
  EXPECT_EQ(log.Count("Scripts\\Test.qzScript: a qzVolumeTrigger record holds an unusable placement"), 1) << log.All();
  // The sphere reaches the physics library and tests its pair.
  Trigger(volume, Stands({Ball("b0", qzVector3())->GetId()})->GetId());
  // The update runs the sphere test with the repaired values. Reaching the end of the test is
  // itself the result.
  Step();
}

// Each field falls back by itself. A bad radius becomes 10 and leaves the position (1, 2, 3)
// alone, while a bad position becomes the origin and leaves the radius 2 alone. When both are bad,
// both are replaced, yet the record still gives one warning.
INSTANTIATE_TEST_SUITE_P(
    Records, BadVolumeRecords,
    ::testing::Values(
        BadVolumeCase{"NegativeRadius", " position 1 2 3\n radius -1", {1, 2, 3}, 10.0f},
        BadVolumeCase{"RadiusNotANumber", " radius raw 00 00 c0 7f", {0, 0, 0}, 10.0f},
        BadVolumeCase{"InfiniteRadius", " radius raw 00 00 80 7f", {0, 0, 0}, 10.0f},
        BadVolumeCase{
            "PositionNotANumber", " position raw 00 00 c0 7f 00 00 00 00 00 00 00 00\n radius 2", {0, 0, 0}, 2.0f},
        BadVolumeCase{"BothAtOnce", " position raw 00 00 80 ff 00 00 00 00 00 00 00 00\n radius -3", {0, 0, 0}, 10.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The detector's place on a turned car against GLM's arithmetic, and its
// touch test against ODE's own test of two spheres at those centres.
TEST_F(VolumeTriggerTest, ADetectorOnATurnedCarReportsAnEnterExactlyWhenRawSpheresTouch) {
  std::unique_ptr<qzCarType> type = cartest::MakeTestCarType();
  qzCar* car = qzCar::Create(type.get(), 0);
  ASSERT_NE(car, nullptr);
  const qzQuaternion turned = qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), float(M_PI / 2));
  car->Spawn(qzVector3(10.0f, 0.0f, 0.0f), turned, qzVector3(), 0);
  names[car->GetId()] = "car";
  qzOrientation pose;
  // The reference point is computed from the pose the car reports, not from the spawn values,
  // because that pose is what a detector can ask for. The checks confirm x and z, on which the
  // places below rely.
  ASSERT_TRUE(SendOrientation(&scene, car->GetId(), &pose, 0));
  ASSERT_EQ(pose.position.x, 10.0f);
  ASSERT_EQ(pose.position.z, 0.0f);

  // The radii add up to 4, so the places at 3.99 and 4.01 from the centre lie just on either side
  // of the limit.
  const float radius = 3.0f, ballRadius = 1.0f;
  qzVolumeTrigger* volume = Volume(radius);
  volume->position = qzVector3(0.0f, 0.0f, 5.0f);
  volume->carriers = {Stands({car->GetId()})->GetId()};
  VolumeBall* ball = Ball("b0", kFar, ballRadius);
  volume->watchedSources = {Stands({ball->GetId()})->GetId()};
  Trigger(volume, 0);
  ASSERT_EQ(Detectors(volume).size(), 1u);
  // The id is kept rather than the pointer, and the detector is looked up again at every place.
  const int32_t detector = Detectors(volume)[0]->GetId();

  const glm::vec3 centre = Glm(pose.position) + Glm(pose.rotation) * glm::vec3(0.0f, 0.0f, 5.0f);
  EXPECT_NEAR(centre.x, 15.0f, 1e-4f) << "the car's z axis turned 90 degrees about y points along +x";
  // The two raw spheres belong to no space, so they don't take part in the session's collisions.
  // They are destroyed by hand at the end.
  dGeomID mine = dCreateSphere(nullptr, radius);
  dGeomID theirs = dCreateSphere(nullptr, ballRadius);
  dGeomSetPosition(mine, centre.x, centre.y, centre.z);
  // Ball centres across the sphere's surface, on both sides of the car,
  // and the same places shifted to where a detector turned the wrong way
  // (or not at all) would stand.
  std::vector<glm::vec3> places;
  // The order matters, since reports depend on the previous place. The walk starts outside, enters
  // at -3.9, stays in up to 3.99, leaves at 4.01 and returns at 2.
  for (float d : {-6.0f, -4.2f, -3.9f, -1.0f, 0.0f, 3.5f, 3.99f, 4.01f, 9.0f, 2.0f})
    places.push_back(centre + glm::vec3(d, 0.0f, 0.0f));
  for (const glm::vec2& wrong : {glm::vec2(5, 0), glm::vec2(10, 5), glm::vec2(10, -5), glm::vec2(15, 0)})
    places.push_back(glm::vec3(wrong.x, centre.y, wrong.y));
  // The first place has no predecessor and must always give a report, here a leave.
  bool first = true, wasInside = false;
  int enters = 0;
  for (const glm::vec3& at : places) {
    ball->sphere.SetPosition(qzVector3(at.x, at.y, at.z));
    dGeomSetPosition(theirs, at.x, at.y, at.z);
    dContactGeom contact;
    const bool touch = dCollide(mine, theirs, 1, &contact, sizeof contact) > 0;
    // The detector is updated directly and no full step runs during the walk, so the car stays
    // where the centre was computed.
    Node<qzEntityDetector>(detector)->OnUpdate(nullptr);
    const std::string report = std::string(touch ? "enter" : "leave") + " car b0";
    // A report is expected at the first place and wherever the touch result differs from the one
    // before. At every other place the listener must have heard nothing.
    EXPECT_EQ(listener->Take(), first || touch != wasInside ? report : "") << at.x << " " << at.y << " " << at.z;
    enters += touch && (first || !wasInside) ? 1 : 0;
    first = false;
    wasInside = touch;
  }
  // This guards the test itself: if no place crossed the surface, the comparisons could pass
  // without showing anything. The walk enters at -3.9, again at 2, and once more at (15, 0), which
  // is the true centre after three places outside.
  EXPECT_GE(enters, 2) << "the walk crosses the surface";
  dGeomDestroy(mine);
  dGeomDestroy(theirs);
}

}  // namespace
