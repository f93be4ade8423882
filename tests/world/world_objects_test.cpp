// What world objects become from their names and records, the chain of
// extensions on a dynamic object, and their answers to visibility and
// occlusion requests.
#include "engine/maths/quaternion.h"
#include "tests/support/log_capture.h"
#include "tests/world/world_fixture.h"
#include "vehicles/bonus/bonus.h"
#include "vehicles/drivers/player.h"
#include "world/city/world_light.h"

namespace {

// A turn by an angle that is no multiple of 90 degrees changes both the world box and the matrix,
// so a pose that was dropped or transposed cannot pass by accident.
const qzQuaternion kTurn = qzQuaternion::FromAxisAngle({0, 1, 0}, 0.7f);

// The prefix is matched in either case, but the rest of the name keeps its own: "road_lower" gives
// "lower". "ROAD" without the underscore gives no road, and "ROAD_NOVIS" is a road named "NOVIS"
// that stays visible, because NOVIS hides an object only at the start of its name.
TEST_F(WorldTest, StaticObjectNamesGiveRoadsAndHiddenObjects) {
  struct Case {
    const char16_t* name;
    const char16_t* road;
    bool hidden;
  } cases[] = {{u"ROAD_Main", u"Main", false}, {u"road_lower", u"lower", false}, {u"NOVISWall", u"", true},
               {u"novis", u"", true},          {u"ROAD_NOVIS", u"NOVIS", false}, {u"HOUSE", u"", false},
               {u"ROAD", u"", false}};
  qzWorldFile w = GroundWorld();
  for (const Case& c : cases) w.objects.push_back(StaticRecord(c.name, {10, 20, 30}));
  // Only the first object is turned, so the pose and box checks after the loop all read Static(0).
  w.objects[0].rotation = kTurn;
  WriteWorld(w);
  LoadAll();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Static(i).roadName, cases[i].road);
    EXPECT_EQ(Static(i).hidden != 0, cases[i].hidden);
    EXPECT_EQ(Scene().FindEntity(Static(i).GetId()), &Static(i));
  }
  const qzMatrix pose = PoseMatrix(kTurn, {10, 20, 30});
  qzMatrix transposed;
  pose.Transpose(transposed);
  EXPECT_EQ(Static(0).worldMatrix, transposed) << "ready for the shader variable";
  const qzBox box = Static(0).worldBox;
  EXPECT_NEAR(box.centre.y, 20.0f, 1e-4f);
  // The world box stays aligned to the axes, so turning a model box of half extent 5 widens it: 5
  // * (cos 0.7 + sin 0.7) is about 7.05. The height is untouched by a turn about y.
  EXPECT_NEAR(box.halfExtents.x, 5.0f * (std::fabs(std::cos(0.7f)) + std::fabs(std::sin(0.7f))), 1e-4f);
  EXPECT_EQ(World().Visibility()->BaseEntityId(), Static(0).GetId());
}

