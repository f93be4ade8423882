// The car preview drawn on the OpenGL device: the car lands where the
// preview's camera puts it (GLM's left-handed perspective at 20 degrees over
// the 420 x 180 picture is the oracle) and a drag turns it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <set>

#include "render/models/mesh.h"
#include "render/video/video.h"
#include "sys/video/gl_device.h"
#include "tests/frontend/hub/hub_fixture.h"
#include "world/session/world_scene.h"

namespace {

constexpr int kWidth = 420, kHeight = 180;

struct PixelBox {
  int left = kWidth, top = kHeight, right = -1, bottom = -1;
  bool Empty() const { return right < left; }
};

PixelBox DrawnBox(const std::vector<uint32_t>& pixels) {
  PixelBox box;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if ((pixels[static_cast<size_t>(y * kWidth + x)] & 0x00FFFFFFu) == 0) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  return box;
}

class CarPreviewPicture : public HubTest {
 protected:
  qzVideo* MakeVideo() override {
    sysKeepGLDriverLoaded();
    int left = 0, top = 0;
    sysGetClientOrigin(window->NativeHandle(), left, top);
    window->clientRect = qzIntRect{left, top, left + Width(), top + Height()};
    return CreateVideo();
  }
  void SetUp() override {
    HubTest::SetUp();
    // The sample chassis's shader, drawn in pass 1 (the preview draws passes
    // 1 to 30) with the scene's World, View and Proj, every pixel white.
    Write("Shaders/Car.QZS",
          "<Shader><Style Name=\"Default\"><Technique><Pass Index=\"1\"><Fragment VShader=\"Preview.vsh\" "
          "PShader=\"Preview.psh\" Culling=\"None\"/></Pass></Technique></Style></Shader>\n");
    Write(
        "Shaders/Preview.vsh",
        "float4x4 World;\nfloat4x4 View;\nfloat4x4 Proj;\n"
        "float4 main(float3 pos : POSITION) : POSITION { return mul(mul(mul(float4(pos, 1), World), View), Proj); }\n");
    Write("Shaders/Preview.psh", "float4 main() : COLOR { return float4(1, 1, 1, 1); }\n");
    MakeCars({{"Alpha", 1, 2}});
    MakeMission("Contact1_C1", "missionName 70001\n");
  }
  std::vector<uint32_t> Picture(qzCarPreview& preview, float angle) {
    preview.angle = angle;
    preview.dragging = true;  // holds the angle while nothing is pressed
    input.held.insert(255);
    preview.Render(0.0f);
    input.held.clear();
    preview.dragging = false;
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(video->ReadTexture(preview.GetRenderTexture(), pixels));
    pixels.resize(static_cast<size_t>(kWidth * kHeight));
    return pixels;
  }
  // The screen box of the model's box, by GLM.
  static PixelBox Predicted(const qzCarType& type, const qzBox& bounds, float angle) {
    const float r = glm::length(glm::vec3(type.boxHalfSize.x, type.boxHalfSize.y, type.boxHalfSize.z));
    glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.5f, -6.4f * r));
    model = glm::rotate(model, angle, glm::vec3(0.0f, 1.0f, 0.0f));
    model = glm::translate(model, glm::vec3(0.0f, type.boxHalfSize.y - type.boxCentre.y, 0.0f));
    // The camera at the origin looks along -Z: a half turn about Y.
    const glm::mat4 view = glm::rotate(glm::mat4(1.0f), glm::pi<float>(), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 projection =
        glm::perspectiveLH_ZO(glm::radians(20.0f), static_cast<float>(kWidth) / kHeight, 1.0f, 8192.0f);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 c(bounds.centre.x, bounds.centre.y, bounds.centre.z);
      const glm::vec3 h(bounds.halfExtents.x, bounds.halfExtents.y, bounds.halfExtents.z);
      const glm::vec3 corner = c + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
      const glm::vec4 clip = projection * view * model * glm::vec4(corner, 1.0f);
      const float x = (clip.x / clip.w + 1.0f) * 0.5f * kWidth;
      const float y = (1.0f - clip.y / clip.w) * 0.5f * kHeight;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    return PixelBox{static_cast<int>(std::floor(minX)), static_cast<int>(std::floor(minY)),
                    static_cast<int>(std::ceil(maxX)), static_cast<int>(std::ceil(maxY))};
  }
};

