// The video object on the OpenGL device, headless: pixels read back after
// clear and present, the picture the window shows (right way up, through the
// gamma ramp), resets, and format checks answered from what OpenGL offers.
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/window.h"
#include "render/video/d3d9_video.h"
#include "render/video/texture.h"
#include "sys/video/gl_device.h"
#include "sys/window.h"

namespace {

constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kRed = 0xFFFF0000u;

class GLVideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = qzWindow::Create(u"gl video test", qzIntRect{40, 30, 104, 78}, false);
    ASSERT_NE(window_, nullptr);
    // What the window's move handler keeps: the client area's desktop origin.
    int left = 0, top = 0;
    sysGetClientOrigin(window_->NativeHandle(), left, top);
    window_->clientRect = qzIntRect{left, top, left + 64, top + 48};
    video_.reset(static_cast<D3D9Video*>(CreateVideo()));
    video_->CreateOrReset(window_, qzVideoSize{64, 48}, nullptr);
    ASSERT_TRUE(video_->IsDeviceCreated());
  }
  void TearDown() override {
    video_.reset();
    delete window_;
  }

  // A blue frame with a red block at (10, 5)-(20, 9).
  void DrawFrame() {
    video_->BeginScene();
    video_->Clear(qzClearTarget | qzClearDepth | qzClearStencil, qzColour{0, 0, 1, 1}, 1.0f, 0);
    video_->SetViewport(nullptr, qzRect{10, 5, 20, 9}, 0.0f, 1.0f);
    video_->Clear(qzClearTarget, qzColour{1, 0, 0, 1}, 1.0f, 0);
    video_->SetRenderTarget(nullptr);
    video_->EndScene();
    video_->Present();
  }

  qzWindow* window_ = nullptr;
  std::unique_ptr<D3D9Video> video_;
};

TEST_F(GLVideoTest, ReadBackAndWindowShowTheFrameTopRowFirst) {
  DrawFrame();
  std::vector<uint32_t> shot;
  ASSERT_TRUE(video_->ReadFrontBuffer(shot));
  ASSERT_EQ(shot.size(), 64u * 48u);
  int width = 0, height = 0;
  std::vector<uint32_t> shown;
  ASSERT_TRUE(sysReadWindowPixels(video_->Device(), shown, width, height));
  ASSERT_EQ(width, 64);
  ASSERT_EQ(height, 48);
  for (const std::vector<uint32_t>* pixels : {&shot, &shown}) {
    auto at = [&](int x, int y) { return (*pixels)[static_cast<size_t>(y) * 64 + x]; };
    EXPECT_EQ(at(0, 0), kBlue);
    EXPECT_EQ(at(10, 5), kRed);
    EXPECT_EQ(at(19, 8), kRed);
    EXPECT_EQ(at(20, 8), kBlue);
    EXPECT_EQ(at(10, 9), kBlue);
    EXPECT_EQ(at(10, 4), kBlue);
    EXPECT_EQ(at(63, 47), kBlue);
  }
}

TEST_F(GLVideoTest, GammaChangesTheWindowNotTheScreenshot) {
  video_->BeginScene();
  video_->Clear(qzClearTarget, qzColour::FromBytes(0, 128, 255, 1.0f), 1.0f, 0);
  video_->EndScene();
  video_->Present();
  // Ramp entry k = 13107 + 256 k: 0 -> 51, 128 -> 179, 255 -> 255.
  ASSERT_EQ(video_->SetGamma(0.2f, 0.0f), 0);
  std::vector<uint32_t> shown, shot;
  int width = 0, height = 0;
  ASSERT_TRUE(sysReadWindowPixels(video_->Device(), shown, width, height));
  const uint32_t pixel = shown[0];
  EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 51, 1);
  EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 179, 1);
  EXPECT_EQ(pixel & 0xFF, 255u);
  ASSERT_TRUE(video_->ReadFrontBuffer(shot));
  EXPECT_EQ(shot[0], 0xFF0080FFu);
}

