// Textures, render targets and depth surfaces on the recording device: the
// format fallbacks answered from scripted capabilities, creation failures,
// sizes per handle kind, clones, render-target binding, read-back and the
// reset path.
#include <gtest/gtest.h>

#include <memory>

#include "render/video/depth_stencil.h"
#include "render/video/device_texture.h"
#include "tests/render/video/video_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// Each test starts with a created video and an empty call record, so the calls it sees are its
// own. Tests that need other capabilities call Make, which repeats the same steps on a newly
// scripted device.
class TextureTest : public RecordingVideoTest {
 protected:
  void SetUp() override {
    RecordingVideoTest::SetUp();
    Create();
    adapter_->ClearCalls();
  }
  // The first set scripts which formats pass the device's format check, the second which depth
  // formats match the colour format. The tests let go of their handles before calling this again,
  // because it puts another video in place of the one that made them.
  void Make(std::set<uint32_t> formats, std::set<uint32_t> depthMatches = {sysFmtD24S8, sysFmtD16, sysFmtD32}) {
    sysRecordingScript script;
    script.formats = std::move(formats);
    script.depthMatches = std::move(depthMatches);
    MakeVideo(script);
    Create();
    adapter_->ClearCalls();
  }
  // The picture fills the texture, as both pairs of sizes are equal, so no padding is involved.
  // The result is null when no format in the fallback list is supported.
  std::unique_ptr<qzTexture> Texture2D(int32_t format, int32_t width, int32_t height, bool renderTarget = false,
                                       int32_t levels = 1) {
    qzTextureDesc desc;
    desc.format = format;
    desc.width = desc.textureWidth = width;
    desc.height = desc.textureHeight = height;
    desc.levels = levels;
    desc.renderTarget = renderTarget ? 1 : 0;
    return std::unique_ptr<qzTexture>(video_->CreateTexture(&desc));
  }
  // Gives 0 both for a null handle and for one without a device texture, so a failed creation
  // shows up as a plain mismatch in a comparison.
  uint32_t DeviceFormat(const qzTexture* texture) const {
    return texture && texture->DeviceTexture() ? texture->DeviceTexture()->Format() : 0;
  }
  // Keeps the recorded order and the full text with arguments, so callers can compare sequences as
  // well as counts. The match is on the beginning of the call only.
  std::vector<std::string> Matching(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : Calls()) {
      if (call.compare(0, prefix.size(), prefix) == 0) out.push_back(call);
    }
    return out;
  }
};

