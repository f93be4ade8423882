// The visibility compile on Mesa's OpenGL with real occlusion queries, over a
// street modelled in OpenSCAD (exported by assimp, converted by obj_to_qzm):
// a wall across its middle hides each side's house and far path node from the
// cells of the other side, the same on llvmpipe and softpipe; cells over no
// ground are skipped; a world without its objects (loaded with a visibility
// file) finds only path nodes; "VISCOMPILE" writes files that read back.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/command_line.h"
#include "engine/files/read_stream.h"
#include "tests/support/log_capture.h"
#include "tests/support/other_rasteriser.h"
#include "tests/world/world_fixture.h"
#include "tools/models/qzm_writer.h"

namespace {

const char* kOccluderVertex =
    "float4x4 World; float4x4 View; float4x4 Proj;\n"
    "float4 main(float3 p : POSITION) : POSITION { return mul(mul(mul(float4(p, 1), World), View), Proj); }\n";
const char* kOccluderPixel = "float4 main() : COLOR { return float4(1, 1, 1, 1); }\n";
// Drawn in pass 1 of its first style; the occlusion style fills the depth in
// pass 0 and counts pixels in pass 1 without writing depth again.
const char* kOccluderShader =
    "<Shader><Style Name=\"Plain\"><Technique DetailID=\"0\">"
    "<Pass Index=\"0\"><Fragment VShader=\"Occluder.vsh\" PShader=\"Occluder.psh\" Culling=\"None\"/></Pass>"
    "<Pass Index=\"1\"><Fragment VShader=\"Occluder.vsh\" PShader=\"Occluder.psh\" Culling=\"None\"/></Pass>"
    "</Technique></Style>"
    "<Style Name=\"OcclusionTest\"><Technique DetailID=\"0\">"
    "<Pass Index=\"0\"><Fragment VShader=\"Occluder.vsh\" PShader=\"Occluder.psh\" Culling=\"None\"/></Pass>"
    "<Pass Index=\"1\"><Fragment VShader=\"Occluder.vsh\" PShader=\"Occluder.psh\" Culling=\"None\" "
    "ZWrite=\"0\"/></Pass>"
    "</Technique></Style></Shader>";

// World box 600 x 200 (half sizes), split count 2: 6 x 2 cells of 200 x 200,
// x centres -500, -300, -100, 100, 300, 500. Ground only over |x| <= 350.
constexpr int32_t kCellsX = 6;
constexpr int32_t kCellsZ = 2;

class VisibilityCompileTest : public GLGuiTest {
 protected:
  void SetUp() override {
    GLGuiTest::SetUp();
    previousTestMode_ = qzTestMode;
    qzTestMode = true;
    Write("Shaders/Occluder.vsh", kOccluderVertex);
    Write("Shaders/Occluder.psh", kOccluderPixel);
    Write("Shaders/Occluder.QZS", kOccluderShader);
    const std::vector<uint8_t> unit = WriteMeshFile(BoxMesh({0.5f, 0.5f, 0.5f}, u"Occluder.QZS"));
    Write("Models/UnitBox.QZM", std::string(unit.begin(), unit.end()));
    std::filesystem::create_directories("Maps");
    // OpenSCAD's cubes, centred; the game's y is their second axis.
    Write("wall.scad", "cube([20, 300, 380], center = true);\n");
    Write("house.scad", "cube([40, 40, 40], center = true);\n");
    for (const char* name : {"wall", "house"}) {
      const std::string n = name;
      Run("openscad -o " + n + ".stl " + n + ".scad > openscad.log 2>&1");
      Run("assimp export " + n + ".stl " + n + ".obj > /dev/null");
      Run(std::string(CORVANTIS_OBJ_TO_QZM) + " " + n + ".obj " + n + ".qzm Shaders\\\\Occluder.QZS 1 1 1 1");
    }
    WriteWalledWorld();
    session = std::make_unique<qzGameSession>();
    RunWorldStages(session->World());
    qzVisSplitCount = 2;
  }
  void TearDown() override {
    ReleaseWorld(session->World());
    session.reset();
    qzVisibilityFileExists = -1;
    qzVisSplitCount = 80;
    qzTestMode = previousTestMode_;
    GLGuiTest::TearDown();
  }

