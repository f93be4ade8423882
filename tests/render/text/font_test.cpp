// qzFont: the character sets, measuring and fitting with colour codes, glyph
// cells with and without offsets, and pages made at creation and on demand.
#include "render/text/font.h"

#include <gtest/gtest.h>

#include "render/text/glyph_rasteriser.h"
#include "render/video/texture.h"
#include "sys/font_face.h"
#include "tests/engine/gui/gui_fixture.h"

namespace {

using FontTest = GuiTest;

const qzColour kWhite{1, 1, 1, 1};
const qzColour kBlack{0, 0, 0, 1};

}  // namespace

TEST(FontSets, TheFiveSetsHoldTheirCodes) {
  const std::pair<uint32_t, size_t> sizes[] = {{1, 26}, {2, 26}, {4, 10}, {8, 33}, {16, 161}, {3, 0}, {32, 0}};
  for (const auto& [flag, size] : sizes) EXPECT_EQ(qzFont::CharacterSet(flag).size(), size) << flag;
  EXPECT_EQ(qzFont::CharacterSet(1).front(), u'a');
  EXPECT_EQ(qzFont::CharacterSet(8).front(), u' ');
  EXPECT_EQ(qzFont::CharacterSet(8).back(), u'~');
  EXPECT_EQ(qzFont::CharacterSet(16).front(), 127);
  EXPECT_EQ(qzFont::CharacterSet(16).back(), 287);
}

TEST_F(FontTest, MeasuresSkipColourCodesAndCountDoubledCarets) {
  const float off = font->OffsetX();
  EXPECT_EQ(off, 2.0f);
  const float a = font->GetAdvance(u'A'), b = font->GetAdvance(u'B'), caret = font->GetAdvance(u'^');
  ASSERT_GT(a, 0.0f);
  const std::pair<const char16_t*, float> cases[] = {
      {u"^1AB", a + b - off},           {u"^^", caret - off}, {u"A^", a + caret - off}, {u"", -off}, {u"^9A", a - off},
      {u"A^^^1B", a + caret + b - off},
  };
  for (const auto& [text, width] : cases) EXPECT_FLOAT_EQ(font->Measure(text), width) << qzWideToUtf8(text);
  EXPECT_FLOAT_EQ(font->MeasureRange(u"xxABxx", qzRange{2, 2}), a + b - off);
}

TEST_F(FontTest, FitIndexNamesTheCharacterWhereTheWidthRunsOut) {
  const qzWideString text = u"AB^1CD";
  const float a = font->GetAdvance(u'A'), b = font->GetAdvance(u'B'), c = font->GetAdvance(u'C');
  const float off = font->OffsetX();
  const qzRange all{0, static_cast<int32_t>(text.size())};
  EXPECT_EQ(font->FitIndex(text, a - off - 0.5f, all), 0);
  EXPECT_EQ(font->FitIndex(text, a + b - off - 0.5f, all), 1);
  EXPECT_EQ(font->FitIndex(text, a + b + c - off - 0.5f, all), 4);  // the colour code costs nothing
  EXPECT_EQ(font->FitIndex(text, 10000.0f, all), 6);
  EXPECT_EQ(font->FitIndex(text, 10000.0f, qzRange{2, 3}), 5);
  const float caret = font->GetAdvance(u'^');
  EXPECT_EQ(font->FitIndex(u"A^^B", a - off + 0.5f * caret, qzRange{0, 4}), 2);  // the second caret
}

TEST_F(FontTest, CellsWithOffsetsGrowByTheBorderAndWithoutStartAtIt) {
  auto face = sysFontFace::Open("DejaVu Sans", 16, true);
  const float cx = static_cast<float>(face->Extent(U'A').width), cy = static_cast<float>(face->CellHeight());
  qzFont* padded = qzFont::Create(u"AB", u"DejaVu Sans", 12, true, 0.0f, 2.0f, kWhite, kBlack);
  const qzGlyph first = padded->GetGlyph(u'A');
  EXPECT_EQ(first.x0, 0.0f);
  EXPECT_EQ(first.y0, 0.0f);
  EXPECT_EQ(first.x1 - first.x0, cx + 4.0f);
  EXPECT_EQ(first.y1 - first.y0, cy + 4.0f + static_cast<float>(face->CellHeight() / 2));
  EXPECT_EQ(first.advance, cx);
  ASSERT_NE(first.page, nullptr);
  EXPECT_EQ(first.page->GetWidth(), 2048.0f);
  EXPECT_EQ(first.page->GetHeight(), 64.0f);
  EXPECT_EQ(padded->Height(), cy);

  qzFont* bare = qzFont::CreateFromText(u"AB", u"DejaVu Sans", 12, true, 5.0f, kWhite, kBlack);
  EXPECT_EQ(bare->OffsetX(), 0.0f);
  EXPECT_EQ(bare->BlurAmount(), 0.0f);  // spent by its one rasterisation
  const qzGlyph plain = bare->GetGlyph(u'A');
  EXPECT_EQ(plain.x0, 5.0f);
  EXPECT_EQ(plain.y0, 5.0f);
  EXPECT_EQ(plain.x1 - plain.x0, cx);
  // A character found missing later keeps the font's offsets.
  bare->GetGlyph(u'Z');
  EXPECT_EQ(bare->OffsetX(), 0.0f);
  delete padded;
  delete bare;
}