TEST_F(CarPreviewPicture, TheCarLiesInsideTheBoxTheCameraPredictsAndADragTurnsIt) {
  OpenHub();
  Frame();
  qzCarPreview& preview = *Section().preview;
  ASSERT_NE(preview.shown, nullptr);
  ASSERT_NE(preview.GetRenderTexture(), nullptr);
  qzMesh mesh(preview.shown->chassisModels[0], u"");
  const qzBox bounds = mesh.Bounds();

  for (float angle : {0.0f, 1.2f}) {
    SCOPED_TRACE(angle);
    const std::vector<uint32_t> pixels = Picture(preview, angle);
    SavePicture("hub_car_preview_" + std::to_string(static_cast<int>(angle * 10)), pixels, kWidth, kHeight);
    const PixelBox drawn = DrawnBox(pixels);
    const PixelBox predicted = Predicted(*preview.shown, bounds, angle);
    ASSERT_FALSE(drawn.Empty()) << "the car is drawn";
    EXPECT_GE(drawn.left, predicted.left - 1);
    EXPECT_LE(drawn.right, predicted.right + 1);
    EXPECT_GE(drawn.top, predicted.top - 1);
    EXPECT_LE(drawn.bottom, predicted.bottom + 1);
    // And it fills a good part of the box rather than a corner of it.
    EXPECT_GT(drawn.right - drawn.left, (predicted.right - predicted.left) / 2);
  }

  // Before any world is loaded the world box is zero: the map constants
  // the preview sets stay finite.
  for (const char16_t* name : {u"InvExtentsX", u"InvExtentsZ"}) {
    const qzShaderVariable* variable = g_gameSession->ObjectParams().Find(InternShaderVariable(name));
    ASSERT_NE(variable, nullptr) << qzWideToUtf8(name);
    ASSERT_NE(variable->Data(), nullptr);
    float value = 1.0f;
    std::memcpy(&value, variable->Data(), sizeof value);
    EXPECT_EQ(value, 0.0f) << qzWideToUtf8(name);
  }

  // A drag to the right turns the car the other way round the vertical axis.
  const std::vector<uint32_t> before = Picture(preview, 0.0f);
  input.mouse = qzIntPoint{static_cast<int32_t>(preview.x + 200.0f), static_cast<int32_t>(preview.y + 90.0f)};
  input.Press({255});
  input.held.insert(255);
  Frame(0.0);
  input.motion = qzVector3{20.0f, 0.0f, 0.0f};
  Frame(0.0);
  input.motion = qzVector3();
  EXPECT_NEAR(preview.angle, -0.4f, 1e-4f);
  input.held.clear();
  const std::vector<uint32_t> turned = Picture(preview, preview.angle);
  SavePicture("hub_car_preview_dragged", turned, kWidth, kHeight);
  EXPECT_NE(DrawnBox(turned).right - DrawnBox(turned).left, DrawnBox(before).right - DrawnBox(before).left);
}

// The game's own sample car in the game's own car shaders, lit by the sky
// set the hub loads: the preview shows it, not a black picture.
class SampleCarPreview : public CarPreviewPicture {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    const std::filesystem::path game(GameDir());
    for (const char* folder : {"Shaders", "Vehicles", "Skies"})
      std::filesystem::copy(
          game / folder, Path(folder),
          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    MakeMission("Contact1_C1", "missionName 70001\n");
  }
};

TEST_F(SampleCarPreview, TheSampleCarIsDrawnInItsShadersColours) {
  OpenHub();
  Frame();
  qzCarPreview& preview = *Section().preview;
  ASSERT_NE(preview.shown, nullptr);
  EXPECT_EQ(preview.shown->name, u"Scooter1");
  const std::vector<uint32_t> pixels = Picture(preview, 0.6f);
  SavePicture("hub_sample_car_preview", pixels, kWidth, kHeight);
  const qzBox bounds = qzMesh(preview.shown->chassisModels[0], u"").Bounds();
  const PixelBox predicted = Predicted(*preview.shown, bounds, 0.6f);
  const PixelBox drawn = DrawnBox(pixels);
  ASSERT_FALSE(drawn.Empty()) << "the car is drawn";
  EXPECT_GE(drawn.left, predicted.left - 1);
  EXPECT_LE(drawn.right, predicted.right + 1);
  // Most of the box the car spans on screen is car, and the evening sun
  // lights the body's two faces in view differently (without the sky set
  // the body is one flat colour).
  size_t covered = 0;
  std::set<uint32_t> colours;
  for (int y = drawn.top; y <= drawn.bottom; ++y)
    for (int x = drawn.left; x <= drawn.right; ++x) {
      const uint32_t pixel = pixels[static_cast<size_t>(y * kWidth + x)] & 0x00FFFFFFu;
      if (pixel == 0) continue;
      ++covered;
      colours.insert(pixel);
    }
  const size_t area = static_cast<size_t>((drawn.right - drawn.left + 1) * (drawn.bottom - drawn.top + 1));
  EXPECT_GT(covered, area / 3) << covered << " of " << area;
  EXPECT_GE(colours.size(), 3u);
}

}  // namespace
