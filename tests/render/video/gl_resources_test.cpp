// Resources on the OpenGL device, headless: a loaded ".QZT" drawn on a
// textured quad by the device's own program and read back texel for texel,
// DXT decoded by OpenGL against ImageMagick, every vertex element type,
// level locks of cube and volume textures, the reset path, and a level
// saved as a BMP file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/files/folder_source.h"
#include "engine/platform/window.h"
#include "render/video/buffers.h"
#include "render/video/d3d9_video.h"
#include "render/video/depth_stencil.h"
#include "render/video/device_texture.h"
#include "render/video/qzt_decoder.h"
#include "sys/video/gl_device.h"
#include "tests/render/video/texture_file_fixture.h"

namespace {

class GLResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = qzWindow::Create(u"gl resource test", qzIntRect{0, 0, 64, 48}, false);
    ASSERT_NE(window_, nullptr);
    video_.reset(static_cast<D3D9Video*>(CreateVideo()));
    video_->CreateOrReset(window_, qzVideoSize{64, 48}, nullptr);
    ASSERT_TRUE(video_->IsDeviceCreated());
    quadFormat_.reset(video_->CreateVertexFormat({{0, 0, sysDeclTypeFloat4, 0, sysDeclUsagePositionT, 0},
                                                  {0, 16, sysDeclTypeFloat2, 0, sysDeclUsageTexCoord, 0}}));
  }
  void TearDown() override {
    quadFormat_.reset();
    video_.reset();
    delete window_;
  }
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) { folder_.Write(path, bytes); }
  std::unique_ptr<qzTexture> RenderTarget(int32_t width, int32_t height) {
    qzTextureDesc desc;
    desc.format = qzTextureFormatA8R8G8B8;
    desc.width = desc.textureWidth = width;
    desc.height = desc.textureHeight = height;
    desc.levels = 1;
    desc.renderTarget = 1;
    return std::unique_ptr<qzTexture>(video_->CreateTexture(&desc));
  }
  // Draws the texture 1:1 with point sampling into the current target, its
  // top-left texel at pixel (left, top), through a streaming vertex buffer.
  void DrawQuad(qzTexture* texture, float left, float top, float width, float height) {
    if (!stream_) stream_.reset(video_->NewStreamingVertexBuffer(24, 64, true));
    auto* v = static_cast<float*>(stream_->Begin(4));
    ASSERT_NE(v, nullptr);
    // Direct3D 9 pixel centres lie on whole coordinates: edges half a pixel out.
    const float x0 = left - 0.5f, y0 = top - 0.5f, x1 = x0 + width, y1 = y0 + height;
    const float corners[4][6] = {
        {x0, y0, 0, 1, 0, 0}, {x1, y0, 0, 1, 1, 0}, {x0, y1, 0, 1, 0, 1}, {x1, y1, 0, 1, 1, 1}};
    std::memcpy(v, corners, sizeof corners);
    stream_->End();
    texture->SetFilter(false);
    texture->SetMipFilter(false);
    video_->SetVertexFormat(quadFormat_.get());
    video_->SetVertexBuffer(0, stream_->vertices);
    video_->BindTexture(0, texture);
    ASSERT_TRUE(sysDrawBuiltIn(video_->Device(), sysPrimTriangleStrip,
                               static_cast<uint32_t>(stream_->vertices->BaseVertex()), 2));
  }

  TextureGameFolder folder_;
  qzWindow* window_ = nullptr;
  std::unique_ptr<D3D9Video> video_;
  std::unique_ptr<qzVertexFormat> quadFormat_;
  std::unique_ptr<qzStreamingBuffer> stream_;
};

std::vector<uint32_t> Pattern(int32_t width, int32_t height) {
  std::vector<uint32_t> texels(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      texels[static_cast<size_t>(y) * width + x] =
          0xFF000000u | static_cast<uint32_t>(x * 30) << 16 | static_cast<uint32_t>(y * 30) << 8 | 0x40u;
    }
  }
  return texels;
}

