/*
 * Turns a font face into glyph pages and answers where each character lies and how wide text is.
 * Rasterising a set only lays its glyphs out: the glyph map gets positions and advances at once,
 * while a page is drawn and made into a texture when GetGlyph or Pages first needs it. A character
 * missing from the map is rasterised on demand into a shared page of late characters. The first
 * rasterisation fixes the padding that later cells and measurements use. Measuring reads advances
 * only, so it works without a video.
 */
#include "render/text/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log/log_hub.h"
#include "render/text/glyph_rasteriser.h"
#include "render/video/texture.h"
#include "sys/font_face.h"

namespace {

// Appends the codes first..last.
void AppendCodes(qzWideString& out, int first, int last) {
  for (int c = first; c <= last; ++c) out += static_cast<char16_t>(c);
}

// GDI's character height for a point size at 96 dots per inch (MulDiv rounds).
int32_t PixelHeight(int32_t size) { return static_cast<int32_t>(std::lround(static_cast<double>(size) * 96.0 / 72.0)); }

}  // namespace

namespace {
// Held, not owned. Each laid-out page keeps the pointer that was current when it was laid out, so
// setting another video affects only later layouts and late pages.
qzVideo* g_textVideo = nullptr;
}  // namespace

qzVideo* qzTextVideo() { return g_textVideo; }
void qzSetTextVideo(qzVideo* video) { g_textVideo = video; }

qzFont::qzFont(const qzWideString& faceName, int32_t size, bool bold)
    : faceName_(faceName), size_(size), bold_(bold ? 1 : 0) {}

// The page of late characters is in pages_ too, so it is deleted here with the others and
// latePage_ needs no delete of its own.
qzFont::~qzFont() {
  for (qzTexture* page : pages_) delete page;  // a page never made holds nothing
}

qzWideString qzFont::CharacterSet(uint32_t flag) {
  qzWideString set;
  switch (flag) {
    case 1: AppendCodes(set, 97, 122); break;
    case 2: AppendCodes(set, 65, 90); break;
    case 4: AppendCodes(set, 48, 57); break;
    case 8:
      AppendCodes(set, 32, 47);
      AppendCodes(set, 58, 64);
      AppendCodes(set, 91, 96);
      AppendCodes(set, 123, 126);
      break;
    case 16: AppendCodes(set, 127, 287); break;
    default: break;
  }
  return set;
}

qzFont* qzFont::CreateWithSets(uint32_t flags, const qzWideString& faceName, int32_t size, bool bold, float blurAmount,
                               float borderWidth, const qzColour& textColour, const qzColour& borderColour) {
  qzWideString characters;
  // Bits outside these five add nothing: flags 5 give a-z and then the digits, flags 32 an empty
  // string. An empty string lays nothing out, and each character then comes in through
  // AddLateGlyph.
  for (uint32_t flag : {1u, 2u, 4u, 8u, 16u})
    if (flags & flag) characters += CharacterSet(flag);
  return Create(characters, faceName, size, bold, blurAmount, borderWidth, textColour, borderColour);
}

qzFont* qzFont::Create(const qzWideString& characters, const qzWideString& faceName, int32_t size, bool bold,
                       float blurAmount, float borderWidth, const qzColour& textColour, const qzColour& borderColour) {
  // The caller owns the font returned. Blur, border and colours must be set before Rasterise,
  // which copies them into the style its pages are later drawn with.
  qzFont* font = new qzFont(faceName, size, bold);
  font->blurAmount_ = blurAmount;
  font->borderWidth_ = borderWidth;
  font->textColour_ = textColour;
  font->borderColour_ = borderColour;
  font->Rasterise(characters, true);
  return font;
}

qzFont* qzFont::CreateFromText(const qzWideString& text, const qzWideString& faceName, int32_t size, bool bold,
                               float borderWidth, const qzColour& textColour, const qzColour& borderColour) {
  qzFont* font = new qzFont(faceName, size, bold);
  font->blurAmount_ = 1.0f;
  font->borderWidth_ = borderWidth;
  font->textColour_ = textColour;
  font->borderColour_ = borderColour;
  font->Rasterise(text, false);
  return font;
}

