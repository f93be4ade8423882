// Meshes drawn on the OpenGL device and read back: a two-colour panel and
// the Stanford bunny through a camera (silhouette and colours), and a skinned
// figure whose graphics-card skinning, read back through a float render
// target, agrees with the processor path.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "engine/files/resource_factory.h"
#include "engine/platform/window.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "render/models/skeleton.h"
#include "render/models/skinned_mesh.h"
#include "render/video/d3d9_video.h"
#include "render/video/texture.h"
#include "tests/render/models/model_fixture.h"
#include "tests/render/shaders/shader_folder.h"
#include "tests/render/video/texture_file_fixture.h"
#include "tests/support/png_file.h"
#include "tools/models/mesh_builder.h"
#include "tools/models/obj_mesh.h"
#include "tools/models/qzm_writer.h"

namespace {

constexpr int kSize = 64;
const uint32_t kClear = 0xFF000000u;

// What a world scene gives every mesh, under the names it gives them: the
// camera's View and Proj (transposed, as the world scene sets them) and its
// first light's direction. The sample shaders once read names no scene set,
// and every model drawn with them in the game was lost off screen.
struct Scene : qzShaderParams {
  Scene() {
    viewId = AddVariable(u"View", qzShaderMatrix, false);
    projId = AddVariable(u"Proj", qzShaderMatrix, false);
    SetData(AddVariable(u"LightDir", qzShaderVector3, false), sun, 12);
  }
  void Look(const qzCamera& camera) {
    camera.View().Transpose(view);
    camera.Projection().Transpose(proj);
    SetMatrix(viewId, &view.m[0][0]);
    SetMatrix(projId, &proj.m[0][0]);
  }
  int32_t viewId, projId;
  qzMatrix view, proj;
  float sun[3] = {0.0f, 0.0f, -1.0f};  // shining down -z, as the test cameras look
};

class MeshRenderTest : public ModelFolderTest {
 protected:
  void SetUp() override {
    TestPictureFolder();  // below the folder the tests started in
    ModelFolderTest::SetUp();
    UseShaderFolder();
    static bool modelsAdded = false;
    if (!modelsAdded) qzModelFactory().AddFolder(u"Models");
    modelsAdded = true;
    for (const char* name : {"Model.QZS", "Model.vsh", "Model.psh", "Skin.vsh", "QZSKIN.QZS", "qzSoftSkin.QZS"}) {
      const std::vector<uint8_t> bytes = ReadBytes(SampleGameDir() + "/Shaders/" + name);
      ASSERT_FALSE(bytes.empty()) << name << " is not in the built game folder";
      WriteBytes(std::string("Shaders/") + name, bytes);
    }
    window_ = qzWindow::Create(u"mesh test", qzIntRect{0, 0, kSize, kSize}, false);
    video_.reset(static_cast<D3D9Video*>(CreateVideo()));
    video_->CreateOrReset(window_, qzVideoSize{kSize, kSize}, nullptr);
    ASSERT_TRUE(video_->IsDeviceCreated());
    qzSetModelVideo(video_.get());
    camera_.SetViewport(0, 0, kSize, kSize);
  }
  void TearDown() override {
    qzSetModelVideo(nullptr);
    video_.reset();
    delete window_;
    ModelFolderTest::TearDown();
  }

  // Draws the mesh through the camera into the back buffer and reads it back.
  std::vector<uint32_t> Render(qzMesh& mesh, const qzMatrix& transform = qzMatrix::Identity) {
    mesh.SetParent(&scene_);
    return Render([&] { mesh.Render(transform, 0, 0); });
  }
  std::vector<uint32_t> Render(const std::function<void()>& draw) {
    scene_.Look(camera_);
    video_->BeginScene();
    video_->Clear(qzClearTarget | qzClearDepth, qzColour{0, 0, 0, 1}, 1.0f, 0);
    draw();
    video_->EndScene();
    video_->Present();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(video_->ReadFrontBuffer(pixels));
    EXPECT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
    pixels.resize(static_cast<size_t>(kSize * kSize), kClear);
    return pixels;
  }

  // The camera at (0, y, distance) looking down -z.
  void Place(float y, float distance, float fov) {
    camera_.SetFov(fov);
    camera_.SetPosition(qzVector3(0, y, distance));
    camera_.Update();
  }