TEST_F(GLResourceTest, ALoadedTextureDrawsTexelForTexel) {
  const std::vector<uint32_t> texels = Pattern(8, 8);
  struct Case {
    const char* name;
    uint8_t code;
  };
  for (const Case& c : {Case{"Argb", 0}, Case{"Rgb", 5}}) {
    SCOPED_TRACE(c.name);
    Write(std::string("Textures/") + c.name + ".QZT", WriteQZT(MakeQZTImage(texels, 8, 8, c.code, true)));
    std::unique_ptr<qzTexture> texture(
        video_->LoadTexture(qzWideFromUtf8(std::string("Textures\\") + c.name + ".QZT")));
    ASSERT_TRUE(texture->IsValid());
    std::unique_ptr<qzTexture> target = RenderTarget(16, 12);
    video_->SetRenderTarget(target.get());
    video_->BeginScene();
    video_->Clear(qzClearTarget, qzColour{0, 0, 1, 1}, 1.0f, 0);
    DrawQuad(texture.get(), 4, 2, 8, 8);
    video_->EndScene();
    video_->SetRenderTarget(nullptr);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(video_->ReadTexture(target.get(), pixels));
    ASSERT_EQ(pixels.size(), 16u * 12u);
    for (int32_t y = 0; y < 12; ++y) {
      for (int32_t x = 0; x < 16; ++x) {
        const bool inside = x >= 4 && x < 12 && y >= 2 && y < 10;
        const uint32_t expected = inside ? texels[static_cast<size_t>(y - 2) * 8 + (x - 4)] : 0xFF0000FFu;
        ASSERT_EQ(pixels[static_cast<size_t>(y) * 16 + x], expected) << x << "," << y;
      }
    }
  }
}

TEST_F(GLResourceTest, OpenGLDecodesDxtAsImageMagickDoes) {
  for (const char* name : {"Stone", "Glass"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> reference = ImageMagickDecoding(name);
    const int32_t size = name[0] == 'S' ? 128 : 64;
    ASSERT_EQ(reference.size(), static_cast<size_t>(size * size * 4)) << "sample textures not built";
    Write(std::string("Textures/") + name + ".QZT", SampleTexture(name));
    std::unique_ptr<qzTexture> texture(video_->LoadTexture(qzWideFromUtf8(std::string("Textures\\") + name + ".QZT")));
    EXPECT_EQ(texture->GetFormat(), name[0] == 'S' ? qzTextureFormatDXT1 : qzTextureFormatDXT5);
    std::unique_ptr<qzTexture> target = RenderTarget(size, size);
    video_->SetRenderTarget(target.get());
    DrawQuad(texture.get(), 0, 0, static_cast<float>(size), static_cast<float>(size));
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(video_->ReadTexture(target.get(), pixels));
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint32_t p = pixels[i];
      const int ours[4] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                           static_cast<int>(p & 0xFF), static_cast<int>(p >> 24)};
      for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(ours[k] - reference[i * 4 + k]));
    }
    EXPECT_LE(worst, 2);
  }
}

