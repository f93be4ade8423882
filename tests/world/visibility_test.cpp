// The visibility grid, its ".QZV" file and its test-mode commands: the grid
// rule and the boxes it refuses, files of every version read back into the
// scene's entities, the merge, and files that are short, untagged or lie.
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>

#include "engine/core/command_line.h"
#include "tests/support/byte_record.h"
#include "tests/world/world_fixture.h"

namespace {

// A plain entity of the game scene for the cells to name.
class Thing : public qzEntity {
  QZ_DECLARE_TYPE(Thing)
  QZ_DECLARE_DISPATCH(Thing, qzEntity)
};

class VisibilityTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    previousTestMode_ = qzTestMode;
    for (auto& thing : things) Scene().AddEntity(&thing);
    std::filesystem::create_directories("Maps");
  }
  void TearDown() override {
    for (auto& thing : things) Scene().RemoveEntity(&thing);
    qzTestMode = previousTestMode_;
    qzVisSplitCount = 80;
    qzVisViewDistance = 10000.0f;
    qzVisFieldOfView = 100.0f;
    qzVisOffsetScale = 0.8f;
    WorldTest::TearDown();
  }
  qzVisibility& Vis() { return *World().Visibility(); }
  // The world's box, as the world file gives it to the loader.
  void SetWorldBox(const qzBox& box) { World().worldBox = box; }
  void WriteQzv(const ByteRecord& bytes) { WriteBytesToGame("Maps/Test.QZV", bytes.Bytes()); }

  Thing things[4];
  bool previousTestMode_ = false;
};

// A header in the layout of the given version over the 4 x 3 grid of a box
// of half sizes 40 x 30 with split count 3.
ByteRecord Header(int32_t version, int32_t split = 3, int32_t base = 0, int32_t cells = 12) {
  ByteRecord r;
  r.Raw("QZ2").Int(version);
  if (version >= 1) r.Int(split).Floats({0, 0, 0, 40, 80, 30});
  if (version >= 2) r.Int(base);
  r.Int(cells);
  return r;
}

const qzBox kSmallBox{{0, 0, 0}, {40, 80, 30}};

TEST_F(VisibilityTest, TheGridCutsTheShorterSideIntoTheSplitCountAndTheLongerInProportion) {
  qzVisSplitCount = 80;
  Vis().BuildGrid({{100, 0, -50}, {4000, 500, 2000}});
  EXPECT_EQ(Vis().cellsX, 160);
  EXPECT_EQ(Vis().cellsZ, 80);
  ASSERT_EQ(Vis().cells.size(), 160u * 80u);
  const qzBox& first = Vis().cells[0].box;
  EXPECT_EQ(first.halfExtents, qzVector3(25, 80, 25));
  EXPECT_EQ(first.centre, qzVector3(100 - 4000 + 25, 75, -50 - 2000 + 25));
  // Row-major by x then z.
  const qzBox& cell = Vis().cells[3 * 80 + 7].box;
  EXPECT_EQ(cell.centre, qzVector3(100 - 4000 + 25 + 150, 75, -50 - 2000 + 25 + 350));
  EXPECT_EQ(Vis().CellAt({100 - 4000 + 160, 0, -50 - 2000 + 360}), 3 * 80 + 7);

  // Truncation toward zero: 10 x 1000 / 300 = 33.3 cells along x.
  qzVisSplitCount = 10;
  Vis().BuildGrid({{0, 0, 0}, {1000, 10, 300}});
  EXPECT_EQ(Vis().cellsX, 33);
  EXPECT_EQ(Vis().cellsZ, 10);
  EXPECT_FLOAT_EQ(Vis().cells[0].box.halfExtents.x, 1000.0f / 33.0f);
}

