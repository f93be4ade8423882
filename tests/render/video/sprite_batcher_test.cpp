// The sprite batcher drawn on the OpenGL device and read back: the virtual
// resolution, alignment, texel-exact sprites, colour codes and shadows; and
// on the recording device, one draw per character and the buffer wrap.
#include "render/video/sprite_batcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "render/video/texture.h"
#include "tests/engine/gui/gui_fixture.h"

namespace {

uint32_t Red(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t Green(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t Blue(uint32_t p) { return p & 0xFF; }

class GLSpriteTest : public GLGuiTest {
 protected:
  int32_t Width() const override { return 320; }
  int32_t Height() const override { return 240; }

  void Begin(const qzColour& background = {0, 0, 0, 1}) {
    video->BeginScene();
    video->Clear(qzClearTarget | qzClearDepth | qzClearStencil, background, 1.0f, 0);
  }
  std::vector<uint32_t> End(const char* picture) {
    video->EndScene();
    video->Present();
    std::vector<uint32_t> shot;
    EXPECT_TRUE(video->ReadFrontBuffer(shot));
    if (static_cast<int32_t>(shot.size()) == Width() * Height()) SavePicture(picture, shot, Width(), Height());
    return shot;
  }
  uint32_t At(const std::vector<uint32_t>& shot, int x, int y) const {
    return shot[static_cast<size_t>(y) * Width() + x];
  }

  // A texture of the given texels, A8R8G8B8.
  qzTexture* MakeTexture(int32_t width, int32_t height, const std::vector<uint32_t>& texels) {
    qzTextureDesc desc;
    desc.format = qzTextureFormatA8R8G8B8;
    desc.width = desc.textureWidth = width;
    desc.height = desc.textureHeight = height;
    desc.levels = 1;
    qzTexture* texture = video->CreateTexture(&desc);
    texture->LoadLevelFromMemory(qzIntRect{0, 0, width, height}, 0,
                                 qzLockedLevel{const_cast<uint32_t*>(texels.data()), width * 4},
                                 qzTextureFormatA8R8G8B8);
    owned_.emplace_back(texture);
    return texture;
  }

  std::vector<std::unique_ptr<qzTexture>> owned_;
  void TearDown() override {
    owned_.clear();
    GuiTest::TearDown();
  }
};

}  // namespace

TEST_F(GLSpriteTest, VirtualResolutionPutsItsCentreAtTheScreenCentre) {
  Batcher().SetVirtualResolution(800.0f, 600.0f);
  Begin();
  Batcher().DrawRect(qzRect{400.0f, 300.0f, 420.0f, 320.0f}, qzColour{1, 1, 1, 1}, Batcher().SolidShader());
  Batcher().ResetVirtualResolution();
  // Back to pixels: 20 units are 20 pixels again.
  Batcher().DrawRect(qzRect{20.0f, 20.0f, 40.0f, 40.0f}, qzColour{1, 1, 1, 1}, Batcher().SolidShader());
  const auto shot = End("sprite_virtual_resolution");
  EXPECT_EQ(At(shot, 39, 39) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(At(shot, 40, 39) & 0xFFFFFF, 0u);
  // 800 x 600 onto 320 x 240: (400, 300) is (160, 120), 20 units are 8 pixels.
  EXPECT_EQ(At(shot, 160, 120) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(At(shot, 167, 127) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(At(shot, 159, 120) & 0xFFFFFF, 0u);
  EXPECT_EQ(At(shot, 160, 119) & 0xFFFFFF, 0u);
  EXPECT_EQ(At(shot, 168, 124) & 0xFFFFFF, 0u);
}

TEST_F(GLSpriteTest, AlignmentMovesTheSpriteByItsOwnSize) {
  qzTexture* white = MakeTexture(64, 32, std::vector<uint32_t>(64 * 32, 0xFFFFFFFFu));
  Begin();
  Batcher().DrawSpriteAligned(white, qzRect{0, 0, 64, 32}, 0x12, qzVector2{100, 100}, 0, qzColour{1, 1, 1, 1},
                              Batcher().SolidShader());
  // Anchored to the bottom-right corner of the screen, aligned right and bottom.
  Batcher().DrawSpriteAligned(white, qzRect{0, 0, 8, 8}, 0x24, qzVector2{0, 0}, 0x24, qzColour{1, 0, 0, 1},
                              Batcher().SolidShader());
  const auto shot = End("sprite_alignment");
  // Centred on (100, 100): x 68 to 132, y 84 to 116.
  for (const auto& [x, y] : {std::pair{68, 84}, {131, 84}, {68, 115}, {131, 115}})
    EXPECT_EQ(At(shot, x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
  for (const auto& [x, y] : {std::pair{67, 100}, {132, 100}, {100, 83}, {100, 116}})
    EXPECT_EQ(At(shot, x, y) & 0xFFFFFF, 0u) << x << "," << y;
  EXPECT_EQ(At(shot, Width() - 1, Height() - 1) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(At(shot, Width() - 8, Height() - 8) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(At(shot, Width() - 9, Height() - 1) & 0xFFFFFF, 0u);
}

TEST_F(GLSpriteTest, UnscaledSpritesCopyTheirTexelsExactly) {
  // Alternating columns and a coloured row: any half-texel error blends them.
  std::vector<uint32_t> texels(16 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) texels[y * 16 + x] = y == 3 ? 0xFF00FF00u : (x % 2 ? 0xFFFFFFFFu : 0xFF000000u);
  qzTexture* stripes = MakeTexture(16, 4, texels);
  stripes->SetFilter(true);
  Begin({0, 0, 1, 1});
  Batcher().DrawSprite(stripes, qzRect{0, 0, 16, 4}, qzVector2{20, 30}, qzColour{1, 1, 1, 1}, Batcher().SolidShader());
  // A piece of the texture: columns 4 to 8 of rows 1 to 3.
  Batcher().DrawSprite(stripes, qzRect{4, 1, 8, 4}, qzVector2{50, 30}, qzColour{1, 1, 1, 1}, Batcher().SolidShader());
  const auto shot = End("sprite_texels");
  // llvmpipe weighs linear filtering in 1/256 steps: a texel centre may take
  // a trace of its neighbour. Half a texel off would blend them half and half.
  const auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 3) return false;
    return true;
  };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_TRUE(near(At(shot, 20 + x, 30 + y), texels[y * 16 + x])) << x << "," << y;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_TRUE(near(At(shot, 50 + x, 30 + y), texels[(y + 1) * 16 + x + 4])) << x << "," << y;
  EXPECT_EQ(At(shot, 54, 30) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(GLSpriteTest, ColourCodesTintTheTextThatFollows) {
  qzFont* big =
      qzFont::CreateWithSets(31, u"DejaVu Sans", 30, true, 0.0f, 0.0f, qzColour{1, 1, 1, 1}, qzColour{0, 0, 0, 1});
  Begin();
  // Caret-1 turns red; "^^" draws a red caret; caret-9 draws nothing and keeps red.
  Batcher().DrawText(u"^1A^^B^9C", big, qzVector2{10, 10}, qzColour{1, 1, 1, 1}, Batcher().AlphaShader(), false);
  Batcher().DrawText(u"^2I^", big, qzVector2{10, 100}, qzColour{1, 1, 1, 1}, Batcher().AlphaShader(), false);
  const auto shot = End("sprite_colour_codes");
  int red = 0, other = 0, green = 0;
  const int right = 10 + static_cast<int>(big->Measure(u"A^^BC")) + 2;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < Width(); ++x) {
      const uint32_t p = At(shot, x, y);
      if (Red(p) > 160 && Green(p) < 40 && Blue(p) < 40) {
        ++red;
      } else if (Green(p) > 40 || Blue(p) > 40) {
        ++other;
      }
      if (Red(p) > 160) {
        EXPECT_LT(x, right);
      }
    }
  EXPECT_GT(red, 200);
  EXPECT_EQ(other, 0);
  // The caret at the end of a text is drawn: green pixels right of the I.
  const int caretLeft = 10 + static_cast<int>(big->Measure(u"I"));
  for (int y = 90; y < 160; ++y)
    for (int x = caretLeft; x < caretLeft + 30; ++x) green += Green(At(shot, x, y)) > 160;
  EXPECT_GT(green, 10);
  delete big;
}

TEST_F(GLSpriteTest, RedTextStaysRedWithAndWithoutABorderAndShadowsFallRightAndDown) {
  const qzColour red{1, 0, 0, 1};
  qzFont* bordered = qzFont::CreateWithSets(31, u"DejaVu Sans", 30, false, 0.0f, 2.0f, red, qzColour{0, 0, 0, 1});
  qzFont* plain = qzFont::CreateWithSets(31, u"DejaVu Sans", 30, false, 0.0f, 0.0f, red, qzColour{0, 0, 0, 1});
  Begin({1, 1, 1, 1});
  Batcher().DrawText(u"H", bordered, qzVector2{10, 10}, qzColour{1, 1, 1, 1}, Batcher().AlphaShader(), false);
  Batcher().DrawText(u"H", plain, qzVector2{110, 10}, qzColour{1, 1, 1, 1}, Batcher().AlphaShader(), true);
  const auto shot = End("sprite_red_text");
  int redLeft = 0, redRight = 0, darkLeft = 0, shadow = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 220; ++x) {
      const uint32_t p = At(shot, x, y);
      const bool isRed = Red(p) > 200 && Green(p) < 60 && Blue(p) < 60;
      (x < 100 ? redLeft : redRight) += isRed;
      if (x < 100 && Red(p) < 60 && Green(p) < 60) ++darkLeft;  // the black border
      // Half-alpha black on white: a grey shadow only the right-hand text has.
      if (x >= 100 && Red(p) > 100 && Red(p) < 160 && Green(p) > 100 && Green(p) < 160) ++shadow;
    }
  EXPECT_GT(redLeft, 100);
  EXPECT_GT(redRight, 100);
  EXPECT_GT(darkLeft, 50);
  EXPECT_GT(shadow, 50);
  delete bordered;
  delete plain;
}

// Text drawn from a font's pages shows the same pixels as text drawn from a
// font whose every glyph was made alone (one missing at a time, each in a
// cell of its own): the hub's mission description, in the session's 9-point
// font, showed white specks under its lines, the tops of accented capitals
// of the page row below bleeding into the bottom of the cells above. Drawn
// texel for texel and scaled up (800 x 600 on a 1024 x 768 back buffer).
TEST_F(GLSpriteTest, GlyphsFromAPageShowNothingOfTheirNeighbours) {
  const qzColour white{1, 1, 1, 1}, black{0, 0, 0, 1};
  std::unique_ptr<qzFont> paged(qzFont::CreateWithSets(31, u"DejaVu Sans", 9, false, 0.0f, 0.0f, white, black));
  std::unique_ptr<qzFont> alone(qzFont::Create(u"", u"DejaVu Sans", 9, false, 0.0f, 0.0f, white, black));
  qzWideString all;
  for (uint32_t set : {1u, 2u, 4u, 8u, 16u}) all += qzFont::CharacterSet(set);
  all.erase(std::remove(all.begin(), all.end(), u'^'), all.end());  // no colour codes
  // Lines 12 apart with the shadow, as the hub writes its description.
  const auto draw = [&](qzFont* font, const char* picture) {
    Begin();
    for (size_t at = 0, line = 0; at < all.size(); at += 32, ++line)
      Batcher().DrawText(all.substr(at, 32), font, qzVector2{4.0f, 4.0f + 12.0f * static_cast<float>(line)}, white,
                         Batcher().AlphaShader(), true);
    return End(picture);
  };
  for (const bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "scaled by 1.28" : "texel for texel");
    if (scaled) Batcher().SetVirtualResolution(250.0f, 187.5f);
    const std::vector<uint32_t> fromPages = draw(paged.get(), scaled ? "glyph_pages_scaled" : "glyph_pages");
    const std::vector<uint32_t> fromAlone = draw(alone.get(), scaled ? "glyphs_alone_scaled" : "glyphs_alone");
    Batcher().ResetVirtualResolution();
    ASSERT_EQ(fromPages.size(), fromAlone.size());
    int differ = 0, firstX = -1, firstY = -1, most = 0;
    for (size_t i = 0; i < fromPages.size(); ++i) {
      if ((fromPages[i] & 0xFFFFFF) == (fromAlone[i] & 0xFFFFFF)) continue;
      most = std::max({most, std::abs(static_cast<int>(Red(fromPages[i])) - static_cast<int>(Red(fromAlone[i]))),
                       std::abs(static_cast<int>(Green(fromPages[i])) - static_cast<int>(Green(fromAlone[i])))});
      if (differ++ == 0) firstX = static_cast<int>(i % Width()), firstY = static_cast<int>(i / Width());
    }
    EXPECT_EQ(differ, 0) << "first at (" << firstX << ", " << firstY << "), by up to " << most;
  }
  EXPECT_GT(alone->Pages().size(), 0u);
}

namespace {
using SpriteDrawTest = GuiTest;
}

TEST_F(SpriteDrawTest, EveryCharacterIsOneDeviceDraw) {
  const int before = Count("DrawIndexedPrimitive");
  Batcher().DrawText(u"abc^1d", font, qzVector2{0, 0}, qzColour{1, 1, 1, 1}, Batcher().AlphaShader(), true);
  EXPECT_EQ(Count("DrawIndexedPrimitive") - before, 4);
  Batcher().DrawTextRange(u"abc", qzRange{1, 5}, font, qzVector2{0, 0}, qzColour{1, 1, 1, 1}, Batcher().AlphaShader(),
                          false);
  EXPECT_EQ(Count("DrawIndexedPrimitive") - before, 6);
  Batcher().DrawText(std::u16string(u"ab\0cd", 5), font, qzVector2{0, 0}, qzColour{1, 1, 1, 1}, Batcher().AlphaShader(),
                     false);
  EXPECT_EQ(Count("DrawIndexedPrimitive") - before, 8);  // a NUL ends the text
}

TEST_F(SpriteDrawTest, TheStreamStartsOverWithDiscardWhenItIsFull) {
  // 16383 sprites fill 65532 of the 65536 vertices; the next one wraps.
  const qzRect rect{0, 0, 1, 1};
  for (int i = 0; i < 16383; ++i) Batcher().DrawRect(rect, qzColour{1, 1, 1, 1}, Batcher().SolidShader());
  const size_t mark = Calls().size();
  Batcher().DrawRect(rect, qzColour{1, 1, 1, 1}, Batcher().SolidShader());
  int discards = 0;
  for (size_t i = mark; i < Calls().size(); ++i)
    discards += Calls()[i].find("Lock") == 0 && Calls()[i].find("offset=0 ") != std::string::npos &&
                Calls()[i].find("flags=0x2000") != std::string::npos;
  EXPECT_EQ(discards, 1);  // the vertices; the indices (6 a sprite) wrapped earlier
}