// Each element type a vertex format may hold reaches the program as
// Direct3D reads it: a quad over the target whose COLOR0 is one element of
// the type, drawn by the fixed-function programs without lighting, must
// come out in the colour Direct3D would give it.
TEST_F(GLResourceTest, EveryElementTypeReachesTheProgramAsDirect3DReadsIt) {
  struct Case {
    const char* name;
    uint8_t type;
    std::vector<uint8_t> bytes;
    uint32_t colour;  // 0xAARRGGBB, each channel within one step
  };
  auto shorts = [](std::initializer_list<uint16_t> values) {
    std::vector<uint8_t> out;
    for (uint16_t v : values) {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
    return out;
  };
  auto floats = [](std::initializer_list<float> values) {
    std::vector<uint8_t> out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
  };
  const Case cases[] = {
      // Bytes B, G, R, A against x, y, z, w.
      {"D3DCOLOR", sysDeclTypeD3DColor, {0x40, 0x80, 0xC0, 0xFF}, 0xFFC08040u},
      {"UBYTE4N", sysDeclTypeUByte4N, {0x40, 0x80, 0xC0, 0xFF}, 0xFF4080C0u},
      // Integers arrive as they are, not scaled; missing y, z are 0 and w is 1.
      {"UBYTE4", sysDeclTypeUByte4, {0, 1, 0, 1}, 0xFF00FF00u},
      {"SHORT2", sysDeclTypeShort2, shorts({1, 0}), 0xFFFF0000u},
      {"SHORT4", sysDeclTypeShort4, shorts({0, 0, 1, 1}), 0xFF0000FFu},
      {"SHORT2N", sysDeclTypeShort2N, shorts({16384, 32767}), 0xFF80FF00u},
      {"SHORT4N", sysDeclTypeShort4N, shorts({32767, 0, 16384, 32767}), 0xFFFF0080u},
      {"USHORT2N", sysDeclTypeUShort2N, shorts({65535, 32768}), 0xFFFF8000u},
      {"USHORT4N", sysDeclTypeUShort4N, shorts({0, 65535, 0, 32768}), 0x8000FF00u},
      {"FLOAT16_2", sysDeclTypeFloat16x2, shorts({0x3C00, 0x3800}), 0xFFFF8000u},
      {"FLOAT16_4", sysDeclTypeFloat16x4, shorts({0, 0, 0x3C00, 0x3800}), 0x800000FFu},
      // Three 10-bit fields; the top two bits mean nothing and w is 1.
      {"UDEC3", sysDeclTypeUDec3, {1, 0, 0x10, 0}, 0xFFFF00FFu},
      {"DEC3N", sysDeclTypeDec3N, {0xFF, 0x01, 0, 0xC0}, 0xFFFF0000u},
      {"FLOAT1", sysDeclTypeFloat1, floats({1}), 0xFFFF0000u},
      {"FLOAT2", sysDeclTypeFloat2, floats({0, 1}), 0xFF00FF00u},
      {"FLOAT3", sysDeclTypeFloat3, floats({0.25f, 0, 1}), 0xFF4000FFu},
      {"FLOAT4", sysDeclTypeFloat4, floats({1, 1, 0, 0.5f}), 0x80FFFF00u},
  };
  sysVideoDevice* device = video_->Device();
  std::unique_ptr<qzTexture> target = RenderTarget(4, 4);
  video_->SetRenderTarget(target.get());
  device->SetRenderState(sysRsLighting, 0);
  device->SetRenderState(sysRsZEnable, 0);
  device->SetRenderState(sysRsCullMode, sysCullNone);
  device->SetTextureStageState(0, sysTssColorOp, sysTopSelectArg1);
  device->SetTextureStageState(0, sysTssColorArg1, sysTaDiffuse);
  device->SetTextureStageState(0, sysTssAlphaOp, sysTopSelectArg1);
  device->SetTextureStageState(0, sysTssAlphaArg1, sysTaDiffuse);
  const float corners[6][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f},  {1, -1, 0.5f},
                               {-1, 1, 0.5f}, {1, -1, 0.5f}, {-1, -1, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint16_t stride = static_cast<uint16_t>(12 + c.bytes.size());
    std::unique_ptr<qzVertexFormat> format(video_->CreateVertexFormat(
        {{0, 0, sysDeclTypeFloat3, 0, sysDeclUsagePosition, 0}, {0, 12, c.type, 0, sysDeclUsageColor, 0}}));
    std::unique_ptr<qzVertexBuffer> buffer(video_->CreateVertexBuffer(stride, 6, false, true));
    auto* bytes = static_cast<uint8_t*>(buffer->Lock({0, 6}, 0));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 6; ++i) {
      std::memcpy(bytes + i * stride, corners[i], 12);
      std::memcpy(bytes + i * stride + 12, c.bytes.data(), c.bytes.size());
    }
    buffer->Unlock();
    device->Clear(sysClearTarget, 0xFF123456u, 1.0f, 0);
    device->SetVertexDeclaration(format->Record()->declaration.get());
    device->SetStreamSource(0, buffer->DeviceBuffer(), 0, stride);
    ASSERT_EQ(device->DrawPrimitive(sysPrimTriangleList, 0, 2), sysOk);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetVertexDeclaration(nullptr);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(video_->ReadTexture(target.get(), pixels));
    for (int shift = 0; shift < 32; shift += 8) {
      const int ours = static_cast<int>((pixels[5] >> shift) & 0xFF);
      const int expected = static_cast<int>((c.colour >> shift) & 0xFF);
      EXPECT_LE(std::abs(ours - expected), 1) << std::hex << pixels[5] << " against " << c.colour;
    }
  }
  video_->SetRenderTarget(nullptr);
}

