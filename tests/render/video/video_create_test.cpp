// Device creation: presentation parameters, the vertex-processing choice,
// shader profiles, display modes, and what a failed creation leaves behind.
#include <gtest/gtest.h>

#include "render/video/texture.h"
#include "tests/render/video/video_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// The tests script an adapter's capabilities, identity, display modes or refusal, bring up a
// device on it, and compare the outcome with what the script should lead to. The script goes in
// through MakeVideo, which must come before Create because it replaces the window, the adapter and
// the video object together. Results are then read from several sides: the parameters the
// recording device was given, the recorded call strings, the video object's own accessors and the
// log. The last two tests cover the paths that end without a device, where calls must still return
// normally.
TEST_F(RecordingVideoTest, PresentationParametersFollowSlotsAndWindow) {
  struct Case {
    size_t slots;
    bool fullScreen;
    uint32_t count;
    uint32_t flags;
  };
  // The back buffer count is the number of slots but at least one: 0 slots give 1, 3 slots give 3.
  // Asking for slots also adds the lockable flag. Full screen changes neither the count nor the
  // flags, only the windowed field.
  const Case cases[] = {
      {0, false, 1, sysPresentFlagDiscardDepthStencil},
      {3, false, 3, sysPresentFlagDiscardDepthStencil | sysPresentFlagLockableBackBuffer},
      {0, true, 1, sysPresentFlagDiscardDepthStencil},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slots);
    MakeVideo(sysRecordingScript{}, c.fullScreen);
    // The slots start as null and the video fills them in through the pointer, so a non-null entry
    // afterwards proves it was written. The cases without slots pass an empty vector, not a null
    // pointer.
    std::vector<qzTexture*> slots(c.slots, nullptr);
    Create(320, 240, &slots);
    ASSERT_NE(Device(), nullptr);
    const sysPresentParameters& p = Device()->Parameters();
    EXPECT_EQ(p.backBufferWidth, 320u);
    EXPECT_EQ(p.backBufferHeight, 240u);
    EXPECT_EQ(p.backBufferFormat, static_cast<uint32_t>(sysFmtA8R8G8B8));
    EXPECT_EQ(p.backBufferCount, c.count);
    EXPECT_EQ(p.flags, c.flags);
    EXPECT_EQ(p.windowed, !c.fullScreen);
    EXPECT_TRUE(p.enableAutoDepthStencil);
    EXPECT_EQ(p.autoDepthStencilFormat, static_cast<uint32_t>(sysFmtD24S8));
    EXPECT_EQ(p.swapEffect, static_cast<uint32_t>(sysSwapEffectDiscard));
    EXPECT_EQ(p.presentationInterval, sysPresentIntervalImmediate);
    EXPECT_EQ(p.deviceWindow, window_->NativeHandle());
    EXPECT_TRUE(video_->IsDeviceCreated());
    EXPECT_EQ(video_->BackBufferWidth(), 320);
    EXPECT_EQ(video_->ViewportWidth(), 320);
    EXPECT_EQ(video_->ViewportHeight(), 240);
    // Each slot holds a surface handle on its back buffer, the caller's to delete.
    for (size_t i = 0; i < slots.size(); ++i) {
      ASSERT_NE(slots[i], nullptr);
      EXPECT_EQ(slots[i]->Kind(), qzTextureKindSurface);
      sysVideoSurface* backBuffer = nullptr;
      Device()->GetBackBuffer(static_cast<uint32_t>(i), &backBuffer);
      EXPECT_EQ(slots[i]->RenderSurface(), backBuffer);
      delete slots[i];
    }
  }
}

