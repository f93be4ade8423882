// The nine loading stages: the progress each call reports (so the loading
// screen's bar moves as designed), what a rejected header leaves for the
// later stages, graphs and decoration objects, and the visibility set the
// last stage fills.
#include <cmath>

#include "tests/support/log_capture.h"
#include "tests/world/world_fixture.h"
#include "tools/models/qzm_writer.h"
#include "world/environment/deco_object.h"

namespace {

// One row of the table: build changes the ground world before it is written, and expected holds
// one value for each call the stage takes.
struct ProgressCase {
  const char* what;
  int stage;
  std::function<void(qzWorldFile&)> build;
  std::vector<float> expected;
};

qzMeshFileMaterial Material(const qzWideString& shader) { return {shader, {}}; }

TEST_F(WorldTest, StagesReportTheirProgressCallByCall) {
  // Materials are counted in steps of ten, models and objects in steps of a thousand. The value
  // reported is one past the step, over the total, times 0.9: 11 / 25 x 0.9 = 0.396. When the
  // total equals one step this goes past 0.9, as 11 / 10 x 0.9 = 0.99.
  const ProgressCase cases[] = {
      {"header", 0, [](qzWorldFile&) {}, {1.0f}},
      {"collision", 1, [](qzWorldFile&) {}, {0.1f, 0.3f, 0.5f, 0.9f, 1.0f}},
      {"graphs", 2, [](qzWorldFile&) {}, {0.4f, 0.5f, 0.7f, 1.0f}},
      {"three buffer sets",
       3,
       [](qzWorldFile& w) {
         // After the first 0.2 the sets share a span of 0.7: 0.2, 0.4333 and 0.6667 for none, one
         // and two of three done, and then 1 in place of 0.9.
         w.bufferSets.resize(3);
         w.models.clear();
       },
       {0.2f, 0.2f, 0.2f + 0.7f / 3.0f, 0.2f + 1.4f / 3.0f, 1.0f}},
      {"25 materials",
       4,
       [](qzWorldFile& w) { w.materials.assign(25, Material(u"Box.QZS")); },
       {0.0f, 11.0f / 25.0f * 0.9f, 21.0f / 25.0f * 0.9f, 1.0f}},
      {"exactly 10 materials: the next call only finishes",
       4,
       [](qzWorldFile& w) { w.materials.assign(10, Material(u"Box.QZS")); },
       {0.0f, 0.99f, 1.0f}},
      {"no materials", 4, [](qzWorldFile& w) { w.materials.clear(); }, {0.0f, 1.0f}},
      {"1000 models", 5, [](qzWorldFile& w) { w.models.assign(1000, w.models[0]); }, {0.0f, 0.9009f, 1.0f}},
      {"2500 world objects",
       6,
       [](qzWorldFile& w) {
         w.objects.assign(2500, StaticRecord(u"HOUSE", {0, 0, 0}));
       },
       {0.0f, 1001.0f / 2500.0f * 0.9f, 2001.0f / 2500.0f * 0.9f, 1.0f}},
      {"exactly 1000 dynamic objects",
       7,
       [](qzWorldFile& w) {
         // Here the value is two past the step, 1002 / 1000 x 0.9 = 0.9018, where the world
         // objects above are one past.
         w.dynamics.assign(1000, DynamicRecord(u"PROP", {0, 0, 0}, 0));
       },
       {0.0f, 1002.0f / 1000.0f * 0.9f, 1.0f}},
      {"markers", 8, [](qzWorldFile&) {}, {1.0f}},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.what);
    NewWorld();
    qzWorldFile w = GroundWorld();
    c.build(w);
    WriteWorld(w);
    // The stages share one open stream and read on from where the last one stopped, so the earlier
    // ones must run to their end first.
    for (int stage = 0; stage < c.stage; ++stage) RunStage(stage);
    const std::vector<float> progress = RunStage(c.stage);
    ASSERT_EQ(progress.size(), c.expected.size());
    for (size_t i = 0; i < progress.size(); ++i) EXPECT_NEAR(progress[i], c.expected[i], 1e-5f) << "call " << i;
    EXPECT_EQ(Contents().stream != nullptr, c.stage < 8) << "the stream is open until the last stage ends";
  }
}