TEST_F(VisibilityTest, ABoxOrSplitCountThatGivesNoSensibleGridLeavesNoCellsAndSaysSo) {
  // Dividing by a zero half size, or allocating nx x nz cells of a flat or
  // unbounded box, would crash or exhaust memory; none of it is built.
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    int32_t split;
    qzVector3 half;
  } cases[] = {
      {"no world loaded", 80, {0, 0, 0}},           {"zero x half size", 80, {0, 10, 100}},
      {"zero z half size", 80, {100, 10, 0}},       {"split count 0", 0, {100, 10, 100}},
      {"negative split count", -3, {100, 10, 100}}, {"very flat box", 80, {1e6f, 10, 1}},
      {"unbounded box", 80, {inf, 10, 100}},        {"not a number", 80, {std::nanf(""), 10, 100}},
  };
  Vis().AddTested(&things[0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qzVisSplitCount = 80;
    Vis().BuildGrid({{0, 0, 0}, {100, 10, 100}});
    ASSERT_FALSE(Vis().cells.empty());
    qzVisSplitCount = c.split;
    LogCapture log;
    Vis().BuildGrid({{0, 0, 0}, c.half});
    EXPECT_TRUE(Vis().cells.empty());
    EXPECT_EQ(Vis().cellsX, 0);
    EXPECT_EQ(Vis().cellsZ, 0);
    EXPECT_TRUE(log.Saw("No visibility grid")) << log.All();
    EXPECT_EQ(Vis().CellAt({0, 0, 0}), -1);
    camera.SetPosition({0, 0, 0});
    camera.Update();
    Vis().CollectVisible(&camera, 1, 31);  // no camera cell: only the tested entities are asked
    EXPECT_TRUE(Vis().own.visible.empty());
  }
  Vis().RemoveTested(&things[0]);
  // The largest grid allowed is 1024 x 1024.
  int32_t nx = 0;
  int32_t nz = 0;
  EXPECT_TRUE(qzVisibilityGridSize(1024, {{0, 0, 0}, {10, 10, 10}}, nx, nz));
  EXPECT_EQ(static_cast<int64_t>(nx) * nz, kMaxVisibilityCells);
  EXPECT_FALSE(qzVisibilityGridSize(1025, {{0, 0, 0}, {10, 10, 10}}, nx, nz));
  EXPECT_FALSE(qzVisibilityGridSize(1024, {{0, 0, 0}, {20, 10, 10}}, nx, nz));
}