TEST_F(TextureTest, FormatsFallBackInTheOrderOfTheTables) {
  struct Case {
    int32_t asked;
    std::set<uint32_t> supported;
    uint32_t expected;  // 0: no texture
  };
  // Where several formats are offered, the winner shows the order: DXT1 takes DXT3 before DXT5,
  // and A8 takes L8 even though the device has A8 itself. The rows expecting 0 show that a
  // supported format outside the asked format's list is not used.
  const Case cases[] = {
      {qzTextureFormatDXT1, {sysFmtDXT3, sysFmtDXT5, sysFmtX8R8G8B8}, sysFmtDXT3},
      {qzTextureFormatDXT1, {sysFmtR5G6B5, sysFmtX8R8G8B8}, sysFmtX8R8G8B8},
      {qzTextureFormatA8, {sysFmtA8, sysFmtL8}, sysFmtL8},
      {qzTextureFormatA8, {sysFmtA8}, sysFmtA8},
      {qzTextureFormatA8R8G8B8, {sysFmtA4R4G4B4, sysFmtDXT1}, sysFmtA4R4G4B4},
      {qzTextureFormatR8G8B8, {sysFmtR5G6B5}, sysFmtR5G6B5},
      {qzTextureFormatX8R8G8B8, {sysFmtR8G8B8, sysFmtDXT1}, sysFmtR8G8B8},
      {qzTextureFormatR32F, {sysFmtA8, sysFmtA8R8G8B8}, sysFmtA8},
      {qzTextureFormatA16B16G16R16F, {sysFmtA32B32G32R32F}, sysFmtA32B32G32R32F},
      {qzTextureFormatA32B32G32R32F, {sysFmtA16B16G16R16F}, sysFmtA16B16G16R16F},
      {qzTextureFormatDXT5, {sysFmtA4R4G4B4, sysFmtA8R8G8B8}, sysFmtA8R8G8B8},
      {qzTextureFormatR8G8B8, {sysFmtA8R8G8B8}, 0},
      {qzTextureFormatD24S8, {sysFmtD24S8}, 0},  // depth formats are no textures
      {13, {sysFmtA8R8G8B8}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "asked " << c.asked << ", expected " << c.expected);
    // A new video for each case, because answers about formats are cached and those of the last
    // device would decide this one.
    Make(c.supported);
    std::unique_ptr<qzTexture> texture = Texture2D(c.asked, 8, 8);
    // No usable format means no handle at all, unlike a failure of the device to create the
    // texture, which still gives a handle.
    if (c.expected == 0) {
      EXPECT_EQ(texture, nullptr);
      continue;
    }
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(DeviceFormat(texture.get()), c.expected);
  }
  // Each candidate is asked once, in order, and the answers are cached.
  Make({sysFmtR5G6B5});
  // The handle is dropped at once; what counts is that the second request adds no checks to the
  // six of the first.
  Texture2D(qzTextureFormatR8G8B8, 8, 8);
  Texture2D(qzTextureFormatR8G8B8, 8, 8);
  const std::vector<std::string> checks = Matching("CheckDeviceFormat");
  ASSERT_EQ(checks.size(), 6u);
  // The one supported format stands last, so the search has to walk the whole list and every
  // earlier candidate is seen being refused.
  const uint32_t order[] = {sysFmtR8G8B8, sysFmtX8R8G8B8, sysFmtDXT1, sysFmtDXT3, sysFmtDXT5, sysFmtR5G6B5};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(checks[i], "CheckDeviceFormat usage=0x0 type=3 format=" + std::to_string(order[i]));
  }
}