sysFontFace* qzFont::Face() {
  // One attempt per font: a failed load is remembered, so asking for glyphs again neither reopens
  // the face nor repeats the warning. The line height then stays 0. Size 12 opens the face at 16
  // pixels, 12 x 96 / 72.
  if (!faceTried_) {
    faceTried_ = true;
    face_ = sysFontFace::Open(qzWideToUtf8(faceName_), PixelHeight(size_), bold_ != 0);
    if (face_) lineHeight_ = face_->CellHeight();
    else LogWarning(g_logHub, "qzFont: No face found for %s", faceName_);
  }
  return face_.get();
}

qzTexture* qzFont::MakePage(qzVideo* video, int32_t width, int32_t height, int32_t imageWidth, int32_t imageHeight,
                            const std::vector<uint32_t>* texels) {
  if (!video) return nullptr;
  qzTextureDesc desc;
  desc.format = qzTextureFormatA8R8G8B8;
  desc.type = 0;
  // A page with no visible texel has an extent of 0, so the image size is raised to at least 1.
  // The texture itself keeps the full page size.
  desc.width = std::max(1, imageWidth);
  desc.height = std::max(1, imageHeight);
  desc.textureWidth = width;
  desc.textureHeight = height;
  desc.levels = 1;
  qzTexture* page = video->CreateTexture(&desc);
  if (!page) return nullptr;
  page->SetName(faceName_);
  if (texels) {
    page->LoadLevelFromMemory(qzIntRect{0, 0, width, height}, 0,
                              qzLockedLevel{const_cast<uint32_t*>(texels->data()), width * 4}, qzTextureFormatA8R8G8B8);
  }
  return page;
}

qzGlyphStyle qzFont::Style() const {
  qzGlyphStyle style;
  style.padding = offsetX_;
  style.borderWidth = borderWidth_;
  style.text = textColour_;
  style.border = borderColour_;
  return style;
}

void qzFont::Rasterise(const qzWideString& characters, bool withOffsets) {
  sysFontFace* face = Face();
  // Returning before the padding is settled leaves rasterised_ false, so a font made with no
  // characters takes its padding from the first late glyph.
  if (!face || characters.empty()) return;
  // Every cell of a font shares one padding, so text drawn with the font's
  // offsets lines up whichever rasterisation made the glyph.
  const float padding = rasterised_ ? offsetX_ : (withOffsets ? borderWidth_ : 0.0f);
  offsetX_ = offsetY_ = padding;
  rasterised_ = true;
  const qzGlyphStyle style = Style();
  std::vector<qzGlyphPageLayout> layouts = LayoutGlyphPages(*face, characters, style);
  if (layouts.empty()) return;
  // Every page of one rasterisation gets the same passes, which use the
  // amount up now, whenever the pages are drawn.
  const float blurGiven = blurAmount_;
  std::vector<uint8_t> nothing;
  // Blurring an empty image touches no texel but runs the amount down as a real one would: 1.5
  // takes two passes, of 1.0 and 0.5, and ends at 0. A later Rasterise therefore lays out its
  // pages unblurred, while these keep blurGiven.
  BlurGlyphAlpha(nothing, 0, 0, blurAmount_);
  // Without a video the font measures only: its glyphs have no page.
  qzVideo* video = qzTextVideo();
  for (qzGlyphPageLayout& layout : layouts) {
    // The index this page will have in laidOut_, read before the push below.
    const int32_t index = video ? static_cast<int32_t>(laidOut_.size()) : -1;
    for (const qzGlyphCell& cell : layout.cells) {
      // emplace leaves an existing entry alone, so a repeated character keeps its first cell and
      // any later cell for it goes unused.
      glyphs_.emplace(cell.character,
                      GlyphEntry{qzGlyph{nullptr, cell.x0, cell.y0, cell.x1, cell.y1, cell.advance}, index});
    }
    if (!video) continue;
    LaidOutPage laid;
    // The layout is moved out here, so its cells must have been entered in the map before this.
    laid.layout = std::move(layout);
    laid.style = style;
    laid.blurGiven = blurGiven;
    laid.video = video;
    laid.slot = pages_.size();
    laidOut_.push_back(std::move(laid));
    pages_.push_back(nullptr);
    ++unmade_;
  }
}

