// The OpenGL device's fixed-function lights: each of the eight slots reaches
// the generated program with its own colour, position and attenuation, and
// only enabled slots light. Colours are worked out by hand from Direct3D's
// lighting formulas (per vertex, identity transforms, so world space is clip
// space).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "sys/video/device.h"
#include "sys/video/device_shaders.h"
#include "sys/video/gl_device.h"
#include "sys/window.h"

namespace {

constexpr int kSize = 16;

struct SlotLight {
  uint32_t slot;
  sysLight light;
  bool enabled;
};

sysLight Directional(float r, float g, float b) {
  sysLight l;
  l.type = sysLightDirectional;
  l.diffuse = {r, g, b, 1.0f};
  l.direction[2] = 1.0f;  // into the screen, onto the quad's front
  return l;
}

class GLLightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sysKeepGLDriverLoaded();
    window_ = sysCreateGLWindow("lights", 0, 0, kSize, kSize, false);
    ASSERT_NE(window_, nullptr);
    adapter_ = sysCreateGLAdapter();
    sysPresentParameters params;
    params.backBufferWidth = params.backBufferHeight = kSize;
    params.backBufferFormat = sysFmtX8R8G8B8;
    params.deviceWindow = window_;
    ASSERT_EQ(adapter_->CreateDevice(window_, 0, &params, &device_), sysOk);
    const sysVertexElement elements[] = {{0, 0, sysDeclTypeFloat3, 0, sysDeclUsagePosition, 0},
                                         {0, 12, sysDeclTypeFloat3, 0, sysDeclUsageNormal, 0},
                                         sysDeclEnd};
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration_), sysOk);
  }
  void TearDown() override {
    declaration_.reset();
    device_.reset();
    adapter_.reset();
    if (window_) sysDestroyWindow(window_);
  }

  // Draws a quad facing the viewer over the whole target with the lights
  // and returns the centre pixel (0xAARRGGBB).
  uint32_t DrawLit(const std::vector<SlotLight>& lights) {
    device_->BeginScene();
    device_->Clear(sysClearTarget, 0, 1.0f, 0);
    device_->SetRenderState(sysRsZEnable, 0);
    device_->SetRenderState(sysRsCullMode, sysCullNone);
    device_->SetRenderState(sysRsLighting, 1);
    device_->SetRenderState(sysRsAmbient, 0);
    sysMaterial material;
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    device_->SetMaterial(material);
    for (uint32_t slot = 0; slot < 8; ++slot) device_->LightEnable(slot, false);
    for (const SlotLight& l : lights) {
      device_->SetLight(l.slot, l.light);
      device_->LightEnable(l.slot, l.enabled);
    }
    // The lit vertex colour alone, whatever texture stage 0 would take.
    device_->SetTextureStageState(0, sysTssColorOp, sysTopSelectArg1);
    device_->SetTextureStageState(0, sysTssColorArg1, sysTaDiffuse);
    device_->SetTextureStageState(0, sysTssAlphaOp, sysTopSelectArg1);
    device_->SetTextureStageState(0, sysTssAlphaArg1, sysTaDiffuse);
    device_->SetVertexDeclaration(declaration_.get());
    const float quad[4][6] = {
        {-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}};
    EXPECT_EQ(device_->DrawPrimitiveUP(sysPrimTriangleStrip, 2, quad, sizeof quad[0]), sysOk);
    device_->EndScene();

    sysVideoSurface* target = nullptr;
    std::unique_ptr<sysVideoSurface> copy;
    EXPECT_EQ(device_->GetRenderTarget(0, &target), sysOk);
    EXPECT_EQ(device_->CreateOffscreenPlainSurface(kSize, kSize, sysFmtA8R8G8B8, sysPoolSystemMem, &copy), sysOk);
    if (!target || !copy || device_->GetRenderTargetData(target, copy.get()) != sysOk) return 0;
    sysLockedRect locked;
    if (copy->LockRect(&locked, nullptr, 0) != sysOk) return 0;
    const uint32_t centre = static_cast<const uint32_t*>(locked.bits)[(kSize / 2) * (locked.pitch / 4) + kSize / 2];
    copy->UnlockRect();
    return centre;
  }

  void* window_ = nullptr;
  std::unique_ptr<sysVideoAdapter> adapter_;
  std::unique_ptr<sysVideoDevice> device_;
  std::unique_ptr<sysVertexDeclaration> declaration_;
};

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

TEST_F(GLLightsTest, EverySlotReachesTheProgramWithItsOwnValues) {
  // A point light half a unit in front of the quad: each corner is sqrt 3
  // away, lit at N.L = 1 / sqrt 3 and attenuated by 1 / (2 sqrt 3), which
  // is 1/6 over the whole quad.
  sysLight point;
  point.type = sysLightPoint;
  point.diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
  point.position[2] = -0.5f;
  point.range = 10.0f;
  point.attenuation1 = 2.0f;
  const struct {
    const char* what;
    std::vector<SlotLight> lights;
    int r, g, b;
  } cases[] = {
      {"slot 1 alone", {{1, Directional(1, 0, 0), true}}, 255, 0, 0},
      {"slots 1 and 7 add", {{1, Directional(0.5f, 0, 0), true}, {7, Directional(0, 0, 1), true}}, 128, 0, 255},
      {"a point light in slot 3", {{3, point, true}}, 0, 43, 0},
      {"a slot set but off", {{0, Directional(1, 0, 0), false}, {2, Directional(0, 1, 0), true}}, 0, 255, 0},
      {"no light at all", {}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const uint32_t pixel = DrawLit(c.lights);
    EXPECT_NEAR(Channel(pixel, 16), c.r, 2) << c.what;
    EXPECT_NEAR(Channel(pixel, 8), c.g, 2) << c.what;
    EXPECT_NEAR(Channel(pixel, 0), c.b, 2) << c.what;
  }
}

}  // namespace