  qzWindow* window_ = nullptr;
  std::unique_ptr<D3D9Video> video_;
  qzCamera camera_;
  Scene scene_;
};

// Pixels whose centres lie inside some projected triangle of the model.
std::vector<bool> Silhouette(const qzCamera& camera, const std::vector<qzVector3>& points,
                             const std::vector<std::array<int32_t, 3>>& triangles) {
  std::vector<qzVector2> s;
  for (const qzVector3& p : points) s.push_back(camera.ProjectToScreen(p));
  std::vector<bool> inside(static_cast<size_t>(kSize * kSize), false);
  for (const auto& t : triangles) {
    const qzVector2 a = s[t[0]], b = s[t[1]], c = s[t[2]];
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0.0f) continue;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(kSize - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(kSize - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        // Pixels sample at whole screen coordinates, as Direct3D 9's do.
        const float px = static_cast<float>(x), py = static_cast<float>(y);
        const float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
        const float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
        if (w0 >= 0 && w1 >= 0 && w0 + w1 <= 1) inside[static_cast<size_t>(y * kSize + x)] = true;
      }
    }
  }
  return inside;
}

TEST_F(MeshRenderTest, PanelShowsEachBatchInItsColourWhereTheCameraSeesIt) {
  // A 2 x 1 panel facing the camera: left half red, right half blue.
  qzMeshBuilder builder(false);
  const int32_t red = builder.AddMaterial(u"Model.QZS");
  builder.AddFloats(u"Colour", {1, 0, 0, 1});
  const int32_t blue = builder.AddMaterial(u"Model.QZS");
  builder.AddFloats(u"Colour", {0, 0, 1, 1});
  // Clockwise seen from +z, where the camera is.
  builder.AddQuad(red, {-1, 0.5f, 0}, {-1, -0.5f, 0}, {0, -0.5f, 0}, {0, 0.5f, 0});
  builder.AddQuad(blue, {0, 0.5f, 0}, {0, -0.5f, 0}, {1, -0.5f, 0}, {1, 0.5f, 0});
  WriteBytes("Models/Panel.QZM", WriteMeshFile(builder.Build(u"Panel")));

  qzMesh mesh(u"Panel.QZM", u"");
  ASSERT_EQ(mesh.PassMask(), 1u);
  Place(0, 3, 1.0f);
  // The instance transform moves the panel; the camera sees it where it went.
  qzMatrix moved;
  moved.m[3][0] = 0.25f;
  const std::vector<uint32_t> pixels = Render(mesh, moved);
  // The screen rectangles of the two halves, moved by the transform (looking
  // down -z, the world's +x is on the screen's left).
  const qzRect redRect = camera_.ScreenRectOfBox({{-0.25f, 0, 0}, {0.5f, 0.5f, 0}});
  const qzRect blueRect = camera_.ScreenRectOfBox({{0.75f, 0, 0}, {0.5f, 0.5f, 0}});
  // Pixels within a pixel of an edge may go either way.
  auto inside = [](const qzRect& r, float x, float y, float margin) {
    return x > r.left + margin && x < r.right - margin && y > r.top + margin && y < r.bottom - margin;
  };
  int counted[3] = {};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float px = static_cast<float>(x), py = static_cast<float>(y);
      const uint32_t p = pixels[static_cast<size_t>(y * kSize + x)];
      if (inside(redRect, px, py, 1)) {
        // Lit head-on: the full colour.
        EXPECT_NEAR(Channel(p, 16), 255, 2) << x << "," << y;
        EXPECT_NEAR(Channel(p, 0), 0, 2) << x << "," << y;
        ++counted[0];
      } else if (inside(blueRect, px, py, 1)) {
        EXPECT_NEAR(Channel(p, 0), 255, 2) << x << "," << y;
        EXPECT_NEAR(Channel(p, 16), 0, 2) << x << "," << y;
        ++counted[1];
      } else if (!inside(redRect, px, py, -1) && !inside(blueRect, px, py, -1)) {
        EXPECT_EQ(p & 0xFFFFFFu, 0u) << x << "," << y;
        ++counted[2];
      }
    }
  }
  EXPECT_GT(counted[0], 100);
  EXPECT_GT(counted[1], 100);
  EXPECT_GT(counted[2], 1000);

  // A pass the shader has no technique for draws nothing.
  video_->BeginScene();
  video_->Clear(qzClearTarget | qzClearDepth, qzColour{0, 0, 0, 1}, 1.0f, 0);
  const int32_t draws = video_->Statistics().DrawCalls;
  mesh.Render(moved, 1, 0);
  EXPECT_EQ(video_->Statistics().DrawCalls, draws);
  video_->EndScene();
}