TEST_F(TextureTest, DepthFormatsMustPassTheCheckAndMatchTheColourFormat) {
  struct Case {
    int32_t asked;
    std::set<uint32_t> formats, matches;
    uint32_t expected;
  };
  // Both sets must hold the format. In the first row D32 and D24S8 pass the check but do not
  // match, which leaves D16; in the third D24S8 matches but fails the check, so D32 is taken.
  const Case cases[] = {
      {qzTextureFormatD32, {sysFmtA8R8G8B8, sysFmtD32, sysFmtD24S8, sysFmtD16}, {sysFmtD16}, sysFmtD16},
      {qzTextureFormatD16, {sysFmtA8R8G8B8, sysFmtD24S8, sysFmtD32}, {sysFmtD24S8, sysFmtD32}, sysFmtD24S8},
      {qzTextureFormatD24S8, {sysFmtA8R8G8B8, sysFmtD32}, {sysFmtD32, sysFmtD24S8}, sysFmtD32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Make(c.formats, c.matches);
    std::unique_ptr<qzDepthStencil> depth(video_->CreateDepthStencil({32, 16}, c.asked, true, nullptr));
    auto* surface = static_cast<qzDepthStencilSurface*>(depth.get());
    EXPECT_EQ(surface->d3dFormat, c.expected);
    ASSERT_NE(surface->surface, nullptr);
    // Depth surfaces, like render targets, are created after one eviction of managed textures.
    EXPECT_EQ(Matching("EvictManagedResources").size(), 1u);
    EXPECT_EQ(Matching("CreateDepthStencilSurface").back(),
              "CreateDepthStencilSurface #2 32x16 format=" + std::to_string(c.expected) + " multisample=0 discard=1");
  }
  // Nothing supported: the surface is made without a device surface, with the warnings.
  Make({sysFmtA8R8G8B8}, {});
  LogCapture log;
  std::unique_ptr<qzDepthStencil> depth(video_->CreateDepthStencil({32, 16}, qzTextureFormatD16, false, nullptr));
  // A depth handle comes back even so, and its null device surface is the sign of failure. The
  // format is logged as 0 because none was chosen.
  EXPECT_EQ(static_cast<qzDepthStencilSurface*>(depth.get())->surface, nullptr);
  for (const char* line : {"D3D9Video: Failed creating DepthStencil surface", "D3D9Video: Size = 32, 16",
                           "D3D9Video: Format = 0", "D3D9Video: AutoDiscard = 0"}) {
    EXPECT_TRUE(log.Saw(line)) << line;
  }
}

TEST_F(TextureTest, FailedCreationsStillGiveHandlesAndSayWhy) {
  sysRecordingScript script;
  script.failResources = true;
  MakeVideo(script);
  Create();
  LogCapture log;
  std::unique_ptr<qzTexture> flat = Texture2D(qzTextureFormatA8R8G8B8, 16, 16);
  ASSERT_NE(flat, nullptr);
  EXPECT_FALSE(flat->IsValid());
  // A failed lock is reported by null bits, so there is nothing to unlock afterwards.
  EXPECT_EQ(flat->LockLevel(nullptr, 0).bits, nullptr);
  qzTextureDesc desc;
  desc.format = qzTextureFormatA8R8G8B8;
  // Serves the cube and the volume alike: the cube takes its edge from the width, and the volume
  // reads textureWidth as its depth, here 4 slices.
  desc.width = desc.height = desc.textureWidth = 4;
  desc.levels = 1;
  desc.type = 1;
  std::unique_ptr<qzTexture> cube(video_->CreateTexture(&desc));
  desc.type = 2;
  std::unique_ptr<qzTexture> volume(video_->CreateTexture(&desc));
  EXPECT_NE(cube, nullptr);
  EXPECT_NE(volume, nullptr);
  EXPECT_TRUE(log.Saw("D3D9Video: Failed creating texture"));
  EXPECT_TRUE(log.Saw("D3D9Video: Failed creating cube texture"));
  EXPECT_TRUE(log.Saw("D3D9Video: Failed creating volume texture"));
}

// Exact float comparison is fine here because the sizes are small whole numbers, which a float
// holds exactly.
void ExpectFullRect(const qzTexture& texture, float width, float height) {
  const qzRect rect = texture.GetFullRect();
  EXPECT_EQ(rect.left, 0.0f);
  EXPECT_EQ(rect.top, 0.0f);
  EXPECT_EQ(rect.right, width);
  EXPECT_EQ(rect.bottom, height);
}

TEST_F(TextureTest, HandlesReportTheSizesOfTheirKind) {
  LogCapture log;
  qzTextureDesc desc;
  desc.format = qzTextureFormatA8R8G8B8;
  desc.width = 100;
  desc.height = 50;
  desc.textureWidth = 128;
  desc.textureHeight = 64;
  desc.levels = 0;  // the whole chain
  std::unique_ptr<qzTexture> flat(video_->CreateTexture(&desc));
  EXPECT_EQ(flat->GetSize().x, 128.0f);
  EXPECT_EQ(flat->GetSize().y, 64.0f);
  EXPECT_EQ(flat->GetImageSize().x, 100.0f);
  EXPECT_EQ(flat->GetImageSize().y, 50.0f);
  // Whole-picture sprites draw the image, not the padding around it.
  ExpectFullRect(*flat, 100.0f, 50.0f);
  // The chain follows the texture size of 128 x 64 and not the picture's 100 x 50: 128, 64, 32,
  // 16, 8, 4, 2, 1 makes eight levels.
  EXPECT_EQ(flat->GetLevelCount(), 8);
  EXPECT_EQ(flat->GetFormat(), qzTextureFormatA8R8G8B8);

  desc.type = 1;
  // The height is still 50 from the flat texture, yet the faces below are 32 x 32, so a cube is
  // sized by its width alone.
  desc.width = 32;
  desc.levels = 1;
  std::unique_ptr<qzTexture> cube(video_->CreateTexture(&desc));
  // Cubes and volumes report 0 as their texture width; their size is found only through the image
  // size.
  EXPECT_EQ(cube->GetWidth(), 0.0f);
  EXPECT_EQ(cube->GetImageSize().x, 32.0f);
  ASSERT_NE(cube->GetFace(5), nullptr);
  // Faces run from 0 to 5, and an index past the end gives null. Slices behave the same, from 0 to
  // depth - 1.
  EXPECT_EQ(cube->GetFace(6), nullptr);
  EXPECT_EQ(cube->GetFace(5)->GetImageSize().y, 32.0f);
  EXPECT_EQ(cube->GetFace(5)->Kind(), qzTextureKindCubeFace);
  ExpectFullRect(*cube->GetFace(5), 32.0f, 32.0f);  // a face knows only its image size

  desc.type = 2;
  desc.width = 16;
  desc.height = 8;
  desc.textureWidth = 4;  // the depth
  std::unique_ptr<qzTexture> volume(video_->CreateTexture(&desc));
  EXPECT_EQ(volume->GetWidth(), 0.0f);
  EXPECT_EQ(volume->GetImageSize().x, 16.0f);
  EXPECT_EQ(volume->GetImageSize().y, 8.0f);
  EXPECT_EQ(volume->GetDepth(), 4);
  EXPECT_EQ(volume->GetLevelCount(), 1);
  ASSERT_NE(volume->GetSlice(3), nullptr);
  EXPECT_EQ(volume->GetSlice(4), nullptr);
  EXPECT_EQ(volume->GetSlice(3)->GetImageSize().x, 16.0f);
  for (const char* line :
       {"D3D9Video: Texture created", "D3D9Video: Cube texture created", "D3D9Video: Volume texture created"}) {
    EXPECT_TRUE(log.Saw(line)) << line;
  }
}

TEST_F(TextureTest, ClonesShareTheDeviceTextureWithDefaultSamplers) {
  std::unique_ptr<qzTexture> texture = Texture2D(qzTextureFormatA8R8G8B8, 8, 8);
  texture->SetName(u"Textures\\A.QZT");
  texture->SetAddressU(3);
  texture->SetAddressV(3);
  texture->SetFilter(false);
  texture->SetMipFilter(false);
  texture->SetLODBias(1.0f);
  // The setter stores the value less 1.5, so 1.0 becomes -0.5. The clone's -1.5 further down is
  // the same sum for a bias of 0.
  EXPECT_EQ(texture->lodBias, -0.5f);
  std::unique_ptr<qzTexture> clone(texture->Clone());
  EXPECT_NE(clone.get(), texture.get());
  EXPECT_EQ(clone->DeviceTexture(), texture->DeviceTexture());
  EXPECT_EQ(clone->Name(), u"Textures\\A.QZT");
  EXPECT_EQ(clone->addressU, 1u);
  EXPECT_EQ(clone->addressV, 1u);
  EXPECT_EQ(clone->minFilter, 2u);
  EXPECT_EQ(clone->mipFilter, 2u);
  EXPECT_EQ(clone->lodBias, -1.5f);
  // The device texture lives while either handle does.
  texture.reset();
  EXPECT_TRUE(clone->IsValid());
  // The device texture is shared by count: dropping the original must not release it, and dropping
  // the clone, the last holder, must.
  EXPECT_FALSE(Called("ReleaseTexture"));
  clone.reset();
  EXPECT_TRUE(Called("ReleaseTexture"));
}

TEST_F(TextureTest, RenderTargetsBindTheirSurfaceAndViewport) {
  qzTextureDesc desc;
  desc.format = qzTextureFormatA8R8G8B8;
  desc.width = desc.textureWidth = 20;
  desc.height = desc.textureHeight = 10;
  desc.levels = 1;
  desc.renderTarget = 1;
  std::unique_ptr<qzTexture> target(video_->CreateTexture(&desc));
  // DEFAULT-pool memory is taken after the managed textures are evicted.
  std::vector<std::string> order;
  for (const std::string& call : Calls()) {
    // Reduces each call to its name, the part before the first space, so the check is on the order
    // and not on the arguments.
    if (call.rfind("Evict", 0) == 0 || call.rfind("CreateTexture", 0) == 0)
      order.push_back(call.substr(0, call.find(' ')));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"EvictManagedResources", "CreateTexture"}));
  desc.type = 2;
  desc.textureWidth = 2;
  std::unique_ptr<qzTexture> volume(video_->CreateTexture(&desc));
  adapter_->ClearCalls();

  video_->SetRenderTarget(target.get());
  EXPECT_EQ(Matching("SetRenderTarget"), std::vector<std::string>{"SetRenderTarget 0 set"});
  EXPECT_EQ(video_->ViewportWidth(), 20);
  EXPECT_EQ(video_->ViewportHeight(), 10);
  // Clears the target bound above, so the read-back below must find opaque red, 0xFFFF0000, in the
  // first and the last of its 20 * 10 pixels.
  video_->Clear(qzClearTarget, qzColour{1, 0, 0, 1}, 1.0f, 0);
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(video_->ReadTexture(target.get(), pixels));
  ASSERT_EQ(pixels.size(), 200u);
  EXPECT_EQ(pixels[0], 0xFFFF0000u);
  EXPECT_EQ(pixels[199], 0xFFFF0000u);

  // A volume slice sets no device target, but the viewport and current target.
  adapter_->ClearCalls();
  video_->SetRenderTarget(volume->GetSlice(1));
  EXPECT_TRUE(Matching("SetRenderTarget").empty());
  EXPECT_EQ(video_->GetRenderTarget(), volume->GetSlice(1));
  EXPECT_EQ(video_->ViewportWidth(), 20);
  // Null goes back to the back buffer and brings back its viewport, 64 wide.
  video_->SetRenderTarget(nullptr);
  EXPECT_EQ(Matching("SetRenderTarget"), std::vector<std::string>{"SetRenderTarget 0 backbuffer"});
  EXPECT_EQ(video_->ViewportWidth(), 64);

  // A lockable render-target surface is read through LockLevel.
  desc.type = 0;
  desc.dynamic = 1;
  std::unique_ptr<qzTexture> surface(video_->CreateRenderTargetSurface(&desc));
  EXPECT_EQ(surface->Kind(), qzTextureKindSurface);
  EXPECT_NE(surface->LockLevel(nullptr, 0).bits, nullptr);
  surface->UnlockLevel(0);

  // Read-back copies 32-bit pixels: a target that fell back to a 16-bit
  // format is refused rather than read past its rows.
  surface.reset();
  // The handles of the first video are released before Make replaces it.
  target.reset();
  volume.reset();
  Make({sysFmtA4R4G4B4});
  desc.type = 0;
  desc.dynamic = 0;
  std::unique_ptr<qzTexture> narrow(video_->CreateTexture(&desc));
  ASSERT_EQ(DeviceFormat(narrow.get()), static_cast<uint32_t>(sysFmtA4R4G4B4));
  EXPECT_FALSE(video_->ReadTexture(narrow.get(), pixels));
  // The vector still held 200 pixels from the earlier read, so a refusal must empty it. The
  // refusal also comes before the device is asked to copy anything.
  EXPECT_TRUE(pixels.empty());
  EXPECT_FALSE(Called("GetRenderTargetData"));
}