TEST_F(GLResourceTest, CubeFacesAndVolumeLevelsKeepWhatWasWrittenOrDrawn) {
  qzTextureDesc desc;
  desc.format = qzTextureFormatA8R8G8B8;
  desc.type = 1;
  desc.width = 4;
  desc.levels = 2;
  std::unique_ptr<qzTexture> cube(video_->CreateTexture(&desc));
  for (int32_t face = 0; face < 6; ++face) {
    for (int32_t level = 0; level < 2; ++level) {
      const qzLockedLevel locked = cube->GetFace(face)->LockLevel(nullptr, level);
      ASSERT_NE(locked.bits, nullptr);
      static_cast<uint32_t*>(locked.bits)[0] = static_cast<uint32_t>(face * 16 + level);
      cube->GetFace(face)->UnlockLevel(level);
    }
  }
  // A second lock of a corner of a level reads back what the device holds.
  const qzIntRect corner{0, 0, 1, 1};
  for (int32_t face = 0; face < 6; ++face) {
    const qzLockedLevel locked = cube->GetFace(face)->LockLevel(&corner, 1);
    EXPECT_EQ(static_cast<uint32_t*>(locked.bits)[0], static_cast<uint32_t>(face * 16 + 1));
    cube->GetFace(face)->UnlockLevel(1);
  }
  // A face of a render-target cube is drawn into on its own.
  desc.renderTarget = 1;
  desc.levels = 1;
  std::unique_ptr<qzTexture> target(video_->CreateTexture(&desc));
  for (int32_t face : {4, 1}) {
    video_->SetRenderTarget(target->GetFace(face));
    EXPECT_EQ(video_->ViewportWidth(), 4);
    video_->Clear(qzClearTarget, qzColour{0, static_cast<float>(face) / 4.0f, 0, 1}, 1.0f, 0);
  }
  video_->SetRenderTarget(nullptr);
  for (int32_t face : {4, 1}) {
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(video_->ReadTexture(target->GetFace(face), pixels));
    const uint32_t green = face == 4 ? 0xFF00FF00u : 0xFF003F00u;
    EXPECT_EQ(pixels, std::vector<uint32_t>(16, green)) << face;
  }

  desc.type = 2;
  desc.width = 4;
  desc.height = 2;
  desc.textureWidth = 3;
  desc.levels = 1;
  std::unique_ptr<qzTexture> volume(video_->CreateTexture(&desc));
  auto* box = static_cast<qzVolumeTexture*>(volume.get());
  sysLockedBox locked;
  ASSERT_TRUE(box->LockBox(0, &locked));
  EXPECT_EQ(locked.rowPitch, 16);
  EXPECT_EQ(locked.slicePitch, 32);
  static_cast<uint32_t*>(locked.bits)[2 * 8 + 7] = 0xCAFEF00Du;  // the last texel of slice 2
  box->UnlockBox(0);
  ASSERT_TRUE(box->LockBox(0, &locked));
  EXPECT_EQ(static_cast<uint32_t*>(locked.bits)[2 * 8 + 7], 0xCAFEF00Du);
  box->UnlockBox(0);
}