TEST_F(VisibilityTest, TheSettingsCommandsJoinTheSessionOnceInTestModeAndSplitCountRefusesUselessGrids) {
  EXPECT_EQ(qzVisSplitCount, 80);
  EXPECT_EQ(qzVisViewDistance, 10000.0f);
  EXPECT_EQ(qzVisFieldOfView, 100.0f);
  EXPECT_EQ(qzVisOffsetScale, 0.8f);
  const char16_t* names[] = {u"SPLITCOUNT", u"VIEWDISTANCE", u"FIELDOFVIEW", u"OFFSETSCALE", u"VISCOMPILE"};

  qzTestMode = false;
  Vis().BuildGrid(kSmallBox);
  for (const char16_t* name : names) EXPECT_EQ(session->Commands().count(name), 0u);

  qzTestMode = true;
  Vis().BuildGrid(kSmallBox);
  std::map<qzWideString, qzConsoleCommand*> first;
  for (const char16_t* name : names) {
    ASSERT_EQ(session->Commands().count(name), 1u) << qzWideToUtf8(name);
    first[name] = session->Commands().at(name);
  }
  const size_t size = session->Commands().size();
  Vis().BuildGrid({{0, 0, 0}, {4000, 500, 2000}});
  EXPECT_EQ(session->Commands().size(), size) << "registered once";
  for (const char16_t* name : names) EXPECT_EQ(session->Commands().at(name), first[name]);

  EXPECT_TRUE(session->TryCommand(u"VIEWDISTANCE", u" 2500.5"));
  EXPECT_TRUE(session->TryCommand(u"FIELDOFVIEW", u"75"));
  EXPECT_TRUE(session->TryCommand(u"OFFSETSCALE", u"0.5"));
  EXPECT_EQ(qzVisViewDistance, 2500.5f);
  EXPECT_EQ(qzVisFieldOfView, 75.0f);
  EXPECT_EQ(qzVisOffsetScale, 0.5f);
  // The next compile builds its cameras from these: what gives no projection
  // is refused with a line, and the setting keeps its value.
  struct FloatCase {
    const char16_t* command;
    const char16_t* argument;
    float* setting;
    float result;
  } floats[] = {
      {u"VIEWDISTANCE", u"nan", &qzVisViewDistance, 2500.5f}, {u"VIEWDISTANCE", u"1e40", &qzVisViewDistance, 2500.5f},
      {u"VIEWDISTANCE", u"0", &qzVisViewDistance, 2500.5f},   {u"VIEWDISTANCE", u"1", &qzVisViewDistance, 2500.5f},
      {u"VIEWDISTANCE", u"1.5", &qzVisViewDistance, 1.5f},    {u"FIELDOFVIEW", u"nan", &qzVisFieldOfView, 75.0f},
      {u"FIELDOFVIEW", u"1e40", &qzVisFieldOfView, 75.0f},    {u"FIELDOFVIEW", u"0", &qzVisFieldOfView, 75.0f},
      {u"FIELDOFVIEW", u"180", &qzVisFieldOfView, 75.0f},     {u"FIELDOFVIEW", u"-90", &qzVisFieldOfView, 75.0f},
      {u"FIELDOFVIEW", u"179.5", &qzVisFieldOfView, 179.5f},  {u"OFFSETSCALE", u"nan", &qzVisOffsetScale, 0.5f},
      {u"OFFSETSCALE", u"-1e40", &qzVisOffsetScale, 0.5f},    {u"OFFSETSCALE", u"0", &qzVisOffsetScale, 0.0f},
  };
  for (const FloatCase& c : floats) {
    SCOPED_TRACE(qzWideToUtf8(c.command) + " " + qzWideToUtf8(c.argument));
    const float before = *c.setting;
    LogCapture log;
    EXPECT_TRUE(session->TryCommand(c.command, c.argument));
    EXPECT_EQ(*c.setting, c.result);
    EXPECT_EQ(log.Saw(qzWideToUtf8(c.command).c_str()), c.result == before) << log.All();
  }

  struct Case {
    const char16_t* argument;
    int32_t result;  // the setting afterwards
    bool refused;
  } cases[] = {
      {u"40", 40, false},          {u"0", 40, true}, {u"-2", 40, true}, {u"", 40, true},
      {u"600", 600, false},  // 1200 x 600 cells
      {u"800", 600, true},   // 1600 x 800 cells: more than 1,048,576
      {u"99999999999", 600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qzWideToUtf8(c.argument));
    LogCapture log;
    EXPECT_TRUE(session->TryCommand(u"SPLITCOUNT", c.argument));
    EXPECT_EQ(qzVisSplitCount, c.result);
    EXPECT_EQ(log.Saw("SPLITCOUNT"), c.refused) << log.All();
  }
  session->TryCommand(u"SPLITCOUNT", u"20");
  Vis().BuildGrid({{0, 0, 0}, {4000, 500, 2000}});
  EXPECT_EQ(Vis().cellsX, 40);
  EXPECT_EQ(Vis().cellsZ, 20);
}

TEST_F(VisibilityTest, AWrittenFileReadsBackIntoTheSameCellsEntitiesAndPathNodes) {
  qzVisSplitCount = 3;
  Vis().BuildGrid(kSmallBox);
  ASSERT_EQ(Vis().cells.size(), 12u);
  Vis().cells[0].entities = {&things[0], &things[1]};
  Vis().cells[5].entities = {&things[2], nullptr};
  Vis().cells[5].pathNodes = {7, 7, 3};
  Vis().SetBaseEntityId(things[0].GetId());
  ASSERT_TRUE(Vis().Write(u"Maps\\Test.QZV", false));
  const std::vector<qzVisibilityCell> written = Vis().cells;

  SetWorldBox(kSmallBox);
  Vis().BuildGrid(kSmallBox);
  LogCapture log;
  ASSERT_TRUE(Vis().Read(u"Maps\\Test.QZV")) << log.All();
  EXPECT_TRUE(log.lines.empty()) << log.All();
  ASSERT_EQ(Vis().cells.size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(Vis().cells[i].entities, written[i].entities) << i;
    EXPECT_EQ(Vis().cells[i].pathNodes, written[i].pathNodes) << i;
    EXPECT_EQ(Vis().cells[i].box.centre, written[i].box.centre) << i;
  }
  EXPECT_EQ(Vis().splitCount, 3);

  // Read into a world whose objects start 2 IDs later, every ID moves with
  // the base: the file names the objects of the new numbering.
  ASSERT_EQ(things[3].GetId(), things[0].GetId() + 3);
  Vis().SetBaseEntityId(things[0].GetId() + 2);
  ASSERT_TRUE(Vis().Read(u"Maps\\Test.QZV"));
  EXPECT_EQ(Vis().cells[0].entities, (std::vector<qzEntity*>{&things[2], &things[3]}));
  EXPECT_EQ(Vis().cells[5].entities, (std::vector<qzEntity*>{nullptr, nullptr}));
}