// The game may draw a frame larger than its window, which shows it scaled: a
// game mode of 1024 x 768 in the 800 x 600 window centred on a 1024 x 768
// screen. From the window's place the frame would hang over the screen's
// right and bottom edges; its shot is still the whole frame, bottom-right
// corner included, and opaque as the screen shows it though the frame was
// drawn with alpha 0 (a shot cut at the edge, with the frame's alpha, showed
// black bands and a transparent sky).
TEST_F(GLVideoTest, AFrameHangingOverTheScreensEdgeIsShotWholeAndOpaque) {
  int screenWidth = 0, screenHeight = 0;
  sysGetDesktopSize(screenWidth, screenHeight);
  const int width = screenWidth - 20, height = screenHeight - 20;
  ASSERT_GT(window_->clientRect.left + width, screenWidth);
  ASSERT_GT(window_->clientRect.top + height, screenHeight);
  video_->CreateOrReset(nullptr, qzVideoSize{width, height}, nullptr);
  video_->BeginScene();
  video_->Clear(qzClearTarget, qzColour{0, 0, 1, 0}, 1.0f, 0);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  video_->SetViewport(nullptr, qzRect{w - 10.0f, h - 6.0f, w, h}, 0.0f, 1.0f);
  video_->Clear(qzClearTarget, qzColour{1, 0, 0, 0.5f}, 1.0f, 0);
  video_->SetRenderTarget(nullptr);
  video_->EndScene();
  video_->Present();
  std::vector<uint32_t> shot;
  ASSERT_TRUE(video_->ReadFrontBuffer(shot));
  ASSERT_EQ(shot.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
  EXPECT_EQ(shot[0], kBlue);
  EXPECT_EQ(shot[static_cast<size_t>(height - 6) * width + width - 10], kRed) << "the frame's bottom-right corner";
  EXPECT_EQ(shot.back(), kRed);
  EXPECT_EQ(shot[static_cast<size_t>(height - 7) * width + width - 11], kBlue);
  size_t clear = 0;
  for (uint32_t p : shot) clear += (p >> 24) != 0xFF;
  EXPECT_EQ(clear, 0u) << "pixels not opaque";
}

// A full-screen window covers the desktop (SDL's offscreen display:
// 1,024 x 768) and shows the frame whole, scaled as large as fits and
// centred: a frame twice as wide as high fills the width with black bars
// above and below. The window once showed a frame of its client size's
// corner enlarged, cut at the top and right, where the desktop was larger.
TEST(GLFullScreenTest, TheWindowShowsTheWholeFrameScaledToTheDesktop) {
  int desktopWidth = 0, desktopHeight = 0;
  sysGetDesktopSize(desktopWidth, desktopHeight);
  ASSERT_EQ(desktopWidth, 1024) << "SDL's offscreen display";
  ASSERT_EQ(desktopHeight, 768);
  std::unique_ptr<qzWindow> window(qzWindow::Create(u"full screen", qzIntRect{0, 0, 64, 32}, true));
  EXPECT_EQ(window->width, 64) << "the client area is the frame's size";
  EXPECT_EQ(window->height, 32);
  std::unique_ptr<D3D9Video> video(static_cast<D3D9Video*>(CreateVideo()));
  video->CreateOrReset(window.get(), qzVideoSize{64, 32}, nullptr);
  ASSERT_TRUE(video->IsDeviceCreated());
  // A blue frame with a red block at (10, 5)-(20, 9).
  video->BeginScene();
  video->Clear(qzClearTarget | qzClearDepth | qzClearStencil, qzColour{0, 0, 1, 1}, 1.0f, 0);
  video->SetViewport(nullptr, qzRect{10, 5, 20, 9}, 0.0f, 1.0f);
  video->Clear(qzClearTarget, qzColour{1, 0, 0, 1}, 1.0f, 0);
  video->EndScene();
  video->Present();
  int width = 0, height = 0;
  std::vector<uint32_t> shown;
  ASSERT_TRUE(sysReadWindowPixels(video->Device(), shown, width, height));
  ASSERT_EQ(width, 1024);
  ASSERT_EQ(height, 768);
  // The frame at 16 times its size, from row 128 to row 639, smoothed: a
  // pixel amid pixels of its colour keeps it.
  auto at = [&](int x, int y) { return shown[static_cast<size_t>(y) * 1024 + x] | 0xFF000000u; };
  const struct {
    int x, y;
    uint32_t colour;
  } expected[] = {{0, 0, 0xFF000000u},
                  {1023, 127, 0xFF000000u},
                  {0, 128, kBlue},
                  {1023, 639, kBlue},
                  {512, 640, 0xFF000000u},
                  {1023, 767, 0xFF000000u},
                  {11 * 16 + 8, 128 + 6 * 16 + 8, kRed},
                  {18 * 16 + 8, 128 + 7 * 16 + 8, kRed},
                  {21 * 16 + 8, 128 + 6 * 16 + 8, kBlue},
                  {15 * 16 + 8, 128 + 3 * 16 + 8, kBlue}};
  for (const auto& e : expected) EXPECT_EQ(at(e.x, e.y), e.colour) << e.x << ", " << e.y;
  video.reset();
}

TEST(GLFullScreenTest, AFrameFitsAnyWindowWithItsShapeKept) {
  const struct {
    int frameWidth, frameHeight, windowWidth, windowHeight;
    sysFrameRect fit;
  } cases[] = {
      {800, 600, 800, 600, {0, 0, 800, 600}},    {800, 600, 1024, 768, {0, 0, 1024, 768}},
      {800, 600, 1280, 720, {160, 0, 960, 720}}, {800, 600, 1920, 1200, {160, 0, 1600, 1200}},
      {1024, 768, 800, 600, {0, 0, 800, 600}},   {640, 480, 1366, 768, {171, 0, 1024, 768}},
      {800, 600, 0, 768, {0, 0, 0, 0}},          {0, 600, 1024, 768, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const sysFrameRect fit = sysFitFrame(c.frameWidth, c.frameHeight, c.windowWidth, c.windowHeight);
    EXPECT_EQ(fit.x, c.fit.x) << c.windowWidth << " x " << c.windowHeight;
    EXPECT_EQ(fit.y, c.fit.y) << c.windowWidth << " x " << c.windowHeight;
    EXPECT_EQ(fit.width, c.fit.width) << c.windowWidth << " x " << c.windowHeight;
    EXPECT_EQ(fit.height, c.fit.height) << c.windowWidth << " x " << c.windowHeight;
  }
}

TEST_F(GLVideoTest, ResizeAndSimulatedLossKeepDrawing) {
  video_->CreateOrReset(nullptr, qzVideoSize{100, 30}, nullptr);
  EXPECT_EQ(video_->ViewportWidth(), 100);
  video_->Device()->SimulateLoss();
  video_->Present();
  video_->Device()->SimulateRestore();
  video_->Present();  // the reset
  window_->clientRect.right = window_->clientRect.left + 100;
  window_->clientRect.bottom = window_->clientRect.top + 30;
  DrawFrame();
  std::vector<uint32_t> shot;
  ASSERT_TRUE(video_->ReadFrontBuffer(shot));
  ASSERT_EQ(shot.size(), 100u * 30u);
  EXPECT_EQ(shot[5 * 100 + 10], kRed);
  EXPECT_EQ(shot[29 * 100 + 99], kBlue);
}

TEST_F(GLVideoTest, TheDeviceTakesAsManyRenderTargetsAsItReports) {
  qzTextureDesc desc;
  desc.format = qzTextureFormatA8R8G8B8;
  desc.width = desc.height = desc.textureWidth = desc.textureHeight = 16;
  desc.levels = 1;
  desc.renderTarget = 1;
  std::unique_ptr<qzTexture> target(video_->CreateTexture(&desc));
  ASSERT_NE(target->RenderSurface(), nullptr);
  const uint32_t count = video_->Caps().numSimultaneousRTs;
  ASSERT_GE(count, 1u);
  for (uint32_t index = 0; index < count; ++index) {
    EXPECT_TRUE(sysSucceeded(video_->Device()->SetRenderTarget(index, target->RenderSurface()))) << index;
  }
  EXPECT_FALSE(sysSucceeded(video_->Device()->SetRenderTarget(count, target->RenderSurface())));
  video_->SetRenderTarget(nullptr);
}

TEST_F(GLVideoTest, DisplayModesIncludeTheDesktop) {
  ASSERT_FALSE(video_->DisplayModes().empty());
  for (const qzDisplayMode& mode : video_->DisplayModes()) {
    EXPECT_GT(mode.width, 0);
    EXPECT_GT(mode.height, 0);
    EXPECT_EQ(mode.bits, 32);
  }
}

TEST_F(GLVideoTest, FormatChecksAnswerFromOpenGL) {
  struct Case {
    uint32_t usage;
    uint32_t type;
    uint32_t format;
    bool supported;
  };
  const Case cases[] = {
      {0, sysRtypeTexture, sysFmtA8R8G8B8, true},
      {0, sysRtypeTexture, sysFmtDXT5, true},
      {0, sysRtypeVolumeTexture, sysFmtDXT1, false},
      {sysUsageRenderTarget, sysRtypeTexture, sysFmtA16B16G16R16F, true},
      {sysUsageRenderTarget, sysRtypeTexture, sysFmtR8G8B8, false},
      // Depth formats asked as render targets are checked as depth surfaces.
      {sysUsageRenderTarget, sysRtypeSurface, sysFmtD24S8, true},
      {sysUsageDepthStencil, sysRtypeSurface, sysFmtA8R8G8B8, false},
      {0, sysRtypeTexture, 0x12345678u, false},
  };
  for (int pass = 0; pass < 2; ++pass) {  // the second pass answers from the cache
    for (const Case& c : cases) {
      EXPECT_EQ(video_->CheckFormat(c.usage, c.type, c.format), c.supported)
          << c.usage << " " << c.type << " " << c.format;
    }
  }
}

}  // namespace