// Level locks share one copy in process memory from texture to texture: a
// part of a level never written still reads and lands as zeros, not as what
// the last lock of another texture left; and a whole level loaded from
// memory in its own format, which goes to OpenGL without a lock, reads back
// as given, beside one that needed converting.
TEST_F(GLResourceTest, LevelLocksLeaveNothingOfOtherTexturesAndWholeLoadsArriveAsGiven) {
  const auto make = [this](int32_t side, int32_t format) {
    qzTextureDesc desc;
    desc.format = format;
    desc.width = desc.height = desc.textureWidth = desc.textureHeight = side;
    desc.levels = 1;
    return std::unique_ptr<qzTexture>(video_->CreateTexture(&desc));
  };
  // What the device holds, read back through a lock of the whole level.
  const auto read = [](qzTexture* texture, std::vector<uint32_t>& out) {
    const qzLockedLevel level = texture->LockLevel(nullptr, 0);
    if (!level.bits) return false;
    const auto side = static_cast<int32_t>(texture->GetWidth());
    out.assign(static_cast<size_t>(side) * side, 0u);
    for (int32_t y = 0; y < side; ++y)
      std::memcpy(&out[static_cast<size_t>(y) * side], static_cast<uint8_t*>(level.bits) + y * level.pitch,
                  static_cast<size_t>(side) * 4);
    texture->UnlockLevel(0);
    return true;
  };
  std::unique_ptr<qzTexture> big = make(64, qzTextureFormatA8R8G8B8);
  qzLockedLevel locked = big->LockLevel(nullptr, 0);
  ASSERT_NE(locked.bits, nullptr);
  for (int32_t y = 0; y < 64; ++y)
    std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch), 64, 0xDEADBEEFu);
  big->UnlockLevel(0);

  std::unique_ptr<qzTexture> fresh = make(16, qzTextureFormatA8R8G8B8);
  const qzIntRect corner{4, 4, 6, 6};
  locked = fresh->LockLevel(&corner, 0);
  ASSERT_NE(locked.bits, nullptr);
  EXPECT_EQ(*static_cast<uint32_t*>(locked.bits), 0u) << "a level never written reads as zeros";
  *static_cast<uint32_t*>(locked.bits) = 0xFF123456u;
  fresh->UnlockLevel(0);
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(read(fresh.get(), pixels));
  std::vector<uint32_t> expected(16 * 16, 0u);
  expected[4 * 16 + 4] = 0xFF123456u;
  EXPECT_EQ(pixels, expected);

  std::vector<uint32_t> image(16 * 16);
  for (size_t i = 0; i < image.size(); ++i) image[i] = 0xFF000000u | static_cast<uint32_t>(i * 977);
  std::unique_ptr<qzTexture> whole = make(16, qzTextureFormatA8R8G8B8);
  whole->LoadLevelFromMemory(qzIntRect{0, 0, 16, 16}, 0, qzLockedLevel{image.data(), 16 * 4}, qzTextureFormatA8R8G8B8);
  ASSERT_TRUE(read(whole.get(), pixels));
  EXPECT_EQ(pixels, image);
  // From a wider picture: the rows keep their own pitch.
  std::vector<uint32_t> wide(32 * 16, 0u);
  for (int32_t y = 0; y < 16; ++y)
    std::copy_n(&image[static_cast<size_t>(y) * 16], 16, &wide[static_cast<size_t>(y) * 32]);
  whole->LoadLevelFromMemory(qzIntRect{0, 0, 16, 16}, 0, qzLockedLevel{wide.data(), 32 * 4}, qzTextureFormatA8R8G8B8);
  ASSERT_TRUE(read(whole.get(), pixels));
  EXPECT_EQ(pixels, image);
  // A level that converts goes through a lock and holds the same.
  std::unique_ptr<qzTexture> converted = make(16, qzTextureFormatX8R8G8B8);
  converted->LoadLevelFromMemory(qzIntRect{0, 0, 16, 16}, 0, qzLockedLevel{image.data(), 16 * 4},
                                 qzTextureFormatA8R8G8B8);
  ASSERT_TRUE(read(converted.get(), pixels));
  EXPECT_EQ(pixels, image);
}

TEST_F(GLResourceTest, ResetMakesDefaultPoolResourcesAgainAndTheyStillDraw) {
  const std::vector<uint32_t> texels = Pattern(4, 4);
  qzTextureDesc desc;
  desc.format = qzTextureFormatA8R8G8B8;
  desc.width = desc.height = desc.textureWidth = desc.textureHeight = 4;
  desc.levels = 1;
  std::unique_ptr<qzTexture> managed(video_->CreateTexture(&desc));
  managed->LoadLevelFromMemory(qzIntRect{0, 0, 4, 4}, 0, {const_cast<uint32_t*>(texels.data()), 16},
                               qzTextureFormatA8R8G8B8);
  // New back buffers; then the same again, which the device keeps, its
  // released resources made again from their old stores.
  for (const qzVideoSize size : {qzVideoSize{32, 32}, qzVideoSize{32, 32}}) {
    std::unique_ptr<qzTexture> target = RenderTarget(8, 8);
    std::unique_ptr<qzDepthStencil> depth(video_->CreateDepthStencil({8, 8}, qzTextureFormatD16, true, target.get()));
    DrawQuad(managed.get(), 0, 0, 4, 4);  // makes the streaming buffer

    video_->CreateOrReset(nullptr, size, nullptr);
    EXPECT_EQ(video_->BackBufferWidth(), size.width);
    EXPECT_NE(stream_->vertices->DeviceBuffer(), nullptr);
    EXPECT_TRUE(target->IsValid());
    EXPECT_NE(static_cast<qzDepthStencilSurface*>(depth.get())->surface, nullptr);
    video_->SetRenderTarget(target.get());
    video_->SetDepthStencil(depth.get());
    video_->Clear(qzClearTarget | qzClearDepth, qzColour{0, 0, 0, 1}, 1.0f, 0);
    DrawQuad(managed.get(), 2, 2, 4, 4);
    video_->SetDepthStencil(nullptr);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(video_->ReadTexture(target.get(), pixels));
    EXPECT_EQ(pixels[2 * 8 + 2], texels[0]) << "the managed texture kept its texels";
    EXPECT_EQ(pixels[5 * 8 + 5], texels[15]);
    EXPECT_EQ(pixels[0], 0xFF000000u);
    video_->SetRenderTarget(nullptr);
  }
}

