// qzFont, a TrueType face rendered once at one pixel size into texture pages,
// from which the sprite batcher draws text glyph by glyph and the console and
// widgets measure and wrap it (caret colour codes measure as nothing).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/maths/small_types.h"
#include "render/text/glyph_rasteriser.h"
#include "render/video/video.h"

class qzTexture;
class sysFontFace;

// The video fonts make their glyph pages on; the engine sets it when its video
// starts and clears it at shut-down. Without one a font still measures.
qzVideo* qzTextVideo();
void qzSetTextVideo(qzVideo* video);

// A caret and a digit 0-7 colour the text after them; "^^" is a caret itself.
constexpr char16_t kCaret = u'^';

struct qzGlyph {
  qzTexture* page = nullptr;
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;  // texels on the page
  float advance = 0.0f;                              // pixels
};

class qzFont {
 public:
  qzFont(const qzWideString& faceName, int32_t size, bool bold);
  virtual ~qzFont();
  qzFont(const qzFont&) = delete;
  qzFont& operator=(const qzFont&) = delete;

  // The characters of one set flag: 1 a-z, 2 A-Z, 4 digits, 8 space and the
  // printable punctuation, 16 codes 127 to 287; any other flag none.
  static qzWideString CharacterSet(uint32_t flag);
  // The sets of the flags 1, 2, 4, 8 and 16 present, in that order.
  static qzFont* CreateWithSets(uint32_t flags, const qzWideString& faceName, int32_t size, bool bold, float blurAmount,
                                float borderWidth, const qzColour& textColour, const qzColour& borderColour);
  // Rasterises the characters with cells padded by the border width.
  static qzFont* Create(const qzWideString& characters, const qzWideString& faceName, int32_t size, bool bold,
                        float blurAmount, float borderWidth, const qzColour& textColour, const qzColour& borderColour);
  // The characters of the text, blurred once, in cells without padding.
  static qzFont* CreateFromText(const qzWideString& text, const qzWideString& faceName, int32_t size, bool bold,
                                float borderWidth, const qzColour& textColour, const qzColour& borderColour);

  // The glyph of the character, rasterised now when the font lacks it; an
  // empty glyph (no page, advance 0) when even that fails. Its page is drawn
  // and made the first time one of its glyphs is asked for here.
  qzGlyph GetGlyph(char16_t character);
  float GetAdvance(char16_t character);
  // Widths in pixels; "^^" measures one caret, "^" and another character nothing.
  float MeasureRange(const qzWideString& text, const qzRange& range);
  float Measure(const qzWideString& text);
  // The index of the character at which the width runs out, or the range's end.
  int32_t FitIndex(const qzWideString& text, float width, const qzRange& range);

  // Rasterises the characters onto new pages; the characters the font has
  // keep their first glyph.
  virtual void Rasterise(const qzWideString& characters, bool withOffsets);

  // The height of a line of text: the face's cell height in pixels.
  float Height() const { return static_cast<float>(lineHeight_); }
  const qzWideString& FaceName() const { return faceName_; }
  int32_t Size() const { return size_; }
  bool Bold() const { return bold_ != 0; }
  float OffsetX() const { return offsetX_; }
  float OffsetY() const { return offsetY_; }
  float BlurAmount() const { return blurAmount_; }
  float BorderWidth() const { return borderWidth_; }
  // Every page, each drawn and made now if no glyph of it was asked for yet.
  const std::vector<qzTexture*>& Pages();
  size_t GlyphCount() const { return glyphs_.size(); }

 private:
  // The colours, border and padding (the offsets) the font rasterises with.
  qzGlyphStyle Style() const;
  // The face at the font's pixel height; null when no face can be loaded.
  sysFontFace* Face();
  // One missing character into the font's page of late characters.
  void AddLateGlyph(char16_t character);
  qzTexture* MakePage(qzVideo* video, int32_t width, int32_t height, int32_t imageWidth, int32_t imageHeight,
                      const std::vector<uint32_t>* texels);
  // Draws the laid-out page and makes its texture, giving its glyphs the page.
  void MakeLaidOutPage(size_t index);

  // A glyph whose page is laid out but not drawn yet names it (an index into
  // laidOut_); a drawn one has its page.
  struct GlyphEntry {
    qzGlyph glyph;
    int32_t laidOut = -1;
  };
  // Pages of the sets a font is created with: most are never drawn from in
  // a run (a session's fifteen fonts, the menu's few texts), and drawing and
  // making them was most of a session's start. The page order stays the
  // rasterisations' order: each holds its place in pages_ until made.
  struct LaidOutPage {
    qzGlyphPageLayout layout;
    qzGlyphStyle style;
    float blurGiven = 0.0f;
    qzVideo* video = nullptr;
    size_t slot = 0;  // its place in pages_
    bool made = false;
  };

  std::map<char16_t, GlyphEntry> glyphs_;
  qzWideString faceName_;
  int32_t size_;
  uint8_t bold_;
  float offsetX_ = 0.0f;
  float offsetY_ = 0.0f;
  std::vector<qzTexture*> pages_;
  std::vector<LaidOutPage> laidOut_;
  size_t unmade_ = 0;  // laid-out pages not made yet
  float blurAmount_ = 0.0f;
  float borderWidth_ = 0.0f;
  qzColour textColour_{1.0f, 1.0f, 1.0f, 1.0f};
  qzColour borderColour_{0.0f, 0.0f, 0.0f, 1.0f};

  std::unique_ptr<sysFontFace> face_;
  bool faceTried_ = false;
  int32_t lineHeight_ = 0;
  bool rasterised_ = false;
  // The page late characters share, filled row by row from the pen.
  qzTexture* latePage_ = nullptr;
  int32_t latePageHeight_ = 0;
  float lateX_ = 0.0f, lateY_ = 0.0f, lateRow_ = 0.0f;
};
