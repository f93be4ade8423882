// The map and shadow pictures of the whole world, rendered on OpenGL: their
// sizes, the TGA header and row order read by hand, the orientation and
// colours read by ImageMagick (coloured patches near the +x and +z ends),
// pass 0 only in the shadow picture, one file per press of Enter, and the
// refusals for a world box with nothing to show.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/world/session/devtools_fixture.h"

namespace {

// Flat patches on the ground: red near the +x end and green near the +z end
// in pass 1, yellow in pass 0 only (the shadow casters).
class Patches : public NotingEntity {
 public:
  Patches() {
    onRender = [](const qzRender& r) {
      qzVideo* video = g_engine->Video();
      auto patch = [&](float x0, float x1, float z0, float z1, const qzColour& colour) {
        const qzVector3 a(x0, 0, z0), b(x1, 0, z0), c(x1, 0, z1), d(x0, 0, z1);
        video->DrawDebugTriangle(a, b, c, colour);
        video->DrawDebugTriangle(a, c, d, colour);
      };
      if (r.pass == 1) {
        patch(1500, 1900, -200, 200, qzColour{1, 0, 0, 1});
        patch(-200, 200, 350, 480, qzColour{0, 1, 0, 1});
      }
      if (r.pass == 0) patch(-1000, -800, -300, -200, qzColour{1, 1, 0, 1});
    };
  }
};

class WorldImageTest : public GLDevToolsTest {
 protected:
  void SetUp() override {
    GLDevToolsTest::SetUp();
    session->World().worldBox = qzBox{qzVector3(0, 0, 0), qzVector3(2000, 100, 500)};
    Add(new Patches);
    engine.SetMLP(session.get(), false);
  }
  void Step() { engine.ProcessInput(kStep); }

  // R G B of a pixel of the picture as ImageMagick shows it (x right, y down;
  // -auto-orient applies the file's bottom-left origin to the rows).
  static std::string Pixel(const std::string& file, int x, int y) {
    const std::string p = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
    return CommandOutput("convert-im6.q16 '" + file + "' -auto-orient -alpha off -format '%[fx:int(255*" + p +
                         ".r+0.5)] %[fx:int(255*" + p + ".g+0.5)] %[fx:int(255*" + p + ".b+0.5)]' info:");
  }
  static std::vector<uint8_t> Bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(WorldImageTest, MAndEnterWriteTheMapWithTheLongerSideAt2048AndPlusXAtTheBottom) {
  input.held = {50};
  Step();
  EXPECT_FALSE(std::filesystem::exists("GeneratedMap.TGA")) << "M alone does nothing";
  input.Press({28});
  Step();
  ASSERT_TRUE(std::filesystem::exists("GeneratedMap.TGA"));
  EXPECT_EQ(CommandOutput("identify-im6.q16 -format '%w %h' GeneratedMap.TGA"), "512 2048");

  const std::vector<uint8_t> bytes = Bytes("GeneratedMap.TGA");
  ASSERT_EQ(bytes.size(), 18u + 4u * 512u * 2048u);
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 8, 32, 0};
  EXPECT_TRUE(std::equal(header, header + 18, bytes.begin()));
  // Rows from the bottom: the red patch near +x lies near the file's start.
  auto fileRgb = [&](int x, int y) {
    const size_t at = 18 + 4 * (static_cast<size_t>(2047 - y) * 512 + static_cast<size_t>(x));
    return std::to_string(bytes[at + 2]) + " " + std::to_string(bytes[at + 1]) + " " + std::to_string(bytes[at]);
  };