TEST_F(VisibilityTest, EveryFileVersionIsReadWithItsOwnFields) {
  SetWorldBox(kSmallBox);
  qzVisSplitCount = 3;  // version 0 has no split count of its own
  const int32_t id = things[1].GetId();
  Vis().SetBaseEntityId(5000);
  struct Case {
    int32_t version;
    int32_t storedId;
    qzEntity* found;
    std::vector<int32_t> nodes;
    bool obsolete;
  } cases[] = {
      {0, id, &things[1], {}, true},
      {1, id, &things[1], {}, false},               // no base: IDs as stored
      {2, id - 5000 + 100, &things[1], {}, false},  // stored base 100
      {3, id - 5000 + 100, &things[1], {4, 9}, false},
      {3, 0 - 5000 + 100, nullptr, {}, false},  // 0 after the shift names nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ByteRecord r = Header(c.version, 3, 100);
    for (int cell = 0; cell < 12; ++cell) {
      r.Floats({1, 2, 3, 4, 5, 6});
      if (cell == 4) r.Int(1).Int(c.storedId);
      else r.Int(0);
      if (c.version >= 3) {
        r.Int(cell == 4 ? static_cast<int32_t>(c.nodes.size()) : 0);
        if (cell == 4)
          for (int32_t n : c.nodes) r.Int(n);
      }
    }
    WriteQzv(r);
    LogCapture log;
    ASSERT_TRUE(Vis().Read(u"Maps\\Test.QZV")) << log.All();
    EXPECT_EQ(log.Saw("Maps\\Test.QZV is obsolete"), c.obsolete) << log.All();
    ASSERT_EQ(Vis().cells.size(), 12u);
    EXPECT_EQ(Vis().cells[4].entities, std::vector<qzEntity*>{c.found});
    EXPECT_EQ(Vis().cells[4].pathNodes, c.nodes);
    EXPECT_EQ(Vis().cells[4].box.halfExtents, qzVector3(4, 5, 6));
    EXPECT_EQ(Vis().cellsX, 4);
    EXPECT_EQ(Vis().cellsZ, 3);
  }
}

TEST_F(VisibilityTest, MergingWidensInteriorCellsByTheirNeighboursAndLeavesTheBorderAsItWas) {
  qzVisSplitCount = 3;
  Vis().BuildGrid(kSmallBox);  // 4 x 3: cells (1, 1) and (2, 1) are interior
  auto cell = [this](int i, int j) -> qzVisibilityCell& { return Vis().cells[static_cast<size_t>(i * 3 + j)]; };
  cell(0, 0).entities = {&things[0]};
  cell(1, 1).entities = {&things[0], &things[1]};
  cell(2, 2).entities = {&things[2], &things[0]};
  cell(3, 1).entities = {&things[3]};
  cell(0, 0).pathNodes = {1};
  ASSERT_TRUE(Vis().Write(u"Maps\\Merged.QZV", true));
  EXPECT_EQ(cell(0, 0).entities, std::vector<qzEntity*>{&things[0]}) << "a border cell keeps its own list";
  EXPECT_EQ(cell(3, 1).entities, std::vector<qzEntity*>{&things[3]});
  EXPECT_EQ(cell(1, 1).entities, (std::vector<qzEntity*>{&things[0], &things[1], &things[2]}));
  // Neighbours as they were before the merge: (1, 1)'s own widening does not
  // reach (2, 1) through it.
  EXPECT_EQ(cell(2, 1).entities, (std::vector<qzEntity*>{&things[0], &things[1], &things[2], &things[3]}));
  EXPECT_TRUE(cell(1, 1).pathNodes.empty()) << "path nodes are not merged";

  SetWorldBox(kSmallBox);
  Vis().cells.clear();
  ASSERT_TRUE(Vis().Read(u"Maps\\Merged.QZV"));
  EXPECT_EQ(cell(2, 1).entities.size(), 4u) << "the file holds the merged sets";
}

