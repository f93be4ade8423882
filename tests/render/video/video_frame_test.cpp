// A frame on the recording device: scene states and statistics, clear colour
// packing, the gamma ramp, and reading the shown frame back for screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/render/video/video_fixture.h"

namespace {

// These tests draw frames without a real graphics driver and check what reaches the device and
// what can be read back from it. Commands go through the video object to the recording device,
// which keeps render states, the gamma ramp and pixels as well as a list of call strings. Tests
// that compare the whole list clear it first, so that creation calls don't count. The read-back
// tests place a scripted window on a scripted display, clear to known colours, present, and then
// examine single pixels or count them.
TEST_F(RecordingVideoTest, BeginSceneSendsStatesOnlyWhenTheyChange) {
  Create();
  // A count of 5 is planted so that the zero after the scene shows a reset, not an untouched
  // default.
  video_->Statistics().DrawCalls = 5;
  video_->BeginScene();
  video_->EndScene();
  EXPECT_EQ(video_->Statistics().DrawCalls, 0);
  EXPECT_EQ(Device()->RenderState(sysRsCullMode), static_cast<uint32_t>(sysCullNone));
  EXPECT_EQ(Device()->RenderState(sysRsFillMode), static_cast<uint32_t>(sysFillSolid));

  // With the list emptied and no state changed, a second scene must produce just its begin and end
  // calls.
  adapter_->ClearCalls();
  video_->BeginScene();
  video_->EndScene();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"BeginScene", "EndScene"}));

  video_->SetWireframe(true);
  video_->BeginScene();
  video_->EndScene();
  EXPECT_EQ(Device()->RenderState(sysRsFillMode), static_cast<uint32_t>(sysFillWireframe));
}

TEST_F(RecordingVideoTest, ClearPacksTheColourByTruncationKeepingLowBits) {
  Create();
  struct Case {
    qzColour colour;
    uint32_t packed;
  };
  // Channels are scaled by 255 and packed as alpha, red, green, blue from the top byte down. The
  // third row shows why the low 8 bits are cut out: 382 is 0x17E, and its extra bit would
  // otherwise spill into alpha and make it 01.
  const Case cases[] = {
      {{1.0f, 1.0f, 1.0f, 1.0f}, 0xFFFFFFFFu},
      {{0.5f, 0.0f, 0.25f, 1.0f}, 0xFF7F003Fu},  // 127.5 and 63.75 truncate
      {{1.5f, 0.0f, 0.0f, 0.0f}, 0x007E0000u},   // 382 keeps its low 8 bits
      {{-0.1f, 0.0f, 0.0f, 1.0f}, 0xFFE70000u},  // -25.5 truncates to -25 = 0x...E7
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackColour(c.colour), c.packed);
    adapter_->ClearCalls();
    video_->Clear(qzClearTarget | qzClearDepth | qzClearStencil, c.colour, 1.0f, 0);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "Clear flags=7 colour=0x%08x z=1 stencil=0", c.packed);
    EXPECT_EQ(Calls(), std::vector<std::string>{expected});
  }
}

TEST_F(RecordingVideoTest, GammaRampMatchesTheFormulaAndStaysInRange) {
  Create();
  // A failed ASSERT leaves only this lambda, so the remaining ramps are still checked.
  auto expectRamp = [this](float black, float clip, auto entry) {
    SCOPED_TRACE(testing::Message() << black << ", " << clip);
    EXPECT_EQ(video_->SetGamma(black, clip), 0);
    const sysGammaRamp& ramp = Device()->GammaRamp();
    for (int i = 0; i < 256; ++i) {
      ASSERT_EQ(ramp.red[i], entry(i)) << "entry " << i;
      ASSERT_EQ(ramp.green[i], ramp.red[i]);
      ASSERT_EQ(ramp.blue[i], ramp.red[i]);
    }
  };
  expectRamp(0.0f, 0.0f, [](int i) { return i * 256; });
  // Black 0.1 gives a floor of 6553 (0.1 * 65535, truncated), and clip 0.25 flattens 64 entries at
  // each end. The 128 between climb by 65536 / 128 = 512. Entry 179 is 65433, but entry 180 would
  // be 65945, past the 16-bit range, so it is held at 65535.
  expectRamp(0.1f, 0.25f, [](int i) {
    return i < 64 ? 6553 : i < 192 ? std::min(6553 + (i - 64) * 512, 65535) : 65535;
  });
  // Out-of-range settings are pulled into 0..1 instead of writing past the ramp.
  expectRamp(-2.0f, -1.0f, [](int i) { return i * 256; });
  expectRamp(0.0f, 3.0f, [](int) { return 65535; });
  expectRamp(5.0f, 0.0f, [](int) { return 65535; });
  // NaN counts as 0 for both settings and gives the plain ramp.
  expectRamp(NAN, NAN, [](int i) { return i * 256; });
  // The video's own copy holds the last ramp set, whose top entry is 255 * 256 = 65280, not 65535.
  EXPECT_EQ(video_->GammaRamp().red[255], 65280);
}