TEST_F(TextureTest, ResetMakesEveryDefaultPoolResourceAgainAndKeepsManagedOnes) {
  std::unique_ptr<qzTexture> managed = Texture2D(qzTextureFormatA8R8G8B8, 8, 8);
  std::unique_ptr<qzTexture> target = Texture2D(qzTextureFormatA8R8G8B8, 8, 8, true);
  qzTextureDesc desc;
  desc.format = qzTextureFormatA8R8G8B8;
  desc.width = 4;
  desc.levels = 1;
  desc.type = 1;
  desc.renderTarget = 1;
  std::unique_ptr<qzTexture> cube(video_->CreateTexture(&desc));
  std::unique_ptr<qzDepthStencil> depth(video_->CreateDepthStencil({8, 8}, qzTextureFormatD24S8, false, target.get()));
  // Marks the first texel, so that the check after the reset can tell kept contents from a texture
  // made again.
  qzLockedLevel level = managed->LockLevel(nullptr, 0);
  static_cast<uint32_t*>(level.bits)[0] = 0x12345678;
  managed->UnlockLevel(0);
  sysVideoTexture* kept = managed->DeviceTexture();
  // Binding both makes the reset face resources in use. Direct3D 9 refuses a reset while resources
  // of the default pool are alive.
  video_->SetRenderTarget(target.get());
  video_->SetDepthStencil(depth.get());
  adapter_->ClearCalls();

  video_->CreateOrReset(nullptr, qzVideoSize{64, 48}, nullptr);
  // Needs a check of its own: the list below cuts calls at the first space, so a refused reset
  // would also appear there as "Reset".
  EXPECT_FALSE(Called("Reset refused"));
  EXPECT_EQ(managed->DeviceTexture(), kept);
  EXPECT_EQ(static_cast<uint32_t*>(managed->LockLevel(nullptr, 0).bits)[0], 0x12345678u);
  managed->UnlockLevel(0);
  // Released before the reset, made again after it, in the order textures, depth surfaces.
  std::vector<std::string> order;
  for (const std::string& call : Calls()) {
    if (call.rfind("Release", 0) == 0 || call.rfind("Create", 0) == 0 || call.rfind("Reset", 0) == 0) {
      order.push_back(call.substr(0, call.find(' ')));
    }
  }
  // The two texture releases are the flat target and the cube. The managed texture is missing from
  // both halves, as it must be neither released nor created.
  const std::vector<std::string> expected = {"ReleaseTexture", "ReleaseTexture",    "ReleaseDepthStencil",      "Reset",
                                             "CreateTexture",  "CreateCubeTexture", "CreateDepthStencilSurface"};
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(target->IsValid());
  EXPECT_NE(static_cast<qzDepthStencilSurface*>(depth.get())->surface, nullptr);
  // The target, the cube and the depth surface, with nothing left over from before the reset.
  EXPECT_EQ(adapter_->LiveDefaultPoolResources(), 3);
}