// A reset releases every DEFAULT-pool resource and makes each again, and the
// device hands the released stores to the new ones: two alike must still get
// one each, or drawing into one would show in the other.
TEST_F(GLResourceTest, TwoTargetsMadeAgainAtAResetKeepTheirOwnPixels) {
  std::unique_ptr<qzTexture> red = RenderTarget(8, 8), green = RenderTarget(8, 8);
  video_->CreateOrReset(nullptr, qzVideoSize{64, 48}, nullptr);
  video_->SetRenderTarget(red.get());
  video_->Clear(qzClearTarget, qzColour{1, 0, 0, 1}, 1.0f, 0);
  video_->SetRenderTarget(green.get());
  video_->Clear(qzClearTarget, qzColour{0, 1, 0, 1}, 1.0f, 0);
  video_->SetRenderTarget(nullptr);
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(video_->ReadTexture(red.get(), pixels));
  EXPECT_EQ(pixels, std::vector<uint32_t>(64, 0xFFFF0000u));
  ASSERT_TRUE(video_->ReadTexture(green.get(), pixels));
  EXPECT_EQ(pixels, std::vector<uint32_t>(64, 0xFF00FF00u));
}

TEST_F(GLResourceTest, ALevelSavesAsABmpFile) {
  std::unique_ptr<qzTexture> target = RenderTarget(5, 3);
  video_->SetRenderTarget(target.get());
  video_->Clear(qzClearTarget, qzColour{1, 0.5f, 0, 1}, 1.0f, 0);
  video_->SetRenderTarget(nullptr);
  ASSERT_TRUE(target->SaveToFile(u"Shot.bmp"));
  const std::vector<uint8_t> bmp = ReadBytes(folder_.File("Shot.bmp"));
  ASSERT_EQ(bmp.size(), 54u + 5 * 3 * 4);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(bmp[18], 5);
  EXPECT_EQ(bmp[22], 3);
  EXPECT_EQ(bmp[28], 32);
  // Blue, green, red, alpha.
  EXPECT_EQ(bmp[54], 0x00);
  EXPECT_EQ(bmp[55], 0x7F);
  EXPECT_EQ(bmp[56], 0xFF);
  EXPECT_EQ(bmp[57], 0xFF);

  // Only the image part of the level is saved, its bottom row first.
  qzTextureDesc desc;
  desc.format = qzTextureFormatA8R8G8B8;
  desc.width = 3;
  desc.height = 2;
  desc.textureWidth = desc.textureHeight = 4;
  desc.levels = 1;
  std::unique_ptr<qzTexture> texture(video_->CreateTexture(&desc));
  const std::vector<uint32_t> texels = Pattern(4, 4);
  texture->LoadLevelFromMemory(qzIntRect{0, 0, 4, 4}, 0, {const_cast<uint32_t*>(texels.data()), 16},
                               qzTextureFormatA8R8G8B8);
  ASSERT_TRUE(texture->SaveToFile(u"Part.bmp"));
  const std::vector<uint8_t> part = ReadBytes(folder_.File("Part.bmp"));
  ASSERT_EQ(part.size(), 54u + 3 * 2 * 4);
  std::vector<uint32_t> stored(6);
  std::memcpy(stored.data(), part.data() + 54, 24);
  EXPECT_EQ(stored, (std::vector<uint32_t>{texels[4], texels[5], texels[6], texels[0], texels[1], texels[2]}));
}

}  // namespace