TEST_F(MeshRenderTest, BunnyFromTheNpmPackageKeepsItsBoundsAndSilhouette) {
  WriteBytes("Models/Bunny.QZM", ReadBytes(SampleGameDir() + "/Models/Bunny.QZM"));
  const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream in(std::string(source) + "/content/models/bunny.obj");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  qzObjModel obj;
  std::string error;
  ASSERT_TRUE(ReadObj(text, obj, error)) << error;
  ASSERT_EQ(obj.positions.size(), 1839u);
  ASSERT_EQ(obj.triangles.size(), 3674u);

  qzMesh bunny(u"Bunny.QZM", u"");
  ASSERT_EQ(bunny.Nodes().size(), 1u);
  // The package's extremes, z mirrored into the engine's left-handed space.
  const qzBox& box = bunny.Bounds();
  ExpectVectorNear(box.centre - box.halfExtents, {-4.958475f, -0.003149f, -3.810639f}, 1e-5f, "low");
  ExpectVectorNear(box.centre + box.halfExtents, {4.94885f, 9.654748f, 3.729833f}, 1e-5f, "high");

  Place(4.8f, 20, 0.7f);
  const std::vector<uint32_t> pixels = Render(bunny);
  if (const char* dump = std::getenv("CORVANTIS_DUMP_BUNNY")) {
    std::ofstream ppm(dump, std::ios::binary);
    ppm << "P6\n" << kSize << " " << kSize << "\n255\n";
    for (uint32_t p : pixels)
      ppm << static_cast<char>(Channel(p, 16)) << static_cast<char>(Channel(p, 8)) << static_cast<char>(Channel(p, 0));
  }
  std::vector<qzVector3> mirrored;
  for (const qzVector3& p : obj.positions) mirrored.push_back({p.x, p.y, -p.z});
  const std::vector<bool> expected = Silhouette(camera_, mirrored, obj.triangles);
  int covered = 0, wrong = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = pixels[i];
    const bool drawn = (p & 0xFFFFFFu) != 0;
    covered += expected[i];
    wrong += drawn != expected[i];
    if (drawn) {
      // The colour (0.9, 0.75, 0.55) lit between 0.35 and 1: its hue stays.
      const int r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
      EXPECT_GE(r, 0.9 * 0.35 * 255 - 2);
      EXPECT_NEAR(g, r * 0.75 / 0.9, 3);
      EXPECT_NEAR(b, r * 0.55 / 0.9, 3);
    }
  }
  // About a third of the picture; only pixels on the outline may differ.
  EXPECT_GT(covered, kSize * kSize / 5);
  EXPECT_LT(wrong, covered / 25) << covered << " pixels covered";
}

// The converted cube's positions and normals, and its triangles.
struct ConvertedMesh {
  std::vector<qzVector3> positions, normals;
  std::vector<int32_t> indices;
};
ConvertedMesh Converted(const qzMeshFile& file) {
  ConvertedMesh out;
  const qzMeshFileBufferSet& set = file.bufferSets.at(0);
  const qzMeshFileStream& stream = set.streams.at(0);
  for (int32_t v = 0; v < set.vertexCount; ++v) {
    float f[6];
    std::memcpy(f, stream.bytes.data() + static_cast<size_t>(v) * stream.stride, sizeof f);
    out.positions.push_back({f[0], f[1], f[2]});
    out.normals.push_back({f[3], f[4], f[5]});
  }
  out.indices = set.indices;
  return out;
}

TEST(ObjConversion, ClosedMeshesComeOutClockwiseWithOutwardNormals) {
  // An OBJ cube: right-handed, each face counter-clockwise seen from outside.
  const std::string cube =
      "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
      "f 5 6 7 8\nf 1 4 3 2\nf 2 3 7 6\nf 1 5 8 4\nf 4 8 7 3\nf 1 2 6 5\n";
  qzObjModel obj;
  std::string error;
  ASSERT_TRUE(ReadObj(cube, obj, error)) << error;
  const float colour[4] = {1, 1, 1, 1};
  const ConvertedMesh mesh = Converted(MeshFromObj(obj, u"Model.QZS", colour));
  ASSERT_EQ(mesh.indices.size(), 36u);
  // Clockwise seen from outside, as Direct3D draws front faces, in the
  // engine's left-handed space: (b - a) x (c - a) points out of the cube,
  // so the signed volume is the cube's volume, not its negative.
  double volume = 0.0;
  for (size_t t = 0; t < mesh.indices.size(); t += 3) {
    const qzVector3 &a = mesh.positions[mesh.indices[t]], &b = mesh.positions[mesh.indices[t + 1]],
                    &c = mesh.positions[mesh.indices[t + 2]];
    qzVector3 n;
    b.Cross(c, n);
    volume += Dot(a, n) / 6.0;
  }
  EXPECT_NEAR(volume, 8.0, 1e-4);
  for (size_t v = 0; v < mesh.positions.size(); ++v) {
    EXPECT_GT(Dot(mesh.normals[v], mesh.positions[v]), 0.5f) << "vertex " << v << " has an inward normal";
  }
}