// Relies on face_ being loaded, which holds because pages are laid out only after Face()
// succeeded.
void qzFont::MakeLaidOutPage(size_t index) {
  LaidOutPage& laid = laidOut_[index];
  if (laid.made) return;
  // Set before drawing, so a page whose texture cannot be made is not tried again; its glyphs keep
  // their advance and a null page.
  laid.made = true;
  qzGlyphPage image = DrawGlyphPage(*face_, laid.layout, laid.style, laid.blurGiven);
  qzTexture* page = MakePage(laid.video, image.width, image.height, image.imageWidth, image.imageHeight, &image.texels);
  qzRecycleGlyphTexels(std::move(image.texels));
  pages_[laid.slot] = page;
  for (const qzGlyphCell& cell : laid.layout.cells) {
    auto found = glyphs_.find(cell.character);
    // Skips characters whose entry belongs to another page, and the second cell of a character
    // repeated on this one, whose entry was already settled by the first.
    if (found == glyphs_.end() || found->second.laidOut != static_cast<int32_t>(index)) continue;
    found->second.glyph.page = page;
    found->second.laidOut = -1;
  }
  // Entries index laidOut_ and slots index pages_, so neither list may shrink while a page is
  // still to be made.
  if (--unmade_ > 0) return;
  // All made: no glyph names a laid-out page any more, and a page that could
  // not be made leaves no gap.
  laidOut_.clear();
  pages_.erase(std::remove(pages_.begin(), pages_.end(), nullptr), pages_.end());
}

const std::vector<qzTexture*>& qzFont::Pages() {
  // The size must be read anew each round: making the last page empties laidOut_, which ends the
  // loop.
  for (size_t i = 0; i < laidOut_.size(); ++i) MakeLaidOutPage(i);
  return pages_;
}

void qzFont::AddLateGlyph(char16_t character) {
  sysFontFace* face = Face();
  if (!face) return;
  if (!rasterised_) {
    // Nothing has fixed the padding yet, so the border width becomes the offset for this and every
    // later cell.
    offsetX_ = offsetY_ = borderWidth_;
    rasterised_ = true;
  }
  const qzGlyphPage image = RasteriseGlyphCell(*face, character, Style());
  const qzGlyphCell& cell = image.cells.front();
  if (image.width > kGlyphPageWidth) return;
  // Late characters share pages of a few rows, so each costs its own cell only.
  if (lateX_ + static_cast<float>(image.width) > kGlyphPageWidth) {
    lateX_ = 0.0f;
    lateY_ += lateRow_ + 2.0f;
    lateRow_ = 0.0f;
  }
  if (latePageHeight_ == 0 || lateY_ + static_cast<float>(image.height) > static_cast<float>(latePageHeight_)) {
    // Room for about four rows: a cell 30 high asks for 128, and GlyphPageHeight halves the page
    // width while the half is still above that. The max below keeps a very tall cell inside its
    // page. The page being replaced stays in pages_, where its glyphs still point.
    latePageHeight_ = GlyphPageHeight(std::min(kGlyphPageWidth, 4 * (image.height + 2)));
    latePageHeight_ = std::max(latePageHeight_, image.height);
    // Filled with alpha 0 so the gaps between cells stay invisible.
    const std::vector<uint32_t> clear(static_cast<size_t>(kGlyphPageWidth) * latePageHeight_, EmptyGlyphTexel(Style()));
    latePage_ = MakePage(qzTextVideo(), kGlyphPageWidth, latePageHeight_, kGlyphPageWidth, latePageHeight_, &clear);
    if (latePage_) pages_.push_back(latePage_);
    lateX_ = lateY_ = lateRow_ = 0.0f;
  }
  const int32_t x = static_cast<int32_t>(lateX_), y = static_cast<int32_t>(lateY_);
  if (latePage_) {
    const qzIntRect rect{x, y, x + image.width, y + image.height};
    const qzLockedLevel locked = latePage_->LockLevel(&rect, 0);
    if (locked.bits) {
      for (int32_t row = 0; row < image.height; ++row) {
        // Copied row by row because the locked level's pitch may be wider than the cell's own four
        // bytes a texel.
        std::memcpy(static_cast<uint8_t*>(locked.bits) + static_cast<ptrdiff_t>(row) * locked.pitch,
                    &image.texels[static_cast<size_t>(row) * image.width], static_cast<size_t>(image.width) * 4);
      }
      latePage_->UnlockLevel(0);
    }
  }
  // The cell's corners are relative to its own image, so the pen is added to place them on the
  // page. Without a page the entry still serves for measuring.
  glyphs_.emplace(character, GlyphEntry{qzGlyph{latePage_, lateX_ + cell.x0, lateY_ + cell.y0, lateX_ + cell.x1,
                                                lateY_ + cell.y1, cell.advance}});
  lateX_ += static_cast<float>(image.width) + 4.0f;
  lateRow_ = std::max(lateRow_, static_cast<float>(image.height));
}