TEST_F(RecordingVideoTest, VertexProcessingFollowsCapsAndAdapter) {
  struct Case {
    const char* name;
    uint32_t vertexShaders;
    bool hardwareTnL;
    uint32_t vendor;
    uint32_t device;
    uint32_t processing;
    uint32_t flags;
    int32_t constants;
  };
  // Shaders on an unlisted adapter give hardware processing, low flag bits 3 and 256 constants.
  // Without shaders, T&L decides between mixed (2) and software (0), both with 8192 constants. A
  // listed adapter is treated as if it had no shaders, and both numbers must match: 0x10DE with
  // 0x0187 falls back to mixed, while 0x0188 stays on hardware.
  const Case cases[] = {
      {"shaders", sysVertexShaderVersion(3, 0), true, 0, 0, sysCreateHardwareVertexProcessing, 3, 256},
      {"no shaders, T&L", 0, true, 0, 0, sysCreateMixedVertexProcessing, 2, 8192},
      {"no shaders, no T&L", 0, false, 0, 0, sysCreateSoftwareVertexProcessing, 0, 8192},
      {"listed adapter, T&L", sysVertexShaderVersion(2, 0), true, 0x10DE, 0x0187, sysCreateMixedVertexProcessing, 2,
       8192},
      {"listed adapter", sysVertexShaderVersion(2, 0), false, 0x1002, 0x5157, sysCreateSoftwareVertexProcessing, 0,
       8192},
      {"other device of the vendor", sysVertexShaderVersion(2, 0), true, 0x10DE, 0x0188,
       sysCreateHardwareVertexProcessing, 3, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sysRecordingScript script;
    script.caps.vertexShaderVersion = c.vertexShaders;
    // The whole capability word is replaced, so no other bit from the script's defaults can
    // influence the choice.
    script.caps.devCaps = c.hardwareTnL ? static_cast<uint32_t>(sysDevCapsHwTransformAndLight) : 0u;
    script.identifier.vendorId = c.vendor;
    script.identifier.deviceId = c.device;
    MakeVideo(script);
    Create();
    char expected[64];
    // Called matches prefixes, so the space at the end closes the hex number; without it an
    // expected 0x4 would also accept 0x42.
    std::snprintf(expected, sizeof(expected), "CreateDevice behaviour=0x%x ", c.processing | sysCreateFpuPreserve);
    EXPECT_TRUE(Called(expected)) << Calls().front();
    EXPECT_EQ(video_->BehaviourFlags() & 3u, c.flags);
    EXPECT_EQ(video_->VertexConstantCount(), c.constants);
  }
}

TEST_F(RecordingVideoTest, ShaderProfilesCapTheMajorVersionAtTwo) {
  sysRecordingScript script;
  script.caps.vertexShaderVersion = sysVertexShaderVersion(2, 0);
  script.caps.pixelShaderVersion = sysPixelShaderVersion(3, 0);
  script.identifier = {"drv", "Some adapter", 0x1234, 0x5678};
  MakeVideo(script);
  // The capture has to exist before Create, because the lines it looks for are written during
  // creation.
  LogCapture log;
  Create();
  EXPECT_EQ(video_->VertexProfile(), "vs_2_0");
  EXPECT_EQ(video_->PixelProfile(), "ps_2_0");
  // Only the profile string is capped. The version number keeps what the device reports, as major
  // times ten plus minor: 3.0 reads 30 beside ps_2_0.
  EXPECT_EQ(video_->PixelShaderVersion(), 30);
  EXPECT_EQ(video_->VertexShaderVersion(), 20);
  EXPECT_TRUE(log.Saw("D3D9Video: Created renderer."));
  EXPECT_TRUE(log.Saw("D3D9Video: PixelShaderVersion = ps_2_0"));
  EXPECT_TRUE(log.Saw("D3D9Video: VertexShaderVersion = vs_2_0"));
  EXPECT_EQ(video_->AdapterDescription(), u"Some adapter");
  EXPECT_EQ(video_->AdapterVendorId(), 0x1234u);
}

TEST_F(RecordingVideoTest, DisplayModesListOnlyThirtyTwoBitModes) {
  sysRecordingScript script;
  script.modes = {{640, 480, 60, sysFmtX8R8G8B8}, {800, 600, 60, sysFmtR5G6B5}, {1280, 1024, 75, sysFmtX8R8G8B8}};
  MakeVideo(script);
  Create();
  ASSERT_EQ(video_->DisplayModes().size(), 2u);
  // The 16-bit 800x600 mode is dropped, so index 1 is the third scripted mode.
  EXPECT_EQ(video_->DisplayModes()[1].width, 1280);
  EXPECT_EQ(video_->DisplayModes()[1].height, 1024);
  EXPECT_EQ(video_->DisplayModes()[1].bits, 32);
}

TEST_F(RecordingVideoTest, NoWindowYetMeansNothingHappens) {
  // The call goes straight to the video because the fixture's Create would pass its window.
  video_->CreateOrReset(nullptr, qzVideoSize{64, 48}, nullptr);
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(video_->IsDeviceCreated());
}

// A failed creation is reported once and leaves a video object that every
// later call passes over safely.
TEST_F(RecordingVideoTest, FailedCreationIsLoggedAndLeavesNoDevice) {
  sysRecordingScript script;
  script.failCreate = true;
  MakeVideo(script);
  LogCapture log;
  Create();
  EXPECT_EQ(log.Count("D3D9Video: Cannot create renderer."), 1);
  // The adapter's reason follows, so a failure on a real driver says which step it was.
  EXPECT_EQ(log.Count("D3D9Video: the script refuses the device"), 1);
  EXPECT_FALSE(log.Saw("Created renderer"));
  EXPECT_FALSE(video_->IsDeviceCreated());
  video_->BeginScene();
  video_->Clear(qzClearTarget | qzClearDepth, qzColour{1, 1, 1, 1}, 1.0f, 0);
  video_->EndScene();
  video_->Present();
  video_->SetRenderTarget(nullptr);
  // The vector starts with three values, so finding it empty shows that a failed read clears the
  // caller's buffer.
  std::vector<uint32_t> pixels{1, 2, 3};
  EXPECT_FALSE(video_->ReadFrontBuffer(pixels));
  EXPECT_TRUE(pixels.empty());
  EXPECT_LT(video_->SetGamma(0.5f, 0.0f), 0);
}

}  // namespace
