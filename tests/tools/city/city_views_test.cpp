// The city's visibility file and mini-map picture: the top view turned into
// the mini-map's axes (a small picture whose every texel says where it came
// from), the generated picture's header refused where it lies, and the built
// files: a version-3 visibility file with the build's split count over the
// city's world box in which every cell sees something, and a map whose roads
// and roofs lie where the sources put them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/tools/city/sample_city_sources.h"
#include "tools/city/city_map.h"

namespace {

// A TGA of 32-bit texels as the engine writes it: rows from the bottom.
std::vector<uint8_t> Tga(int32_t width, int32_t height, const std::vector<uint32_t>& topDown) {
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;
  out[12] = static_cast<uint8_t>(width);
  out[14] = static_cast<uint8_t>(height);
  out[16] = 32;
  for (int32_t row = height - 1; row >= 0; --row)
    for (int32_t x = 0; x < width; ++x)
      for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<uint8_t>(topDown[static_cast<size_t>(row * width + x)] >> (8 * k)));
  return out;
}

TEST(CityMap, TheTopViewTurnsSoTheWorldsXRunsAcrossAndItsZUpwards) {
  // The generator's view: z across (columns 0 to 2), x down (rows 0 and 1);
  // texel = 0x10 x row + column.
  const std::vector<uint32_t> texels = {0x00, 0x01, 0x02, 0x10, 0x11, 0x12};
  qzCityPicture view;
  std::string error;
  ASSERT_TRUE(ReadGeneratedPicture(Tga(3, 2, texels), view, error)) << error;
  EXPECT_EQ(view.texels, texels) << "rows stored from the bottom come out from the top";

  const qzCityPicture map = TurnToMinimap(view);
  ASSERT_EQ(map.width, 2);
  ASSERT_EQ(map.height, 3);
  // Top row: the largest z (view column 2), x rising to the right (view rows).
  EXPECT_EQ(map.texels, (std::vector<uint32_t>{0x02, 0x12, 0x01, 0x11, 0x00, 0x10}));
}