// Each record is loaded in table order, so Dynamic(i) belongs to cases[i]. The name picks the hit
// sound slot and the hidden flag, while the kind decides whether there is a box at all. The two
// wooden objects share slot 0, although their names and kinds differ.
TEST_F(WorldTest, DynamicObjectsTakeTheirBoxBitsAndHitSoundFromTheRecord) {
  struct Case {
    const char16_t* name;
    int32_t kind, behaviour;
    int slot;  // -1: no hit sound
    uint32_t category, collide;
    bool keepStill, hidden;
  } cases[] = {
      {u"PION_7", 2, 3, 7, 0, 8, true, false},
      {u"pion_cone", 0, 3, -1, 0, 0, false, false},  // no box at all: nothing after the kind is read
      {u"DYNAMIC_BARREL_WOOD_2", 1, 2, 0, 12, 0xFFFFFFFF, true, false},
      {u"PAAL_WOOD", 3, 1, 0, 12, 0xFFFFFFFF, false, false},
      {u"DYNAMIC_PHONECELL", 1, 1, 1, 12, 0xFFFFFFFF, false, false},
      {u"Dynamic_ParkMtra", 1, 1, 3, 12, 0xFFFFFFFF, false, false},
      {u"BARRICADE", 5, 2, 4, 0, 8, false, false},
      {u"TRAFFICLITE", 1, 2, 5, 12, 0xFFFFFFFF, true, false},
      {u"DYNAMIC_LEAF", 2, 3, 6, 0, 8, true, false},
      {u"NOVIS_BENCH", 1, 1, 2, 12, 0xFFFFFFFF, false, true},
  };
  qzWorldFile w = GroundWorld();
  for (const Case& c : cases) w.dynamics.push_back(DynamicRecord(c.name, {0, 5, 0}, c.kind, c.behaviour));
  WriteWorld(w);
  LoadAll();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(qzWideToUtf8(c.name));
    qzDynamicObject& o = Dynamic(i);
    qzWideString upper = c.name;
    qzWideUpper(upper);
    EXPECT_EQ(o.roadName, upper) << "the whole name, upper-cased";
    // The pion_cone record asks for behaviour 3 but has kind 0, so its behaviour must stay 0.
    EXPECT_EQ(o.behaviour, c.kind == 0 ? 0 : c.behaviour);
    EXPECT_EQ(o.keepStill != 0, c.keepStill);
    EXPECT_EQ(o.hidden != 0, c.hidden);
    // A slot of -1 must leave the loop here: cast to size_t below, it would index far outside the
    // hit sound sets.
    if (c.slot < 0) {
      EXPECT_EQ(o.extensions, nullptr);
      EXPECT_EQ(o.box.GetWorld(), nullptr) << "a geom in no space";
      continue;
    }
    // The chain holds the shared set itself, not a copy. Two objects with the same slot therefore
    // share one extension, including its next link.
    EXPECT_EQ(o.extensions, qzHitSoundSets[static_cast<size_t>(c.slot)].get());
    EXPECT_EQ(o.box.GetCategoryBits(), c.category);
    EXPECT_EQ(o.box.GetCollideBits(), c.collide);
    EXPECT_EQ(o.box.GetHalfExtents(), qzVector3(5.05f, 5.05f, 5.05f));
    EXPECT_EQ(o.box.owner, &o);
  }
}

// A letter without a bonus of its own, or no letter at all, falls back to the random bonus, and
// only then is the dynamic object hidden.
TEST_F(WorldTest, BonusObjectsCarryTheirPickUp) {
  struct Case {
    const char16_t* name;
    int32_t typeId;
    bool hidden;
  } cases[] = {{u"BONUS_A", qzRespectBonus::kType.id, false}, {u"BONUS_B", qzRepairBonus::kType.id, false},
               {u"bonus_c", qzCashBonus::kType.id, false},    {u"BONUS_Z", qzRandomBonus::kType.id, true},
               {u"BONUS", qzRandomBonus::kType.id, true},     {u"BONUS_", qzRandomBonus::kType.id, true}};
  qzWorldFile w = GroundWorld();
  for (const Case& c : cases) w.dynamics.push_back(DynamicRecord(c.name, {0, 5, 0}, 0));
  WriteWorld(w);
  LoadAll();
  // The world must hold one entity per record and nothing else, since the loop pairs entity i with
  // Dynamic(i) by index.
  ASSERT_EQ(Contents().entities.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(qzWideToUtf8(cases[i].name));
    auto* bonus = dynamic_cast<qzBonus*>(Contents().entities[i].get());
    ASSERT_NE(bonus, nullptr);
    EXPECT_EQ(bonus->GetTypeId(), cases[i].typeId);
    EXPECT_EQ(bonus->model, &Dynamic(i));
    EXPECT_NE(bonus->GetScene(), nullptr);
    EXPECT_EQ(Dynamic(i).hidden != 0, cases[i].hidden);
  }
}

// Stands in for both sorts of extension: with canFollow 0 it must end the chain like a hit sound,
// with 1 others may come after it.
struct TestExtension : qzObjectExtension {
  explicit TestExtension(bool follows) { canFollow = follows ? 1 : 0; }
};

// Lists the chain from its head by following next until null, so the order of the links can be
// compared and not just their number.
std::vector<qzObjectExtension*> Chain(const qzDynamicObject& o) {
  std::vector<qzObjectExtension*> chain;
  for (qzObjectExtension* x = o.extensions; x; x = x->next) chain.push_back(x);
  return chain;
}