TEST_F(MeshRenderTest, BunnyLitFromAboveIsBrighterOnTopThanBelow) {
  // An inside-out mesh passes an outline test: its far wall is drawn where
  // the near one should be. Lit from above, only an outward-facing bunny
  // is brighter on its back than on its belly.
  WriteBytes("Models/Bunny.QZM", ReadBytes(SampleGameDir() + "/Models/Bunny.QZM"));
  qzMesh bunny(u"Bunny.QZM", u"");
  scene_.sun[0] = 0.0f;
  scene_.sun[1] = -1.0f;
  scene_.sun[2] = 0.0f;
  Place(4.8f, 20, 0.7f);
  const std::vector<uint32_t> pixels = Render(bunny);
  WritePngFile(TestPictureFolder() + "/bunny_lit_from_above.png", pixels, kSize, kSize);
  // Down each column, the bunny's upper edge faces the sun, its lower edge
  // the ground: compare the two over every column the bunny covers.
  double upper = 0.0, lower = 0.0;
  int columns = 0;
  for (int x = 0; x < kSize; ++x) {
    int top = -1, bottom = -1;
    for (int y = 0; y < kSize; ++y) {
      if ((pixels[static_cast<size_t>(y * kSize + x)] & 0xFFFFFFu) == 0) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    if (bottom - top < 4) continue;
    upper += Channel(pixels[static_cast<size_t>((top + 1) * kSize + x)], 16);
    lower += Channel(pixels[static_cast<size_t>((bottom - 1) * kSize + x)], 16);
    ++columns;
  }
  ASSERT_GT(columns, kSize / 4);
  upper /= columns;
  lower /= columns;
  EXPECT_GT(upper, lower + 20.0) << "top " << upper << ", bottom " << lower;
}

TEST_F(MeshRenderTest, WalkerLooksTheSameSkinnedOnEitherSide) {
  for (const char* name : {"Walker.QZM", "Walker.QZSK", "Walk.QZA"})
    WriteBytes(std::string("Models/") + name, ReadBytes(SampleGameDir() + "/Models/" + name));
  qzAnimation walk(u"Models\\Walk.QZA", true);
  Place(0.9f, 3, 0.9f);
  // Three quarters of a turn about y shows the figure from its side, mid-stride.
  qzMatrix model;
  model.FromAxisAngleTranslation(qzVector3(0, 1, 0), 1.2f, qzVector3::Zero);
  auto pose = [&](qzSkeleton& skeleton) {
    skeleton.AddAnimation(&walk);
    skeleton.PlayAnimation(&walk, 0.0f, -1, 0.0f, 1.0f);
    skeleton.Advance(0.05f);
  };
  qzMesh card(u"Walker.QZM", u"");
  card.SetParent(&scene_);
  qzSkeleton cardSkeleton(u"Models\\Walker.QZSK", &card);
  pose(cardSkeleton);
  const std::vector<uint32_t> gpu = Render([&] { cardSkeleton.Draw(model, 0, 0); });
  qzSkinnedMesh processor(u"Models\\Walker.QZM");
  processor.SetParent(&scene_);
  qzSkeleton processorSkeleton(u"Models\\Walker.QZSK", &processor);
  pose(processorSkeleton);
  const std::vector<uint32_t> cpu = Render([&] { processorSkeleton.Draw(model, 0, 0); });
  if (const char* dump = std::getenv("CORVANTIS_DUMP_WALKER")) {
    std::ofstream ppm(dump, std::ios::binary);
    ppm << "P6\n" << kSize << " " << kSize << "\n255\n";
    for (uint32_t p : gpu)
      ppm << static_cast<char>(Channel(p, 16)) << static_cast<char>(Channel(p, 8)) << static_cast<char>(Channel(p, 0));
  }
  int covered = 0, differ = 0;
  for (size_t i = 0; i < gpu.size(); ++i) {
    covered += (gpu[i] & 0xFFFFFFu) != 0;
    differ += std::abs(Channel(gpu[i], 0) - Channel(cpu[i], 0)) > 3;
  }
  EXPECT_GT(covered, 150);
  EXPECT_LE(differ, 2) << covered << " pixels covered";
}

// A bone chain with boxes on its three lower bones; each probe point of the
// figure becomes one tiny triangle (three copies of the point) whose texture
// coordinates place it over its own pixel of a float render target.
class SkinningReadBack : public MeshRenderTest {
 protected:
  static constexpr int kCell = 4;

  void SetUp() override {
    MeshRenderTest::SetUp();
    Write("Shaders/Probe.vsh", R"(
float4x4 WorldArray[60];
struct VS_OUT { float4 Pos : POSITION; float4 P : TEXCOORD0; };
VS_OUT main(float3 pos : POSITION, float bone : BLENDINDICES, float3 n : NORMAL, float2 pixel : TEXCOORD0) {
  VS_OUT o;
  o.P = mul(float4(pos, 1), WorldArray[(int)bone]);
  o.Pos = float4(pixel.x * 2 / 64 - 1, 1 - pixel.y * 2 / 64, 0.5, 1);
  return o;
}
)");
    Write("Shaders/Probe.psh", "float4 main(float4 p : TEXCOORD0) : COLOR { return p; }\n");
    Write("Shaders/Probe.QZS", R"(<Shader><Style Name="Default"><Technique><Pass>
<Fragment VShader="Probe.vsh" PShader="Probe.psh" Culling="None" ZTest="Always" ZWrite="0"/>
</Pass></Technique></Style></Shader>)");
    WriteBytes("Models/Chain.QZSK", WriteSkeletonFile(ChainSkeleton()));

    qzMeshBuilder builder(true);
    const int32_t material = builder.AddMaterial(u"Probe.QZS");
    const int perRow = kSize / kCell;
    for (int bone = 1; bone <= 3; ++bone) {
      for (int k = 0; k < 27; ++k) {
        // A 3 x 3 x 3 lattice over the bone's box, which spans y = bone - 2 .. bone - 1.
        const qzVector3 p(0.3f * (k % 3 - 1), static_cast<float>(bone - 2) + 0.5f * (k / 3 % 3), 0.3f * (k / 9 - 1));
        const int cell = static_cast<int>(points_.size());
        const float cx = static_cast<float>(cell % perRow * kCell), cy = static_cast<float>(cell / perRow * kCell);
        int32_t corners[3];
        const float offsets[3][2] = {{0.2f, 0.2f}, {3.6f, 0.2f}, {0.2f, 3.6f}};
        for (int c = 0; c < 3; ++c) {
          qzSourceVertex v;
          v.position = p;
          v.bone = bone;
          v.u = cx + offsets[c][0];
          v.v = cy + offsets[c][1];
          corners[c] = builder.AddVertex(v);
        }
        builder.AddTriangle(material, corners[0], corners[1], corners[2]);
        points_.push_back(p);
      }
    }
    WriteBytes("Models/Probe.QZM", WriteMeshFile(builder.Build(u"Figure")));
    // Walking: the upper bone swings about z; waving: the lower bone turns about x.
    const qzVector3 z(0, 0, 1), x(1, 0, 0);
    WriteBytes("Models/Walk.QZA", WriteAnimationFile(Clip({u"UPPER"}, {{TurnAbout({0, 0, 0}, z, -0.6f)},
                                                                       {TurnAbout({0, 0, 0}, z, 0.6f)},
                                                                       {TurnAbout({0, 0, 0}, z, -0.6f)}})));
    WriteBytes(
        "Models/Wave.QZA",
        WriteAnimationFile(Clip({u"LOWER"}, {{TurnAbout({0, 1, 0}, x, 0.0f)}, {TurnAbout({0, 1, 0}, x, 1.2f)}}, 2.0f)));
    walk_ = std::make_unique<qzAnimation>(u"Models\\Walk.QZA", true);
    wave_ = std::make_unique<qzAnimation>(u"Models\\Wave.QZA", true);
  }

  // Plays walking, blends waving in half way, and steps 0.7 s.
  void Animate(qzSkeleton& skeleton) {
    skeleton.AddAnimation(walk_.get());
    skeleton.AddAnimation(wave_.get());
    skeleton.PlayAnimation(walk_.get(), 0.0f, -1, 0.0f, 1.0f);
    skeleton.PlayOnce(wave_.get(), 1.0f, 0.0f, 1.0f);
    for (int i = 0; i < 7; ++i) skeleton.Advance(0.1f);
    ASSERT_EQ(skeleton.Layers().size(), 2u);
    ASSERT_GT(skeleton.Layers()[1].weight, 0.5f);
    ASSERT_LT(skeleton.Layers()[1].weight, 1.0f);
  }

  std::vector<qzVector3> points_;
  std::unique_ptr<qzAnimation> walk_;
  std::unique_ptr<qzAnimation> wave_;
};

TEST_F(SkinningReadBack, GraphicsCardAndProcessorPoseTheFigureAlike) {
  qzMatrix model;
  model.FromAxisAngleTranslation(qzVector3(0, 1, 0), 0.5f, qzVector3(0.3f, -0.2f, 0.1f));

  // Graphics card: a static mesh posed through the WorldArray variables.
  qzTextureDesc desc;
  desc.format = qzTextureFormatA32B32G32R32F;
  desc.width = desc.height = desc.textureWidth = desc.textureHeight = kSize;
  desc.levels = 1;
  desc.renderTarget = 1;
  std::unique_ptr<qzTexture> target(video_->CreateTexture(&desc));
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target->RenderSurface(), nullptr);
  ASSERT_EQ(target->RenderSurface()->GetDesc().format, static_cast<uint32_t>(sysFmtA32B32G32R32F));
  std::vector<float> gpu;
  {
    qzMesh mesh(u"Probe.QZM", u"");
    qzSkeleton skeleton(u"Models\\Chain.QZSK", &mesh);
    Animate(skeleton);
    video_->SetRenderTarget(target.get());
    video_->BeginScene();
    video_->Clear(qzClearTarget, qzColour{0, 0, 0, 0}, 1.0f, 0);
    EXPECT_EQ(skeleton.Draw(model, 0, 0), 1u);
    video_->EndScene();
    video_->SetRenderTarget(nullptr);

    sysVideoDevice* device = video_->Device();
    std::unique_ptr<sysVideoSurface> copy;
    ASSERT_TRUE(
        sysSucceeded(device->CreateOffscreenPlainSurface(kSize, kSize, sysFmtA32B32G32R32F, sysPoolSystemMem, &copy)));
    ASSERT_TRUE(sysSucceeded(device->GetRenderTargetData(target->RenderSurface(), copy.get())));
    sysLockedRect locked;
    ASSERT_TRUE(sysSucceeded(copy->LockRect(&locked, nullptr, sysLockReadOnly)));
    for (int y = 0; y < kSize; ++y) {
      const auto* row = reinterpret_cast<const float*>(static_cast<const uint8_t*>(locked.bits) + y * locked.pitch);
      gpu.insert(gpu.end(), row, row + kSize * 4);
    }
    copy->UnlockRect();
  }

  // Processor: the same figure as a skinned mesh of the same file.
  qzSkinnedMesh skinned(u"Models\\Probe.QZM");
  qzSkeleton skeleton(u"Models\\Chain.QZSK", &skinned);
  Animate(skeleton);
  EXPECT_EQ(skeleton.Draw(model, 0, 0), 1u);
  const qzSkinnedStream& stream = skinned.Data()->bufferSets.at(0).streams.at(0);
  std::vector<qzPosedVertex> posed(static_cast<size_t>(stream.vertexCount));
  SkinVertices(stream.vertices.data(), stream.vertexCount, qzSkeleton::Palette(), posed.data());

  // The figure is about 2 units tall: 1e-4 of it.
  const float tolerance = 2e-4f;
  const int perRow = kSize / kCell;
  float moved = 0.0f;
  for (size_t i = 0; i < points_.size(); ++i) {
    const int px = static_cast<int>(i) % perRow * kCell + 1, py = static_cast<int>(i) / perRow * kCell + 1;
    const float* g = &gpu[static_cast<size_t>((py * kSize + px) * 4)];
    const qzVector3 cpu = posed[i * 3].position;
    ExpectVectorNear(qzVector3(g[0], g[1], g[2]), cpu, tolerance, "probe " + std::to_string(i));
    const qzVector3 rest = points_[i].Transform(model);
    moved = std::max(moved, std::fabs(cpu.x - rest.x) + std::fabs(cpu.y - rest.y) + std::fabs(cpu.z - rest.z));
  }
  // The pose really moves the figure away from its rest pose.
  EXPECT_GT(moved, 0.3f);
}

}  // namespace