TEST_F(TextureTest, LevelsLoadFromMemoryInAnotherFormat) {
  Make({sysFmtX8R8G8B8});
  std::unique_ptr<qzTexture> texture = Texture2D(qzTextureFormatR8G8B8, 4, 2);
  ASSERT_EQ(DeviceFormat(texture.get()), static_cast<uint32_t>(sysFmtX8R8G8B8));
  // Blue, green, red bytes per texel; the source is wider than the level and
  // only its rectangle (1, 0)-(5, 2) is taken.
  std::vector<uint8_t> source(6 * 3 * 2, 0);
  for (int i = 0; i < 4; ++i) {
    // The first 3 bytes skip the texel left of the rectangle, and red is the third byte of a
    // texel: i = 0 writes 0x10 to byte 5, i = 3 writes 0x40 to byte 14. Row 1 begins at byte 18,
    // where blue comes first in each texel.
    source[static_cast<size_t>(3 + i * 3) + 2] = static_cast<uint8_t>(0x10 * (i + 1));  // red, row 0
    source[static_cast<size_t>(18 + 3 + i * 3)] = 0xEE;                                 // blue, row 1
  }
  // The right and bottom edges are exclusive, so the rectangle is 4 x 2 and fills the level
  // exactly. The pitch of 18 is the full source row, 6 texels of 3 bytes.
  texture->LoadLevelFromMemory(qzIntRect{1, 0, 5, 2}, 0, {source.data(), 18}, qzTextureFormatR8G8B8);
  const qzLockedLevel level = texture->LockLevel(nullptr, 0);
  const auto* texels = static_cast<const uint32_t*>(level.bits);
  // The source has no alpha, so the conversion fills in 0xFF.
  EXPECT_EQ(texels[0], 0xFF100000u);
  EXPECT_EQ(texels[3], 0xFF400000u);
  // Index 4 is the first texel of row 1, which holds as long as the locked rows are 16 bytes apart
  // without padding.
  EXPECT_EQ(texels[4], 0xFF0000EEu);
  texture->UnlockLevel(0);
}

}  // namespace