TEST_F(VisibilityTest, ShortUntaggedOrLyingFilesAreRefusedNamingTheFileAndLeaveTheCellsAlone) {
  // Counts from the file would otherwise size allocations and reads beyond
  // what it holds; a refused file must say so, or the city stays undrawn.
  SetWorldBox(kSmallBox);
  auto cells = [](ByteRecord r, int32_t count, int32_t entityCount = 0, int32_t nodeCount = 0) {
    for (int32_t i = 0; i < count; ++i)
      r.Floats({0, 0, 0, 1, 1, 1}).Int(i == 0 ? entityCount : 0).Int(i == 0 ? nodeCount : 0);
    return r;
  };
  struct Case {
    const char* what;
    ByteRecord bytes;
  } cases[] = {
      {"shorter than a header", ByteRecord().Raw("QZ2").Int(3)},
      {"untagged", ByteRecord().Raw("QZ3").Int(3).Int(3).Int(0)},
      {"unknown version", cells(Header(4), 12)},
      {"negative version", cells(Header(-1), 12)},
      {"cell count beyond the bytes", cells(Header(3, 3, 0, 1000000), 12)},
      {"negative cell count", cells(Header(3, 3, 0, -1), 12)},
      {"cell count against the grid", cells(Header(3, 3, 0, 11), 11)},
      {"split count 0", cells(Header(3, 0, 0, 12), 12)},
      {"split count giving a huge grid", cells(Header(3, 2000000, 0, 12), 12)},
      {"entity count beyond the bytes", cells(Header(3), 12, 0x10000000)},
      {"negative entity count", cells(Header(3), 12, -5)},
      {"node count beyond the bytes", cells(Header(3), 12, 0, 0x7FFFFFFF)},
      {"cut inside the last cell", ByteRecord()},
  };
  {
    // The last case: a whole file cut 6 bytes short.
    const std::vector<uint8_t> whole = cells(Header(3), 12).Bytes();
    cases[std::size(cases) - 1].bytes.Raw(std::string(whole.begin(), whole.end() - 6));
  }
  qzVisSplitCount = 3;
  Vis().BuildGrid(kSmallBox);
  Vis().cells[2].entities = {&things[0]};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteQzv(c.bytes);
    LogCapture log;
    EXPECT_FALSE(Vis().Read(u"Maps\\Test.QZV"));
    EXPECT_EQ(log.Count("Maps\\Test.QZV is not a valid visibility file: "), 1) << log.All();
    ASSERT_EQ(Vis().cells.size(), 12u);
    EXPECT_EQ(Vis().cells[2].entities, std::vector<qzEntity*>{&things[0]});
  }
  // Every cut of a good file is refused the same way.
  const std::vector<uint8_t> good = cells(Header(3), 12).Bytes();
  for (size_t cut = 0; cut + 1 < good.size(); ++cut) {
    WriteBytesToGame("Maps/Test.QZV", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
    LogCapture log;
    EXPECT_FALSE(Vis().Read(u"Maps\\Test.QZV")) << cut;
    EXPECT_EQ(log.Count("is not a valid visibility file"), 1) << cut;
  }
  // No file at all: nothing to say.
  LogCapture log;
  EXPECT_FALSE(Vis().Read(u"Maps\\Missing.QZV"));
  EXPECT_TRUE(log.lines.empty()) << log.All();
}

}  // namespace