qzGlyph qzFont::GetGlyph(char16_t character) {
  auto found = glyphs_.find(character);
  if (found == glyphs_.end()) {
    AddLateGlyph(character);
    found = glyphs_.find(character);
    if (found == glyphs_.end()) return qzGlyph{};
  }
  // Making the page rewrites this entry in place, so the iterator stays valid and the glyph
  // returned carries its page.
  if (found->second.laidOut >= 0) MakeLaidOutPage(static_cast<size_t>(found->second.laidOut));
  return found->second.glyph;
}

// Measuring needs the advance only, which the layout knows: no page is made.
float qzFont::GetAdvance(char16_t character) {
  const auto found = glyphs_.find(character);
  return found != glyphs_.end() ? found->second.glyph.advance : GetGlyph(character).advance;
}

float qzFont::MeasureRange(const qzWideString& text, const qzRange& range) {
  // The padding is taken off once for the whole range: two advances of 10 with an offset of 2
  // measure 18, and an empty range measures -2.
  float width = -offsetX_;
  const int32_t start = std::max(0, range.first);
  const int32_t end = std::min(static_cast<int32_t>(text.size()), range.first + std::max(0, range.count));
  for (int32_t i = start; i < end; ++i) {
    // A caret that ends the range has no partner and measures as an ordinary character; "^1a"
    // measures the a alone.
    if (text[i] == kCaret && i + 1 < end) {
      if (text[i + 1] == kCaret) width += GetAdvance(kCaret);
      ++i;
      continue;
    }
    width += GetAdvance(text[i]);
  }
  return width;
}

float qzFont::Measure(const qzWideString& text) {
  return MeasureRange(text, qzRange{0, static_cast<int32_t>(text.size())});
}

int32_t qzFont::FitIndex(const qzWideString& text, float width, const qzRange& range) {
  // Adds back the offset that MeasureRange takes off, so both agree on the same text.
  float remaining = width + offsetX_;
  const int32_t start = std::max(0, range.first);
  const int32_t end = std::min(static_cast<int32_t>(text.size()), range.first + std::max(0, range.count));
  for (int32_t i = start; i < end; ++i) {
    if (text[i] == kCaret && i + 1 < end) {
      ++i;
      if (text[i] != kCaret) continue;
    }
    remaining -= GetAdvance(text[i]);
    // A character that uses the width up exactly does not fit: with no offset, width 20 and
    // advances of 10, the second character brings the rest to 0 and index 1 is returned.
    if (remaining <= 0.0f) return i;
  }
  return range.first + range.count;
}