TEST(CityMap, ShrinkingAveragesEachBlockAndDropsWhatDoesNotFill) {
  qzCityPicture picture;
  picture.width = 5;  // the fifth column and third row fill no block of two
  picture.height = 3;
  picture.texels = {0xFF000000, 0xFF000003, 0x00102030, 0x00102030, 0xFFFFFFFF, 0xFF000000, 0xFF000002, 0x00102030,
                    0x00102031, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  const qzCityPicture small = Shrink(picture, 2);
  ASSERT_EQ(small.width, 2);
  ASSERT_EQ(small.height, 1);
  // (3 + 2) / 4 rounds to 1; (0x30 x 3 + 0x31) / 4 rounds to 0x30.
  EXPECT_EQ(small.texels, (std::vector<uint32_t>{0xFF000001, 0x00102030}));
}

TEST(CityMap, APictureThatIsNotTheGeneratorsIsRefused) {
  const std::vector<uint8_t> good = Tga(2, 2, {1, 2, 3, 4});
  struct Case {
    const char* what;
    size_t at;  // the byte changed, or the length kept
    int value;  // -1: cut the file at `at`
  };
  const Case cases[] = {{"cut inside the header", 10, -1},
                        {"cut inside the pixels", 18 + 15, -1},
                        {"colour-mapped", 1, 1},
                        {"run-length compressed", 2, 10},
                        {"24-bit", 16, 24},
                        {"no width", 12, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> file = good;
    if (c.value < 0) file.resize(c.at);
    else file[c.at] = static_cast<uint8_t>(c.value);
    qzCityPicture out;
    std::string error;
    EXPECT_FALSE(ReadGeneratedPicture(file, out, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

class SampleCityViewsTest : public SampleCityBuiltTest {};

// Little-endian reads that fail the test past the end.
struct Reader {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  bool ok = true;
  uint32_t U32() {
    if (at + 4 > bytes.size()) {
      ok = false;
      return 0;
    }
    const uint32_t v =
        bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    at += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() {
    const uint32_t v = U32();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
};

TEST_F(SampleCityViewsTest, TheVisibilityFileHasEveryCellOfTheCitySeeingSomething) {
  namespace fs = std::filesystem;
  EXPECT_FALSE(fs::exists(game + "/Maps/WorldUnmerged.QZV")) << "only the merged file is shipped";
  const std::vector<uint8_t> bytes = Bytes(game + "/Maps/World.QZV");
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "QZ2");
  Reader r{bytes, 3};
  EXPECT_EQ(r.I32(), 3) << "version";
  const int32_t split = r.I32();
  EXPECT_EQ(split, 10) << "the build's split count";
  float box[6];
  for (float& f : box) f = r.F32();
  const qzCityRect& g = source.ground;
  EXPECT_FLOAT_EQ(box[0], (g.x1 + g.x2) / 2);
  EXPECT_FLOAT_EQ(box[2], (g.z1 + g.z2) / 2);
  EXPECT_FLOAT_EQ(box[3], (g.x2 - g.x1) / 2);
  EXPECT_FLOAT_EQ(box[5], (g.z2 - g.z1) / 2);
  r.I32();  // base entity ID
  const int32_t cells = r.I32();
  // Cells along the shorter side: the split count; along the longer, in proportion.
  const float shorter = std::min(box[3], box[5]);
  EXPECT_EQ(cells, static_cast<int32_t>(split * box[3] / shorter) * static_cast<int32_t>(split * box[5] / shorter));
  int32_t blind = 0;
  for (int32_t c = 0; c < cells && r.ok; ++c) {
    for (int i = 0; i < 6; ++i) r.F32();
    const int32_t entities = r.I32();
    ASSERT_TRUE(entities >= 0 && static_cast<size_t>(entities) * 4 <= bytes.size() - r.at) << "cell " << c;
    r.at += static_cast<size_t>(entities) * 4;
    blind += entities == 0 ? 1 : 0;
    const int32_t nodes = r.I32();
    ASSERT_TRUE(nodes >= 0 && static_cast<size_t>(nodes) * 4 <= bytes.size() - r.at) << "cell " << c;
    r.at += static_cast<size_t>(nodes) * 4;
  }
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.at, bytes.size()) << "nothing after the last cell";
  EXPECT_EQ(blind, 0) << "the ground reaches into every cell";
}

TEST_F(SampleCityViewsTest, TheMiniMapShowsRoadsAndRoofsWhereTheSourcesPutThem) {
  const std::vector<uint8_t> bytes = Bytes(game + "/Textures/Map.QZT");
  // "QZ2", kind, frames, bias, 0, image width and height, 0, format, levels;
  // then the first level: width, height, byte count, texels.
  ASSERT_GT(bytes.size(), 48u);
  Reader header{bytes, 19};
  const int32_t width = header.I32(), height = header.I32();
  EXPECT_EQ(bytes[31], 5) << "R8G8B8";
  const qzCityRect& g = source.ground;
  EXPECT_NEAR(static_cast<float>(width) / static_cast<float>(height), (g.x2 - g.x1) / (g.z2 - g.z1), 0.01f)
      << "x across, z up, at one scale";
  ASSERT_GE(bytes.size(), 48u + 3u * static_cast<size_t>(width) * static_cast<size_t>(height));
  // The brightness (r + g + b) over a rectangle of the world, by its median
  // texel, inside the rectangle's edges: x from the left, z from the top down.
  std::vector<int> all;
  for (size_t i = 48; i + 2 < 48 + 3 * static_cast<size_t>(width) * static_cast<size_t>(height); i += 3)
    all.push_back(bytes[i] + bytes[i + 1] + bytes[i + 2]);
  auto median = [](std::vector<int> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
  };
  auto over = [&](const qzCityRect& rect) {
    const auto column = [&](float x) { return static_cast<int32_t>((x - g.x1) / (g.x2 - g.x1) * width); };
    const auto row = [&](float z) { return static_cast<int32_t>((g.z2 - z) / (g.z2 - g.z1) * height); };
    std::vector<int> texels;
    for (int32_t r = row(rect.z2) + 1; r < row(rect.z1); ++r)
      for (int32_t c = column(rect.x1) + 1; c < column(rect.x2); ++c)
        texels.push_back(all[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)]);
    return median(texels);
  };
  // The open ground covers most of the map; roofs are the darkest, asphalt
  // lies between. The short corner pieces of road at the junctions are left
  // out: the traffic lights' glow and the lamps' pools fill them.
  const float ground = static_cast<float>(median(all));
  EXPECT_GT(ground, 300.0f);
  for (const qzCityBuilding& b : source.buildings)
    EXPECT_LT(over(b.rect), 0.42f * ground) << "no roof for " << b.place.Text();
  int streets = 0;
  for (const qzCityRoad& road : source.roads) {
    if (std::max(road.rect.x2 - road.rect.x1, road.rect.z2 - road.rect.z1) < 100.0f) continue;
    ++streets;
    const int brightness = over(road.rect);
    EXPECT_GT(brightness, 0.42f * ground) << road.name << " is as dark as a roof";
    EXPECT_LT(brightness, 0.8f * ground) << road.name << " is as bright as the open ground";
  }
  EXPECT_GE(streets, 5);
}

}  // namespace
