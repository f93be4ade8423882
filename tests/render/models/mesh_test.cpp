// Static and skinned meshes on the recording device: loading messages and
// the caches, texture variants, pass masks per instance, what a draw binds,
// collision meshes, the processor-skinning shaders and streaming buffers,
// and the skeleton's palette.
#include "render/models/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "engine/files/resource_factory.h"
#include "render/models/skeleton.h"
#include "render/models/skinned_mesh.h"
#include "render/shaders/shader_file.h"
#include "render/video/buffers.h"
#include "render/video/texture.h"
#include "tests/render/models/model_fixture.h"
#include "tests/render/shaders/shader_draw_fixture.h"
#include "tools/models/mesh_builder.h"
#include "tools/models/qzm_writer.h"
#include "tools/models/qzsk_writer.h"
#include "tools/textures/qzt_writer.h"

namespace {

// Two styles: Day draws in pass 0, Night in pass 1.
const char* kStyles = R"(<Shader>
  <Style Name="Day"><Technique><Pass Index="0"><Fragment VShader="Flat.vsh" PShader="Flat.psh"/></Pass></Technique></Style>
  <Style Name="Night"><Technique><Pass Index="1"><Fragment VShader="Flat.vsh" PShader="Flat.psh"/></Pass></Technique></Style>
</Shader>)";

class MeshTest : public ShaderDrawTest {
 protected:
  void SetUp() override {
    ShaderDrawTest::SetUp();
    static bool modelsAdded = false;
    if (!modelsAdded) qzModelFactory().AddFolder(u"Models");
    modelsAdded = true;
    Write("Shaders/Styled.QZS", kStyles);
    Write("Shaders/qzSoftSkin.QZS", kStyles);
    qzSetModelVideo(video_.get());
  }
  void TearDown() override {
    qzSetModelVideo(nullptr);
    ShaderDrawTest::TearDown();
  }