  void WriteWalledWorld() {
    qzWorldFile w;
    w.vertices = {{-350, 0, -200}, {-350, 0, 200}, {350, 0, 200}, {350, 0, -200}};
    w.triangles = {{0, 1, 2, -1}, {0, 2, 3, -1}};
    w.worldBox = {{0, 0, 0}, {600, 500, 200}};
    const int32_t wall = AddMeshModel(w, ReadMesh("wall.qzm"));
    const int32_t house = AddMeshModel(w, ReadMesh("house.qzm"));
    w.objects = {{u"WALL", u"", {0, 150, 0}, {}, {}, wall, {0, 0}},
                 {u"HOUSEW", u"", {-300, 20, 0}, {}, {}, house, {0, 0}},
                 {u"HOUSEE", u"", {300, 20, 0}, {}, {}, house, {0, 0}}};
    // Path nodes far out on either side: 1000 to 4000 units from the cells
    // on the ground.
    w.pathGraph = {{{1600, 10, 0}, {}}, {{-1600, 10, 0}, {}}};
    const std::vector<uint8_t> bytes = WriteWorldFile(w);
    Write("Maps/World.QZW", std::string(bytes.begin(), bytes.end()));
  }

  static qzMeshFile ReadMesh(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    qzMemoryReadStream stream(u"Street.QZM", bytes.data(), static_cast<int32_t>(bytes.size()));
    qzMeshFile mesh;
    EXPECT_TRUE(ReadMeshFile(stream, qzMeshReadMode::Static, mesh)) << path;
    return mesh;
  }

  // What the compile found, cell by cell: which of the three objects it
  // lists, then how often it lists each of the two path nodes.
  std::vector<uint32_t> Found() {
    std::vector<uint32_t> found;
    for (const qzVisibilityCell& cell : Vis().cells) {
      for (size_t i = 0; i < 3; ++i)
        found.push_back(static_cast<uint32_t>(std::count(cell.entities.begin(), cell.entities.end(), Object(i))));
      for (int32_t node = 0; node < 2; ++node) found.push_back(static_cast<uint32_t>(NodeCount(cell, node)));
    }
    return found;
  }

  qzVisibility& Vis() { return *session->World().Visibility(); }
  // The world objects in the file's order: wall, west house, east house.
  qzEntity* Object(size_t i) { return session->World().contents.worldObjects.at(i).get(); }
  const qzVisibilityCell& Cell(int32_t i, int32_t j) {
    return Vis().cells.at(static_cast<size_t>(i) * static_cast<size_t>(kCellsZ) + static_cast<size_t>(j));
  }
  static bool Holds(const qzVisibilityCell& cell, qzEntity* entity) {
    return std::count(cell.entities.begin(), cell.entities.end(), entity) == 1;
  }
  static int32_t NodeCount(const qzVisibilityCell& cell, int32_t node) {
    return static_cast<int32_t>(std::count(cell.pathNodes.begin(), cell.pathNodes.end(), node));
  }