TEST_F(RecordingVideoTest, ReadFrontBufferReturnsTheShownClientArea) {
  sysRecordingScript script;
  script.displayMode = {200, 100, 60, sysFmtX8R8G8B8};
  script.windowLeft = 30;
  script.windowTop = 20;
  MakeVideo(script);
  // This must follow MakeVideo, which makes a new window. The rectangle agrees with the scripted
  // corner: 30 + 64 = 94 and 20 + 48 = 68.
  window_->clientRect = qzIntRect{30, 20, 94, 68};
  Create(64, 48);
  video_->BeginScene();
  video_->Clear(qzClearTarget, qzColour{0, 0, 1, 1}, 1.0f, 0);
  // Right and bottom are exclusive, and the clear that follows is confined to this rectangle:
  // pixel (19, 8) turns red while (20, 8) and (19, 9) stay blue.
  video_->SetViewport(nullptr, qzRect{10, 5, 20, 9}, 0.0f, 1.0f);
  video_->Clear(qzClearTarget, qzColour{1, 0, 0, 1}, 1.0f, 0);
  video_->SetRenderTarget(nullptr);  // back to the whole back buffer
  video_->EndScene();
  video_->Present();

  std::vector<uint32_t> pixels;
  ASSERT_TRUE(video_->ReadFrontBuffer(pixels));
  ASSERT_EQ(pixels.size(), 64u * 48u);
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 64 + x]; };
  EXPECT_EQ(at(0, 0), 0xFF0000FFu);
  EXPECT_EQ(at(10, 5), 0xFFFF0000u);
  EXPECT_EQ(at(19, 8), 0xFFFF0000u);
  EXPECT_EQ(at(20, 8), 0xFF0000FFu);
  EXPECT_EQ(at(19, 9), 0xFF0000FFu);
  EXPECT_EQ(at(63, 47), 0xFF0000FFu);
}

// A window whose frame would hang over the display's edge: the shot is still
// the whole frame, taken where it lies on the display (a shot cut at the
// screen's edge showed black there). A frame larger than the display keeps
// the region the display holds, and nothing is read from beyond it.
TEST_F(RecordingVideoTest, ReadFrontBufferTakesTheWholeFrameWhereverTheWindowStands) {
  const struct {
    const char* what;
    uint32_t displayWidth, displayHeight;
    int32_t left, top;
    int visibleWidth, visibleHeight;  // of the frame's top-left part in the shot
  } rows[] = {
      {"past the right edge and above the top", 100, 60, 80, -10, 64, 48},
      {"past the bottom", 100, 60, 0, 30, 64, 48},
      {"larger than the display", 50, 40, 10, 5, 50, 40},
  };
  for (const auto& row : rows) {
    sysRecordingScript script;
    script.displayMode = {row.displayWidth, row.displayHeight, 60, sysFmtX8R8G8B8};
    script.windowLeft = row.left;
    script.windowTop = row.top;
    MakeVideo(script);
    window_->clientRect = qzIntRect{row.left, row.top, row.left + 64, row.top + 48};
    Create(64, 48);
    video_->Clear(qzClearTarget, qzColour{0, 1, 0, 1}, 1.0f, 0);
    video_->Present();
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(video_->ReadFrontBuffer(pixels)) << row.what;
    ASSERT_EQ(pixels.size(), 64u * 48u);
    int shown = 0, black = 0;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y) * 64 + x];
        const bool visible = x < row.visibleWidth && y < row.visibleHeight;
        // A pixel of the wrong colour adds to neither count, so one of the totals below falls
        // short. For the 50x40 display they are 2000 shown and 3072 - 2000 = 1072 black, where
        // black has zero alpha too.
        shown += visible && p == 0xFF00FF00u;
        black += !visible && p == 0u;
      }
    }
    EXPECT_EQ(shown, row.visibleWidth * row.visibleHeight) << row.what;
    EXPECT_EQ(black, 64 * 48 - row.visibleWidth * row.visibleHeight) << row.what;
  }
}

TEST_F(RecordingVideoTest, ReadFrontBufferFailsWhenTheReadBackFails) {
  // The two passes break different steps: first the surface that receives the copy, then the front
  // buffer read itself. A fresh script each time keeps the failures apart.
  for (int failure = 0; failure < 2; ++failure) {
    sysRecordingScript script;
    (failure == 0 ? script.failPlainSurface : script.failFrontBuffer) = true;
    MakeVideo(script);
    Create();
    video_->Present();
    std::vector<uint32_t> pixels(5, 7);
    EXPECT_FALSE(video_->ReadFrontBuffer(pixels)) << failure;
    EXPECT_TRUE(pixels.empty());
  }
}

TEST_F(RecordingVideoTest, UnpairedPopKeepsTheBackBuffer) {
  Create();
  // Nothing was pushed, so the pops return null. A null render target stands for the back buffer,
  // and the viewport keeps its width of 64.
  EXPECT_EQ(video_->PopRenderTarget(), nullptr);
  EXPECT_EQ(video_->PopDepthStencil(), nullptr);
  EXPECT_EQ(video_->GetRenderTarget(), nullptr);
  EXPECT_TRUE(Called("SetRenderTarget 0 backbuffer"));
  EXPECT_EQ(video_->ViewportWidth(), 64);
}

}  // namespace