  // Image x follows the world's z (-500 .. 500), image y its x (-2000 .. 2000).
  const struct {
    int x, y;
    const char* rgb;
  } probes[] = {
      {256, 1894, "255 0 0"},  // x 1700, z 0
      {468, 1024, "0 255 0"},  // x 0, z 415
      {25, 51, "0 0 255"},     // the far corner: the clear colour
      {256, 153, "0 0 255"},   // x -1700: nothing mirrored there
      {44, 1024, "0 0 255"},   // z -415
      {128, 563, "0 0 255"},   // the pass-0 patch is not on the map
  };
  for (const auto& p : probes) {
    EXPECT_EQ(Pixel("GeneratedMap.TGA", p.x, p.y), p.rgb) << p.x << ", " << p.y;
    EXPECT_EQ(fileRgb(p.x, p.y), p.rgb) << p.x << ", " << p.y;
  }
  EXPECT_EQ(video->GetRenderTarget(), nullptr) << "the screen is the target again";
  EXPECT_EQ(video->GetDepthStencil(), nullptr);
}

TEST_F(WorldImageTest, SAndEnterWriteTheSquareShadowPictureOncePerPressWithPassZero) {
  input.held = {31};
  Step();
  EXPECT_FALSE(std::filesystem::exists("GeneratedShadow.TGA")) << "S alone does nothing";
  input.Press({28});
  Step();
  ASSERT_TRUE(std::filesystem::exists("GeneratedShadow.TGA"));
  EXPECT_FALSE(std::filesystem::exists("GeneratedMap.TGA"));
  EXPECT_EQ(CommandOutput("identify-im6.q16 -format '%w %h' GeneratedShadow.TGA"), "2048 2048");
  const struct {
    int x, y;
    const char* rgb;
  } probes[] = {
      {1024, 1894, "255 0 0"},     // x 1700, z 0
      {896, 563, "255 255 0"},     // the pass-0 patch
      {20, 20, "255 255 255"},     // the clear colour
      {1024, 153, "255 255 255"},  // x -1700
  };
  for (const auto& p : probes) EXPECT_EQ(Pixel("GeneratedShadow.TGA", p.x, p.y), p.rgb) << p.x << ", " << p.y;

  // Enter still down is no new press; the next press writes again.
  std::filesystem::remove("GeneratedShadow.TGA");
  input.held = {31, 28};
  Step();
  EXPECT_FALSE(std::filesystem::exists("GeneratedShadow.TGA"));
  input.held = {31};
  input.Press({28});
  Step();
  EXPECT_TRUE(std::filesystem::exists("GeneratedShadow.TGA"));
}

TEST_F(WorldImageTest, AToolCallsTheGeneratorWithoutACameraAndEmptyOrThinWorldsAreRefused) {
  ASSERT_TRUE(GenerateWorldMap(session->World(), nullptr));
  EXPECT_EQ(Pixel("GeneratedMap.TGA", 256, 1894), "255 0 0");
  std::filesystem::remove("GeneratedMap.TGA");

  LogCapture lines;
  session->World().worldBox = qzBox{};
  EXPECT_FALSE(GenerateWorldMap(session->World(), camera));
  EXPECT_FALSE(GenerateWorldShadow(session->World(), camera));
  EXPECT_EQ(lines.Count("the world box is empty"), 2) << lines.All();
  // A side under one pixel.
  session->World().worldBox = qzBox{qzVector3(), qzVector3(2000, 10, 0.5f)};
  EXPECT_FALSE(GenerateWorldMap(session->World(), camera));
  EXPECT_TRUE(lines.Saw("GeneratedMap.TGA: the world box is too thin")) << lines.All();
  EXPECT_TRUE(GenerateWorldShadow(session->World(), camera)) << "the square picture has no thin side";
  EXPECT_FALSE(std::filesystem::exists("GeneratedMap.TGA"));
  // The square world gives the whole square.
  session->World().worldBox = qzBox{qzVector3(), qzVector3(700, 10, 700)};
  ASSERT_TRUE(GenerateWorldMap(session->World(), camera));
  EXPECT_EQ(CommandOutput("identify-im6.q16 -format '%w %h' GeneratedMap.TGA"), "2048 2048");
}

}  // namespace