  std::unique_ptr<qzGameSession> session;
  bool previousTestMode_ = false;
};

TEST_F(VisibilityCompileTest, AWallHidesTheOtherSideAndCellsOverNoGroundAreSkipped) {
  ASSERT_EQ(Vis().WorldObjects().size(), 3u) << "no visibility file: every world object is an occluder";
  qzEntity* wall = Object(0);
  qzEntity* west = Object(1);
  qzEntity* east = Object(2);

  LogCapture log;
  Vis().Compile();
  ASSERT_EQ(Vis().cellsX, kCellsX);
  ASSERT_EQ(Vis().cellsZ, kCellsZ);
  EXPECT_EQ(log.Count("Ignoring block"), 4) << "the cells beyond |x| = 400 meet no ground";
  EXPECT_EQ(log.Count("Sector "), 8 * 4) << "four directions for each of the eight other cells";
  EXPECT_EQ(log.Count("Occlusion completed after"), 8);
  EXPECT_FALSE(log.Saw("Occlusion test missed!!"));
  EXPECT_EQ(log.Count("Block has"), 16);

  for (int32_t j = 0; j < kCellsZ; ++j) {
    SCOPED_TRACE(j);
    for (int32_t i : {0, kCellsX - 1}) {
      EXPECT_TRUE(Cell(i, j).entities.empty());
      EXPECT_TRUE(Cell(i, j).pathNodes.empty());
    }
    // The outer cells (x -300 and 300) see the wall and their own house
    // once, never the house or the far node behind the wall.
    EXPECT_EQ(Cell(1, j).entities.size(), 2u);
    EXPECT_TRUE(Holds(Cell(1, j), wall));
    EXPECT_TRUE(Holds(Cell(1, j), west));
    EXPECT_EQ(NodeCount(Cell(1, j), 0), 0) << "the east node lies behind the wall";
    EXPECT_EQ(Cell(4, j).entities.size(), 2u);
    EXPECT_TRUE(Holds(Cell(4, j), wall));
    EXPECT_TRUE(Holds(Cell(4, j), east));
    EXPECT_EQ(NodeCount(Cell(4, j), 1), 0) << "the west node lies behind the wall";
    // The wall reaches into the inner cells (x -100 and 100): an object in a
    // cell is listed at once and hides nothing from it, so they see it all.
    for (int32_t i : {2, 3}) {
      EXPECT_EQ(Cell(i, j).entities.size(), 3u);
      for (qzEntity* object : {wall, west, east}) EXPECT_TRUE(Holds(Cell(i, j), object));
      EXPECT_GE(NodeCount(Cell(i, j), 0), 1);
      EXPECT_GE(NodeCount(Cell(i, j), 1), 1);
    }
    // The far node on a cell's own side is in view, from the two cameras that
    // look its way: a node is listed once for each direction that sees it.
    EXPECT_EQ(NodeCount(Cell(1, j), 1), 2);
    EXPECT_EQ(NodeCount(Cell(4, j), 0), 2);
  }
}

TEST_F(VisibilityCompileTest, OtherRasteriserFindsTheSame) {
  Vis().Compile();
  const std::vector<uint32_t> here = Found();
  ASSERT_EQ(here.size(), static_cast<size_t>(kCellsX * kCellsZ * 5));
  if (WriteFramesForTheParent(here)) return;
  const std::vector<uint32_t> there =
      FramesOnTheOtherRasteriser("VisibilityCompileTest.OtherRasteriserFindsTheSame", Path("found.bin"), here.size());
  EXPECT_EQ(there, here) << "cell lists on " << ThisRasteriser() << " and " << OtherRasteriser();
}

TEST_F(VisibilityCompileTest, WithoutWorldObjectsOnlyPathNodesAreFoundAndTheCommandWritesBothFiles) {
  // A world loaded with its visibility file has no world objects to occlude with.
  const qzBox box = Vis().worldBox;
  Vis().ForgetWorld();
  Vis().worldBox = box;
  Vis().Compile();
  ASSERT_EQ(Vis().cells.size(), static_cast<size_t>(kCellsX * kCellsZ));
  int32_t nodes = 0;
  for (const qzVisibilityCell& cell : Vis().cells) {
    EXPECT_TRUE(cell.entities.empty());
    nodes += static_cast<int32_t>(cell.pathNodes.size());
  }
  // With no wall every ground cell sees both nodes from some direction.
  EXPECT_GE(nodes, 8 * 2);
  EXPECT_GE(NodeCount(Cell(1, 0), 0), 1);
  EXPECT_GE(NodeCount(Cell(4, 0), 1), 1);

  ASSERT_TRUE(session->TryCommand(u"VISCOMPILE", u""));
  EXPECT_TRUE(std::filesystem::exists("Maps/WorldUnmerged.QZV"));
  EXPECT_TRUE(std::filesystem::exists("Maps/World.QZV"));
  const std::vector<int32_t> compiled = Cell(2, 1).pathNodes;
  Vis().BuildGrid(box);
  ASSERT_TRUE(Vis().Read(u"Maps\\World.QZV"));
  EXPECT_EQ(Cell(2, 1).pathNodes, compiled);
}

}  // namespace