// An extension added behind a last one is slipped in before it: lamp, hit, lamp2 ends as lamp,
// lamp2, hit. A second one that must be last has no place, so it is refused with a log message and
// the chain stays as it was.
TEST(ExtensionChain, TheOneThatMustStayLastStaysLast) {
  TestExtension hit(false), hit2(false), lamp(true), lamp2(true);
  struct Case {
    const char* what;
    std::vector<qzObjectExtension*> added;
    std::vector<qzObjectExtension*> chain;
    bool refused;
  } cases[] = {
      {"one", {&lamp}, {&lamp}, false},
      {"hit sound then lamp", {&hit, &lamp}, {&lamp, &hit}, false},
      {"lamp then hit sound", {&lamp, &hit}, {&lamp, &hit}, false},
      {"two lamps and a hit sound between", {&lamp, &hit, &lamp2}, {&lamp, &lamp2, &hit}, false},
      {"two hit sounds", {&hit, &hit2}, {&hit}, true},
      {"a lamp, then two hit sounds", {&lamp, &hit, &hit2}, {&lamp, &hit}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The links live in the extensions themselves, which all cases reuse. Without this reset,
    // links from an earlier case would show up in the next chain.
    for (TestExtension* x : {&hit, &hit2, &lamp, &lamp2}) x->next = nullptr;
    qzDynamicObject object;
    LogCapture log;
    for (qzObjectExtension* x : c.added) object.AddExtension(x);
    EXPECT_EQ(Chain(object), c.chain);
    EXPECT_EQ(log.Saw("Extension loop not possible!!"), c.refused) << log.All();
  }
}

TEST_F(WorldTest, VisibleObjectsPutTheirPartsInTheRenderListAndAreNotSentRender) {
  qzWorldFile w = GroundWorld();
  // The camera stands at the origin looking down -z.
  w.objects = {StaticRecord(u"HOUSE", {0, 0, -100}), StaticRecord(u"NOVISHOUSE", {0, 0, -100}),
               StaticRecord(u"BEHIND", {0, 0, 300})};
  w.dynamics = {DynamicRecord(u"PROP", {0, 0, -100}), DynamicRecord(u"WATER", {0, 0, -100}, 1, 4),
                DynamicRecord(u"STILL", {0, 0, -100}, 0), DynamicRecord(u"LAMP_NEAR", {260, 0, -20}, 1, 1)};
  WriteWorld(w);
  LoadAll();
  ASSERT_EQ(qzDefaultRenderList.size(), 1u);
  // Every request starts from a fresh record, so an answer can't be left over from the object
  // asked before. The pair is (answered, visible).
  auto ask = [&](qzEntity& e, int32_t flag = 0) {
    qzVisTest t;
    t.camera = &camera;
    t.flag = flag;
    e.HandleMessage(qzVisTestMessage.id, &t, sizeof t, 0);
    return std::make_pair(t.answered, t.visible);
  };
  const size_t parts = w.models[0].parts.size();
  const auto answer = ask(Static(0));
  EXPECT_EQ(answer.first, 1);
  EXPECT_EQ(answer.second, 0) << "drawn through the render list, not sent qzRender";
  EXPECT_EQ(qzDefaultRenderList[0].parts.size(), parts);
  EXPECT_EQ(qzDefaultRenderList[0].parts[0].object, &Static(0));
  EXPECT_EQ(ask(Static(1)).first, 0) << "hidden";
  EXPECT_EQ(ask(Static(2)).first, 0) << "behind the camera";
  Static(0).displaced = 1;
  EXPECT_EQ(ask(Static(0)).first, 0) << "displaced";
  // Clearing empties the parts of each entry but keeps the entries, so index 0 is still valid on
  // the next line.
  qzWorldRender::ClearRenderList();
  EXPECT_TRUE(qzDefaultRenderList[0].parts.empty());

  EXPECT_EQ(ask(Dynamic(0)).first, 1);
  EXPECT_EQ(ask(Dynamic(1)).first, 1);
  EXPECT_EQ(ask(Dynamic(1), 1).first, 0) << "water declines a flagged request";
  EXPECT_EQ(ask(Dynamic(0), 1).first, 1);
  Dynamic(2).hidden = 1;
  EXPECT_EQ(ask(Dynamic(2)).first, 0) << "behaviour 0 answers as a static object";

  // Hidden on foot: not drawn while the viewed player has no car.
  qzPlayer player;
  qzGame game;
  game.viewedPlayer = &player;
  g_gameSession->currentGame = &game;
  Dynamic(0).hiddenOnFoot = 1;
  EXPECT_EQ(ask(Dynamic(0)).first, 0);
  player.carId = 1234;
  EXPECT_EQ(ask(Dynamic(0)).first, 1);

  // A light pool widens the box 225 units sideways: the lamp is just out of
  // view, its pool is not.
  EXPECT_EQ(ask(Dynamic(3)).first, 0);
  // Nothing but the decal flag changes between the two requests, so the new answer can come only
  // from the widened box.
  Dynamic(3).lightDecal = 1;
  EXPECT_EQ(ask(Dynamic(3)).first, 1);
}

struct CountingExtension : qzObjectExtension {
  void Draw() override { ++draws; }
  int draws = 0;
};

TEST_F(WorldTest, ExtensionsDrawForTheGameCameraOnly) {
  qzWorldFile w = GroundWorld();
  w.dynamics = {DynamicRecord(u"PROP", {0, 0, -100})};
  WriteWorld(w);
  LoadAll();
  CountingExtension lamp;
  Dynamic(0).AddExtension(&lamp);
  // The copy has the same view, so both requests are answered. Only its address differs, which
  // shows that the game camera is recognised by identity and not by what it sees.
  qzCamera other = camera;
  for (qzCamera* view : {&camera, &other}) {
    qzVisTest t;
    t.camera = view;
    Dynamic(0).HandleMessage(qzVisTestMessage.id, &t, sizeof t, 0);
    EXPECT_EQ(t.answered, 1);
  }
  EXPECT_EQ(lamp.draws, 1);
  // The lamp is a local and ends with this body, while the world lives on until the fixture is
  // torn down, so the object must let go of it first.
  Dynamic(0).extensions = nullptr;
}

TEST_F(WorldTest, OcclusionAnswersGiveTheModelBoxAndPose) {
  qzWorldFile w = GroundWorld();
  qzWorldObjectRecord hiddenWall = StaticRecord(u"NOVISWALL", {1, 2, 3});
  hiddenWall.rotation = kTurn;
  w.objects = {hiddenWall};
  w.dynamics = {DynamicRecord(u"STILL", {4, 5, 6}, 0), DynamicRecord(u"PROP", {4, 5, 6}),
                DynamicRecord(u"NOVISPROP", {4, 5, 6})};
  WriteWorld(w);
  LoadAll();
  auto ask = [](qzEntity& e) {
    qzOcclusionData d;
    // No real answer is negative here, so a factor still at -1 shows that the object did not touch
    // the record.
    d.distanceFactor = -1.0f;
    e.HandleMessage(qzOcclusionDataMessage.id, &d, sizeof d, 0);
    return d;
  };
  const qzOcclusionData wall = ask(Static(0));
  EXPECT_EQ(wall.distanceFactor, 1.0f) << "a hidden static object still answers";
  // The box is in model space: despite the turn it keeps its half extents of 5, and the matrix
  // carries the pose separately.
  EXPECT_EQ(wall.box.halfExtents, qzVector3(5, 5, 5));
  EXPECT_EQ(wall.matrix, PoseMatrix(kTurn, {1, 2, 3})) << "not transposed";
  EXPECT_EQ(ask(Dynamic(0)).distanceFactor, 1.0f);
  // Objects at the same place and with the same model differ by behaviour: the still one answers
  // 1.0 like a static object, the ordinary prop 0.3.
  EXPECT_EQ(ask(Dynamic(1)).distanceFactor, 0.3f);
  EXPECT_EQ(ask(Dynamic(2)).distanceFactor, -1.0f) << "a hidden dynamic object leaves the record as sent";
}

TEST_F(WorldTest, OcclusionCannotBeDrawnFromTheStreamingPools) {
  qzWorldFile w = GroundWorld();
  const std::vector<qzWorldPoolVertex> tri = {{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}}};
  const int32_t model = AddStreamingModel(w, tri, {0, 1, 2}, 0, 1);
  // Both objects use the same streaming model, so the hidden flag is all that separates their
  // answers.
  w.objects = {StaticRecord(u"STREET", {0, 0, 0}, model), StaticRecord(u"NOVISSTREET", {0, 0, 0}, model)};
  WriteWorld(w);
  LoadAll();
  qzOcclusionRender request;
  request.camera = &camera;
  request.passBit = 1;
  LogCapture log;
  // The hidden object has to be asked first: the log keeps what it has seen, so the visible
  // object's error would spoil the check for silence.
  Static(1).HandleMessage(qzOcclusionRenderMessage.id, &request, sizeof request, 0);
  EXPECT_FALSE(log.Saw("ERROR IN RENDERING OCCLUSION")) << "a hidden object draws nothing";
  Static(0).HandleMessage(qzOcclusionRenderMessage.id, &request, sizeof request, 0);
  EXPECT_TRUE(log.Saw("ERROR IN RENDERING OCCLUSION FROM STREAMING BUFFER"));
}

}  // namespace