// A refused file must not stop the loading screen: each stage still reports 1 in a single call and
// leaves its part of the world empty. The null stream is what the later stages find.
TEST_F(WorldTest, RejectedHeadersLeaveNothingForTheLaterStages) {
  struct Case {
    const char* what;
    // The byte strings below are made with an explicit length, since they contain zeros at which a
    // plain literal would end. The two 15-byte ones are long enough for a header and differ in one
    // thing each: the magic or the format number at byte 7.
    std::string bytes;
    const char* message;
    const char* reason;
  } cases[] = {
      {"missing", "", "is not a valid world", ": the file is missing"},
      {"nine bytes", std::string("QZ2\0\0\0\4\0\0", 9), "is not a valid world", "fewer than a header"},
      {"wrong magic", std::string("QZ3\0\0\0\0\4\0\0\0\0\0\0\0", 15), "is not a valid world",
       "does not start with \"QZ2\""},
      {"another format", std::string("QZ2\0\0\0\0\3\0\0\0\0\0\0\0", 15), "is not a world",
       "the format number is 3, a world's is 4 (at byte 7)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewWorld();
    // No bytes stands for no file at all, so a world file left from before has to go.
    if (c.bytes.empty()) std::remove("Maps/World.QZW");
    else Write("Maps/World.QZW", c.bytes);
    LogCapture log;
    EXPECT_EQ(RunStage(0), std::vector<float>{1.0f});
    EXPECT_TRUE(log.Saw(std::string("Maps\\World.QZW ") + c.message)) << log.All();
    EXPECT_TRUE(log.Saw(c.reason)) << log.All();
    EXPECT_EQ(Contents().stream, nullptr);
    ASSERT_NE(World().worldGeometry, nullptr) << "the first stage still makes the world geometry";
    EXPECT_EQ(qzHitSoundSets.size(), 8u);
    for (int stage = 1; stage < 9; ++stage) EXPECT_EQ(RunStage(stage), std::vector<float>{1.0f}) << stage;
    EXPECT_TRUE(World().worldGeometry->Vertices().empty());
    EXPECT_TRUE(Contents().materials.empty());
    // -1 means the question was not put yet; 0 and 1 are the answers for an absent and a present
    // file.
    EXPECT_EQ(qzVisibilityFileExists, -1) << "the marker stage read nothing and asked nothing";
  }
}

// In the file a link is the index of a node; after loading it is a pointer to that node in the
// same graph. The node storage therefore must not move once the links are made.
TEST_F(WorldTest, GraphsLinkTheirNodesAndAnEmptyRoadGraphHasOneNode) {
  qzWorldFile w = GroundWorld();
  w.roadGraph1 = {{11, {0, 0, 0}, 2.5f, {1}, 7}, {12, {100, 0, 0}, 1.0f, {0}, 8}};
  w.roadGraph2 = {{11, {0, 0, 0}, 2.5f, {}, 7}, {12, {100, 0, 0}, 1.0f, {0}, 8}};
  w.pathGraph = {{{1, 0, 1}, {1, 2}}, {{2, 0, 2}, {}}, {{3, 0, 3}, {0}}};
  w.decoGraph = {{{5, 0, 5}, 12.0f, {}}};
  WriteWorld(w);
  LoadAll();
  ASSERT_EQ(g_roadGraph1.nodes.size(), 2u);
  EXPECT_EQ(g_roadGraph1.nodes[0].links, std::vector<qzRoadNode*>{&g_roadGraph1.nodes[1]});
  EXPECT_EQ(g_roadGraph1.nodes[0].nodeFloat, 2.5f);
  EXPECT_EQ(g_roadGraph1.nodes[1].value, 8);
  EXPECT_TRUE(g_roadGraph2.nodes[0].links.empty());
  // Both road graphs carry the ids 11 and 12, yet the list holds each of them once.
  EXPECT_EQ(g_roadNodeIds, (std::vector<int32_t>{11, 12}));
  ASSERT_EQ(g_pathGraph.nodes.size(), 3u);
  EXPECT_EQ(g_pathGraph.nodes[0].links[1], &g_pathGraph.nodes[2]);
  ASSERT_EQ(g_decoPathGraph->nodes.size(), 1u);
  EXPECT_EQ(g_decoPathGraph->nodes[0].nodeFloat, 12.0f);

  // The graphs are globals, so the second load also shows that the nodes and ids of the first are
  // replaced and not added to.
  NewWorld();
  WriteWorld(GroundWorld());
  LoadAll();
  for (qzRoadGraph* graph : {&g_roadGraph1, &g_roadGraph2}) {
    ASSERT_EQ(graph->nodes.size(), 1u) << "a road graph without nodes holds one default node";
    EXPECT_EQ(graph->nodes[0].position, qzVector3(0, 0, 0));
    EXPECT_TRUE(graph->nodes[0].links.empty());
    EXPECT_EQ(graph->nodes[0].nodeFloat, 1.0f);
  }
  EXPECT_TRUE(g_roadNodeIds.empty());
}

// The first value is the start node and the second the first target. A refused object is still
// made, with its model and path, and merely stays out of the scene.
TEST_F(WorldTest, DecorationObjectsJoinTheSceneOnlyWithAStartAndTargetInTheGraph) {
  WriteBytesToGame("Models/C.QZM", WriteMeshFile(BoxMesh({1, 2, 3})));
  struct Case {
    std::vector<int32_t> values;
    bool placed;
  } cases[] = {
      {{0, 1, 2}, true},      {{5, 6}, false},  // fewer than three values
      {{0, 1, 10001}, false},                   // a value above 10000
      {{0, -1, 2}, false},                      // a value below 0
      {{3, 1, 2}, false},                       // the start is not a node of the graph
      {{0, 9, 2}, false},                       // nor is the first target
  };
  qzWorldFile w = GroundWorld();
  // Three nodes, so 0 to 2 are valid. Start 3 and target 9 pass the range of 0 to 10000 and fail
  // only because the graph has no such node.
  w.decoGraph = {{{0, 0, 0}, 1.0f, {1}}, {{10, 0, 0}, 1.0f, {0}}, {{20, 0, 0}, 1.0f, {}}};
  for (const Case& c : cases) w.decoObjects.push_back({2, c.values});
  WriteWorld(w);
  LoadAll();
  // As many entities as records: none is dropped for bad values, and index i below still means
  // case i.
  ASSERT_EQ(Contents().entities.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto* deco = dynamic_cast<qzDecoObject*>(Contents().entities[i].get());
    ASSERT_NE(deco, nullptr);
    EXPECT_EQ(deco->GetScene() != nullptr, cases[i].placed) << i;
    EXPECT_EQ(deco->path, cases[i].values);
    ASSERT_NE(deco->model->Data(), nullptr);
    ASSERT_EQ(deco->model->Nodes().size(), 1u) << "model letter 2 loads C";
    EXPECT_EQ(deco->model->Parent(), &World()) << "its shaders read the world scene's variables";
  }
  EXPECT_EQ(MeshBounds(dynamic_cast<qzDecoObject*>(Contents().entities[0].get())->model->Nodes()).halfExtents,
            qzVector3(1, 2, 3));
}

// The first load finds no file and keeps the answer 0. The second has a file in place but must go
// by the kept answer, which shows in the hooker being in the visibility set again.
TEST_F(WorldTest, TheFirstAnswerOnTheVisibilityFileIsKeptForTheRun) {
  UsePedestrianTypes({u"HOOKER"});
  qzWorldFile w = GroundWorld();
  w.objects = {StaticRecord(u"HOUSE", {0, 0, 0})};
  w.markers = {{u"HOOKER", {0, 0, 0}, {1, 0, 0}}};
  WriteWorld(w);
  LoadAll();
  EXPECT_EQ(qzVisibilityFileExists, 0);
  ASSERT_EQ(World().Visibility()->WorldObjects().size(), 2u) << "the object and, without a file, the hooker";
  for (const auto& e : Scene().Entities())
    if (dynamic_cast<qzHookerPed*>(e.second)) leftovers.push_back(e.second);

  // A second load in the same run does not look again.
  NewWorld(true);
  // Written only after the first load has asked; were the question asked again, the answer would
  // now be 1.
  Write("Maps/World.QZV", "QZ2");
  LoadAll();
  EXPECT_EQ(qzVisibilityFileExists, 0);
  EXPECT_EQ(World().Visibility()->WorldObjects().size(), 2u);
  for (const auto& e : Scene().Entities())
    if (dynamic_cast<qzHookerPed*>(e.second)) leftovers.push_back(e.second);
}

// The file is present, so the answer is 1 even though its contents are refused. The set must then
// be filled from the world itself, static objects first and dynamic ones after them.
TEST_F(WorldTest, AVisibilityFileThatIsNotAcceptedStillLeavesTheCityTested) {
  // Reading a refused file silently would leave no object to ask, and the city undrawn.
  Write("Maps/World.QZV", "not a visibility file");
  qzWorldFile w = GroundWorld();
  w.objects = {StaticRecord(u"HOUSE", {0, 0, 0}), StaticRecord(u"SHED", {50, 0, 0})};
  w.dynamics = {DynamicRecord(u"PROP", {10, 0, 0}, 0)};
  WriteWorld(w);
  LoadAll();
  EXPECT_EQ(qzVisibilityFileExists, 1);
  const std::vector<qzEntity*> expected = {&Static(0), &Static(1), &Dynamic(0)};
  EXPECT_EQ(World().Visibility()->WorldObjects(), expected);
  EXPECT_EQ(World().Visibility()->worldBox.halfExtents, qzVector3(2000, 500, 2000));
  // The base id is that of the first static object, the first entry of the set.
  EXPECT_EQ(World().Visibility()->BaseEntityId(), Static(0).GetId());
}

}  // namespace