TEST_F(FontTest, MissingCharactersShareOnePageOfLateGlyphs) {
  const size_t pages = font->Pages().size();
  EXPECT_EQ(pages, 1u);
  const qzGlyph han = font->GetGlyph(u'\u4E2D');
  EXPECT_EQ(font->Pages().size(), pages + 1);
  EXPECT_EQ(font->GetGlyph(u'\u4E2D').page, han.page);
  const qzGlyph euro = font->GetGlyph(u'\u20AC');
  EXPECT_EQ(font->Pages().size(), pages + 1);
  EXPECT_EQ(euro.page, han.page);
  EXPECT_GE(euro.x0, han.x1);  // side by side, not overlapping
  EXPECT_GT(euro.advance, 0.0f);

  // A face that has the character draws it on its late page.
  qzFont* cjk = qzFont::CreateWithSets(4, u"Noto Sans CJK JP", 12, false, 0.0f, 0.0f, kWhite, kBlack);
  const qzGlyph glyph = cjk->GetGlyph(u'\u4E2D');
  ASSERT_NE(glyph.page, nullptr);
  std::vector<uint32_t> texels;
  ASSERT_TRUE(video->ReadTexture(glyph.page, texels));
  const int32_t width = static_cast<int32_t>(glyph.page->GetImageWidth());
  int covered = 0;
  for (int32_t y = static_cast<int32_t>(glyph.y0); y < static_cast<int32_t>(glyph.y1); ++y)
    for (int32_t x = static_cast<int32_t>(glyph.x0); x < static_cast<int32_t>(glyph.x1); ++x)
      covered += (texels[static_cast<size_t>(y) * width + x] >> 24) > 128;
  EXPECT_GT(covered, 30);
  delete cjk;
}

// A font lays its glyphs out when it is made and draws a page the first time
// text needs one of its glyphs. Whatever order the pages are first asked for
// in, each must hold what drawing the whole font at once gives, texel for
// texel: text must not change with what was drawn before it.
TEST_F(FontTest, PagesDrawnAtFirstUseHoldWhatTheWholeFontDrawnAtOnceHolds) {
  struct Case {
    int32_t points;
    int32_t pixels;  // the face's height at 96 dots per inch
    bool bold;
    float blur, border;
  };
  // Three pages, bordered; and the blurred default font, whose passes are
  // spent at creation though nothing is drawn yet.
  for (const Case& c : {Case{100, 133, true, 0.0f, 10.0f}, Case{12, 16, true, 1.5f, 2.0f}}) {
    SCOPED_TRACE(c.points);
    const int before = Count("CreateTexture");
    std::unique_ptr<qzFont> made(
        qzFont::CreateWithSets(31, u"DejaVu Sans", c.points, c.bold, c.blur, c.border, kWhite, kBlack));
    EXPECT_GT(made->Measure(u"Corvantis"), 0.0f);
    EXPECT_EQ(Count("CreateTexture"), before) << "made and measured, no page drawn";

    std::unique_ptr<sysFontFace> face = sysFontFace::Open("DejaVu Sans", c.pixels, c.bold);
    ASSERT_NE(face, nullptr);
    qzWideString characters;
    for (uint32_t flag : {1u, 2u, 4u, 8u, 16u}) characters += qzFont::CharacterSet(flag);
    qzGlyphStyle style;
    style.padding = style.borderWidth = c.border;
    float amount = c.blur;
    const std::vector<qzGlyphPage> whole = RasteriseGlyphPages(*face, characters, style, amount);
    EXPECT_EQ(made->BlurAmount(), amount);
    ASSERT_FALSE(whole.empty());

    // The last page first: its glyph comes with its page and its own cell.
    const qzGlyphCell& lastCell = whole.back().cells.back();
    const qzGlyph last = made->GetGlyph(lastCell.character);
    ASSERT_NE(last.page, nullptr);
    EXPECT_EQ(Count("CreateTexture"), before + 1);
    EXPECT_EQ(last.x0, lastCell.x0);
    EXPECT_EQ(last.y1, lastCell.y1);
    EXPECT_EQ(made->GetGlyph(lastCell.character).page, last.page) << "one page, made once";

    const std::vector<qzTexture*> pages = made->Pages();
    ASSERT_EQ(pages.size(), whole.size());
    EXPECT_EQ(pages.back(), last.page) << "pages keep the order they were laid out in";
    for (size_t i = 0; i < pages.size(); ++i) {
      const qzGlyphPage& expected = whole[i];
      ASSERT_EQ(pages[i]->GetHeight(), static_cast<float>(expected.height)) << i;
      ASSERT_EQ(pages[i]->GetImageWidth(), static_cast<float>(expected.imageWidth)) << i;
      ASSERT_EQ(pages[i]->GetImageHeight(), static_cast<float>(expected.imageHeight)) << i;
      // The whole level, as the page was loaded.
      const qzLockedLevel locked = pages[i]->LockLevel(nullptr, 0);
      ASSERT_NE(locked.bits, nullptr) << i;
      int differ = 0;
      for (int32_t y = 0; y < expected.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) +
                                                            static_cast<size_t>(y) * locked.pitch);
        for (int32_t x = 0; x < kGlyphPageWidth; ++x)
          differ += row[x] != expected.texels[static_cast<size_t>(y) * kGlyphPageWidth + x];
      }
      pages[i]->UnlockLevel(0);
      EXPECT_EQ(differ, 0) << "page " << i;
    }
    EXPECT_EQ(Count("CreateTexture"), before + static_cast<int>(whole.size()));
  }
}

TEST_F(FontTest, FortyPointTextIsTallerAndWider) {
  qzFont* font40 = qzFont::CreateWithSets(31, u"DejaVu Sans", 40, false, 0.0f, 0.0f, kWhite, kBlack);
  EXPECT_GT(font40->Height(), font->Height());
  EXPECT_GT(font40->Measure(u"Corvantis"), 2.0f * font->Measure(u"Corvantis"));
  delete font40;
}