  // A unit quad in one batch drawn with the given shader.
  static qzMeshFile Quad(const char16_t* shader, bool skinned = false) {
    qzMeshBuilder builder(skinned);
    const int32_t m = builder.AddMaterial(shader);
    builder.AddQuad(m, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0});
    return builder.Build(u"Quad");
  }
  void WriteMesh(const std::string& name, const qzMeshFile& file) { WriteBytes(name, WriteMeshFile(file)); }
  void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    Write(name, std::string(bytes.begin(), bytes.end()));
  }
  void WriteTexture(const std::string& name, int32_t size) {
    const std::vector<uint8_t> bytes = WriteQZT(
        MakeQZTImage(std::vector<uint32_t>(static_cast<size_t>(size * size), 0xFF808080u), size, size, 0, true));
    Write(name, std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(MeshTest, BadFilesGiveEmptyMeshesWithTheirMessages) {
  qzMeshFile old = Quad(u"Styled.QZS");
  old.version = 2;
  WriteMesh("Models/Old.QZM", old);
  WriteBytes("Models/Bone.QZM", WriteSkeletonFile(ChainSkeleton()));
  Write("Models/Short.QZM", "QZ2abcdef");
  const struct {
    const char16_t* file;
    const char* message;
    size_t groups;
    bool cached;
  } cases[] = {
      {u"Short.QZM", "MODELS\\SHORT.QZM is not a valid mesh", 0, true},
      {u"Bone.QZM", "MODELS\\BONE.QZM is not a mesh", 0, true},
      // Older files draw as before after asking to be exported again.
      {u"Old.QZM", "Please re-export MODELS\\OLD.QZM", 1, true},
      {u"Missing.QZM", "not found", 0, false},
  };
  for (const auto& c : cases) {
    LogCapture log;
    qzMesh mesh(c.file, u"");
    EXPECT_TRUE(log.Saw(c.message)) << c.message << "\n" << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_EQ(mesh.Data()->groups.size(), c.groups) << c.message;
    const auto& cache = qzMeshCache();
    EXPECT_EQ(std::count(cache.begin(), cache.end(), mesh.Data()), c.cached ? 1 : 0) << c.message;
  }
  EXPECT_TRUE(qzMeshCache().empty());
}

TEST_F(MeshTest, InstancesShareDataPerPathAndSuffix) {
  WriteMesh("Models/Quad.QZM", Quad(u"Styled.QZS"));
  auto a = std::make_unique<qzMesh>(u"Quad.QZM", u"");
  auto b = std::make_unique<qzMesh>(u"quad.qzm", u"");
  auto red = std::make_unique<qzMesh>(u"Quad.QZM", u"_Red");
  EXPECT_EQ(a->Data(), b->Data());
  EXPECT_EQ(a->Data()->useCount, 2);
  EXPECT_NE(red->Data(), a->Data());
  EXPECT_EQ(qzMeshCache().size(), 2u);
  // Each instance has nodes of its own to hide.
  a->Nodes()[0].hidden = true;
  EXPECT_FALSE(b->Nodes()[0].hidden);
  a.reset();
  EXPECT_EQ(b->Data()->useCount, 1);
  b.reset();
  red.reset();
  EXPECT_TRUE(qzMeshCache().empty());
}

TEST_F(MeshTest, TexturesTakeTheSuffixAndShininessVariants) {
  qzMeshBuilder builder(false);
  builder.AddMaterial(u"styled.qzs");
  builder.AddTexture(u"Base", u"Textures\\Body.tga");
  builder.AddFloats(u"Tint", {0.5f, 0.25f, 0, 1});
  builder.AddQuad(0, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0});
  WriteMesh("Models/Car.QZM", builder.Build(u"Body"));
  WriteTexture("Textures/Body_Red.QZT", 8);
  WriteTexture("Textures/Body_Red_S.QZT", 4);
  // Only Body_Red_S.QZT exists as a shininess texture: the material finds it
  // from the suffix variant's name, so it has one for _Red and none for _Blue
  // (whose Body_Blue.QZT is missing, which leaves the stored Body.tga).
  const struct {
    const char16_t* suffix;
    bool shininess;
  } cases[] = {{u"_Red", true}, {u"_Blue", false}};
  for (const auto& c : cases) {
    qzMesh mesh(u"Car.QZM", c.suffix);
    const qzMeshMaterial& material = mesh.Data()->materials.at(0);
    EXPECT_EQ(qzWideToUtf8(material.name), "STYLED.QZS");
    ASSERT_EQ(material.textures.size(), c.shininess ? 2u : 1u);
    qzShaderInstance* shader = material.shader.get();
    const qzShaderVariable* base = shader->Find(InternShaderVariable(u"Base"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->Texture(), material.textures[0].get());
    const qzShaderVariable* shine = shader->Find(InternShaderVariable(u"ShininessTex"));
    EXPECT_EQ(shine != nullptr, c.shininess);
    if (shine) {
      EXPECT_EQ(shine->Texture(), material.textures[1].get());
    }
    const qzShaderVariable* tint = shader->Find(InternShaderVariable(u"Tint"));
    ASSERT_NE(tint, nullptr);
    ASSERT_EQ(tint->Size(), 16u);
    EXPECT_EQ(static_cast<const float*>(tint->Data())[1], 0.25f);
  }
}

TEST_F(MeshTest, AMeshReleasedAfterTheVideoTouchesNothingOfIt) {
  // The video deletes every shader instance it made when it goes, the
  // materials' ones too; meshes released after it (a game object that
  // outlives the renderer at shut-down) must neither delete nor unbind them.
  qzMeshBuilder builder(false);
  builder.AddMaterial(u"Styled.QZS");
  builder.AddTexture(u"Base", u"Textures\\Body.QZT");
  builder.AddQuad(0, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0});
  WriteMesh("Models/Car.QZM", builder.Build(u"Body"));
  WriteTexture("Textures/Body.QZT", 8);
  auto first = std::make_unique<qzMesh>(u"Car.QZM", u"");
  auto second = std::make_unique<qzMesh>(u"Car.QZM", u"");
  ASSERT_NE(first->Data()->materials.at(0).shader.get(), nullptr);
  video_->BeginScene();
  first->Render(qzMatrix::Identity, 0, ShaderStyleId(u"Day"));
  video_->EndScene();

  qzSetModelVideo(nullptr);
  video_.reset();
  second.reset();  // one user of the shared data goes: it unbinds its instances
  EXPECT_EQ(first->Data()->materials.at(0).shader.get(), nullptr) << "the video took the instance with it";
  first.reset();  // the last one frees the data
  EXPECT_TRUE(qzMeshCache().empty());

  // Skinned meshes hold their materials' instances the same way.
  RemakeVideo();
  qzSetModelVideo(video_.get());
  WriteMesh("Models/Skin.QZM", Quad(u"QZSKIN.QZS", true));
  auto skinned = std::make_unique<qzSkinnedMesh>(u"Models\\Skin.QZM");
  ASSERT_NE(skinned->Data()->materials.at(0).shader.get(), nullptr);
  qzSetModelVideo(nullptr);
  video_.reset();
  skinned.reset();
}

TEST_F(MeshTest, InstancesOfOneDataDrawInTheirOwnStyles) {
  WriteMesh("Models/Quad.QZM", Quad(u"Styled.QZS"));
  qzMesh day(u"Quad.QZM", u"");
  qzMesh night(u"Quad.QZM", u"");
  const int32_t dayId = ShaderStyleId(u"Day"), nightId = ShaderStyleId(u"Night");
  EXPECT_EQ(day.SelectStyle(dayId), 1u);
  EXPECT_EQ(night.SelectStyle(nightId), 2u);
  // Each draws in its own pass, whichever selected a style last; a pass
  // outside the instance's mask draws nothing.
  const struct {
    qzMesh* mesh;
    int32_t pass, style;
    int draws;
  } steps[] = {{&day, 0, dayId, 1}, {&night, 1, nightId, 1}, {&day, 0, dayId, 1},
               {&day, 1, dayId, 0}, {&night, 0, nightId, 0}, {&night, 33, nightId, 1}};
  video_->BeginScene();
  for (const auto& s : steps) {
    const int before = Count("DrawIndexedPrimitive");
    s.mesh->Render(qzMatrix::Identity, s.pass, s.style);
    EXPECT_EQ(Count("DrawIndexedPrimitive") - before, s.draws) << s.pass;
  }
  video_->EndScene();
}

TEST_F(MeshTest, RenderBindsTheBatchAndSetsTheNodeWorld) {
  qzMeshFile file = Quad(u"Styled.QZS");
  // A second node of the same group, turned a quarter about y and moved.
  qzMeshFileNode second = file.nodes[0];
  second.position = {5, 0, 0};
  second.orientation = qzQuaternion::FromAxisAngle({0, 1, 0}, 1.5707964f);
  file.nodes.push_back(second);
  WriteMesh("Models/Two.QZM", file);
  qzMesh mesh(u"Two.QZM", u"");
  ASSERT_EQ(mesh.Nodes().size(), 2u);
  // The second node's box: the quad's box turned and moved.
  const qzBox& box = mesh.Data()->nodes[1].worldBox;
  ExpectVectorNear(box.centre, {5, 0.5f, -0.5f}, 1e-5f, "centre");
  ExpectVectorNear(box.halfExtents, {0, 0.5f, 0.5f}, 1e-5f, "half");
  ExpectVectorNear(mesh.Bounds().centre - mesh.Bounds().halfExtents, {0, 0, -1}, 1e-5f, "low");
  ExpectVectorNear(mesh.Bounds().centre + mesh.Bounds().halfExtents, {5, 1, 0}, 1e-5f, "high");

  qzMatrix transform;
  transform.m[3][1] = 2;
  const int32_t dayId = ShaderStyleId(u"Day");
  video_->BeginScene();
  mesh.Nodes()[0].hidden = true;
  const size_t before = Calls().size();
  mesh.Render(transform, 0, dayId);
  video_->EndScene();
  std::string drawn;
  for (size_t i = before; i < Calls().size(); ++i) drawn += Calls()[i] + "\n";
  EXPECT_EQ(Count("DrawIndexedPrimitive"), 1) << drawn;
  EXPECT_NE(drawn.find("DrawIndexedPrimitive 4 0 0 4 0 2"), std::string::npos) << drawn;
  // World holds the transpose of node x transform: translation in column 3.
  const qzShaderVariable* world = mesh.Find(InternShaderVariable(u"World"));
  ASSERT_NE(world, nullptr);
  const float* m = static_cast<const float*>(world->Data());
  EXPECT_FLOAT_EQ(m[3], 5.0f);
  EXPECT_FLOAT_EQ(m[7], 2.0f);
  EXPECT_NEAR(m[8], -1.0f, 1e-6f);  // x goes to -z
}

TEST_F(MeshTest, CollisionMeshSharesEqualPositionsInModelSpace) {
  qzMeshFile file = Quad(u"Styled.QZS");
  qzMeshFileNode second = file.nodes[0];
  second.position = {0, 0, 2};
  file.nodes.push_back(second);
  WriteMesh("Models/Two.QZM", file);
  qzMesh mesh(u"Two.QZM", u"");
  std::vector<qzVector3> vertices = {{9, 9, 9}};  // appended to, never cleared
  std::vector<int32_t> indices;
  mesh.BuildCollisionMesh(vertices, indices);
  // Two quads of four corners each; the builder wrote six indices per quad.
  ASSERT_EQ(vertices.size(), 9u);
  ASSERT_EQ(indices.size(), 12u);
  for (int32_t i : indices) ASSERT_GE(i, 1);
  for (size_t k = 6; k < 12; ++k) EXPECT_FLOAT_EQ(vertices[static_cast<size_t>(indices[k])].z, 2.0f);
  EXPECT_EQ(std::set<int32_t>(indices.begin(), indices.begin() + 6).size(), 4u);
}

TEST_F(MeshTest, SkinnedMeshesPoseIntoTheSharedStreamingBuffer) {
  // The skinning shader's name in any case gives the processor twin.
  WriteMesh("Models/Skin.QZM", Quad(u"qzskin.QZS", true));
  WriteBytes("Models/Chain.QZSK", WriteSkeletonFile(ChainSkeleton()));
  qzSkinnedMesh a(u"Models\\Skin.QZM");
  qzSkinnedMesh b(u"Models\\Skin.QZM");
  ASSERT_EQ(a.Data(), b.Data());
  EXPECT_EQ(a.Data()->useCount, 2);
  EXPECT_TRUE(a.CpuSkinning());
  const qzMeshMaterial& material = a.Data()->materials.at(0);
  EXPECT_EQ(qzWideToUtf8(material.name), "QZSKIN.QZS");
  qzWideString loaded;
  material.shader->GetName(loaded);
  EXPECT_NE(qzWideToUtf8(loaded).find("QZSOFTSKIN.QZS"), std::string::npos) << qzWideToUtf8(loaded);
  // qzSoftSkin's Day style has pass 0, its Night style pass 1: the current style (Day) counts.
  EXPECT_EQ(a.PassMask(), 1u);

  qzStreamingBuffer* stream = a.Data()->bufferSets.at(0).streams.at(0).buffer.get();
  ASSERT_NE(stream, nullptr);
  qzSkeleton skeleton(u"Models\\Chain.QZSK", &a);
  video_->BeginScene();
  // Outside the pass mask: nothing written, the palette left alone.
  const qzMatrix before = qzSkeleton::Palette()[1];
  qzMatrix moved;
  moved.m[3][0] = 7;
  EXPECT_EQ(skeleton.Draw(moved, 1, 0), 1u);
  EXPECT_EQ(stream->position, 0);
  EXPECT_EQ(qzSkeleton::Palette()[1], before);
  const struct { int32_t start, after, base; } steps[] = {{0, 4, 0}, {4, 8, 4}, {65532, 4, 0}, {65531, 65535, 65531}};
  for (const auto& s : steps) {
    stream->position = s.start;
    const int before = Count("DrawIndexedPrimitive");
    skeleton.Draw(moved, 0, 0);
    EXPECT_EQ(stream->position, s.after) << s.start;
    EXPECT_EQ(stream->vertices->BaseVertex(), s.base) << s.start;
    EXPECT_EQ(Count("DrawIndexedPrimitive") - before, 1) << s.start;
  }
  video_->EndScene();
  // The processor path takes the palette as it is: the model matrix's translation in row 3.
  EXPECT_EQ(qzSkeleton::Palette()[1].m[3][0], 7.0f);
}

TEST_F(MeshTest, GraphicsCardSkinningGetsTransposedWorldArrays) {
  WriteMesh("Models/Quad.QZM", Quad(u"Styled.QZS", true));
  WriteBytes("Models/Chain.QZSK", WriteSkeletonFile(ChainSkeleton()));
  qzMesh mesh(u"Quad.QZM", u"");
  qzSkeleton skeleton(u"Models\\Chain.QZSK", &mesh);
  qzMatrix moved;
  moved.m[3][0] = 7;
  video_->BeginScene();
  EXPECT_EQ(skeleton.Draw(moved, 0, ShaderStyleId(u"Day")), 1u);
  video_->EndScene();
  EXPECT_EQ(Count("DrawIndexedPrimitive"), 1);
  for (int i : {0, 3}) {
    qzWideString name;
    qzFormat(name, "WorldArray[%d]", i);
    const qzShaderVariable* v = mesh.Find(InternShaderVariable(name));
    ASSERT_NE(v, nullptr) << i;
    EXPECT_EQ(static_cast<const float*>(v->Data())[3], 7.0f) << i;
  }
  // "WorldArray[0]" is the array's own name too.
  EXPECT_EQ(InternShaderVariable(u"WorldArray[0]"), InternShaderVariable(u"WorldArray"));
}

}  // namespace
