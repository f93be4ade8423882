// Props nobody here modelled by hand: a lamp post made with OpenSCAD and the
// assimp package's "Wuson.ply", exported to OBJ by assimp and converted by
// obj_to_qzm, become a world's models, a static object, a prop and a
// decoration model. Boxes, sizes and triangle counts are checked against the
// OBJ files themselves.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/files/read_stream.h"
#include "tests/world/world_fixture.h"
#include "tools/models/obj_mesh.h"
#include "world/environment/deco_object.h"

namespace {

// What the OBJ says: the box in the game's left-handed space (z turned
// round, as obj_to_qzm does) and the triangle count.
struct ObjFacts {
  qzBox box;
  size_t triangles = 0;
};

class WorldPropsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Write("post.scad",
          "cylinder(h = 40, r = 1.5, $fn = 16);\n"
          "translate([-4, -1, 40]) cube([8, 2, 2]);\n");
    Run("mkdir -p Models && openscad -o post.stl post.scad > openscad.log 2>&1");
    Run("assimp export post.stl post.obj > /dev/null");
    Run("assimp export /usr/share/assimp/models/PLY/Wuson.ply wuson.obj > /dev/null");
    Run(std::string(CORVANTIS_OBJ_TO_QZM) + " post.obj Models/Post.QZM Shaders\\\\Prop.QZS 1 1 1 1");
    Run(std::string(CORVANTIS_OBJ_TO_QZM) + " wuson.obj Models/B.QZM Shaders\\\\Prop.QZS 1 1 1 1");
  }

  ObjFacts Facts(const std::string& obj) {
    std::ifstream in(obj);
    std::stringstream text;
    text << in.rdbuf();
    qzObjModel model;
    std::string error;
    EXPECT_TRUE(ReadObj(text.str(), model, error)) << error;
    ObjFacts facts;
    facts.triangles = model.triangles.size();
    if (model.positions.empty()) return facts;
    qzVector3 low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
    for (const qzVector3& p : model.positions) {
      const qzVector3 q(p.x, p.y, -p.z);
      low = qzVector3(std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z));
      high = qzVector3(std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z));
    }
    facts.box.centre = (low + high) * 0.5f;
    facts.box.halfExtents = (high - low) * 0.5f;
    return facts;
  }

  qzMeshFile ReadMesh(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    qzMemoryReadStream stream(u"Prop.QZM", bytes.data(), static_cast<int32_t>(bytes.size()));
    qzMeshFile mesh;
    EXPECT_TRUE(ReadMeshFile(stream, qzMeshReadMode::Static, mesh)) << path;
    return mesh;
  }
};

void ExpectBox(const qzBox& got, const qzBox& want) {
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR((&got.centre.x)[axis], (&want.centre.x)[axis], 1e-3f) << "centre " << axis;
    EXPECT_NEAR((&got.halfExtents.x)[axis], (&want.halfExtents.x)[axis], 1e-3f) << "half extent " << axis;
  }
}

TEST_F(WorldPropsTest, ModelsMadeByOpenScadAndAssimpLoadAsTheirObjDescribesThem) {
  const ObjFacts post = Facts("post.obj");
  const ObjFacts wuson = Facts("wuson.obj");
  ASSERT_GT(post.triangles, 30u);
  ASSERT_GT(wuson.triangles, 1000u);
  EXPECT_NEAR(post.box.halfExtents.z, 21.0f, 1e-3f) << "the post as OpenSCAD made it, z up";

  qzWorldFile w = GroundWorld();
  const int32_t postModel = AddMeshModel(w, ReadMesh("Models/Post.QZM"));
  const int32_t wusonModel = AddMeshModel(w, ReadMesh("Models/B.QZM"));
  const qzVector3 standing(120, 0, -40);
  w.objects = {StaticRecord(u"POST", standing, postModel), StaticRecord(u"WUSON", {0, 0, 0}, wusonModel)};
  w.dynamics = {DynamicRecord(u"PROP_POST", {30, 21, 30})};
  w.dynamics[0].model = postModel;
  // Letter 1 is "Models\B.QZM": Wuson travels the decoration graph.
  w.decoGraph = {{{0, 5, 0}, 10.0f, {1}}, {{50, 5, 0}, 20.0f, {0}}};
  w.decoObjects = {{1, {0, 1, 0}}};
  WriteWorld(w);
  LoadAll();

  struct Case {
    const char* what;
    int32_t model;
    const ObjFacts& facts;
  } cases[] = {{"post", postModel, post}, {"wuson", wusonModel, wuson}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const qzWorldModel& model = Contents().models.at(static_cast<size_t>(c.model));
    ExpectBox(model.box, c.facts.box);
    int32_t indices = 0;
    for (const qzWorldModelPart& part : model.parts) indices += part.indices.count;
    EXPECT_EQ(static_cast<size_t>(indices), 3 * c.facts.triangles);
    const qzVector3& h = c.facts.box.halfExtents;
    EXPECT_NEAR(model.radiusSq, h.x * h.x + h.y * h.y + h.z * h.z, 1e-2f);
    EXPECT_EQ(model.sizeClass, ModelSizeClass(h));
  }

  // The static post's world box is its model box carried to where it stands.
  qzBox placed = post.box;
  placed.centre = placed.centre + standing;
  ExpectBox(Static(0).worldBox, placed);

  // The decoration object loads the same Wuson from "Models\B.QZM".
  qzDecoObject* deco = nullptr;
  for (const auto& e : Contents().entities)
    if (auto* d = dynamic_cast<qzDecoObject*>(e.get())) deco = d;
  ASSERT_NE(deco, nullptr);
  ASSERT_NE(deco->model, nullptr);
  ASSERT_NE(deco->model->Data(), nullptr) << "Models\\B.QZM loaded";
  EXPECT_NE(deco->GetScene(), nullptr);
  std::vector<qzVector3> vertices;
  std::vector<int32_t> triangles;
  deco->model->BuildCollisionMesh(vertices, triangles);
  EXPECT_EQ(triangles.size(), 3 * wuson.triangles);
}

}  // namespace
