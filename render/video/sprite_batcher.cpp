/*
 * Turns sprites, rectangles and text into textured quads placed directly in the viewport's -1 to 1
 * space. Every draw takes the same path: Begin picks the texture, measures the drawing space and
 * locks both buffers, Quad writes vertices and indices, and Flush unlocks them, sets the device
 * state and draws. Begin leaves its results in members that Anchored, Quad and Flush read, so
 * those three belong between a successful Begin and its Flush. The text methods all lead to
 * TextRange, which runs that path once for each glyph it draws. When Begin fails, nothing is
 * locked and the quad or glyph is skipped.
 */
#include "render/video/sprite_batcher.h"

#include <algorithm>
#include <cstring>

#include "render/shaders/shader_instance.h"
#include "render/text/font.h"
#include "render/video/buffers.h"
#include "render/video/texture.h"
#include "sys/video/device_values.h"

namespace {

constexpr int32_t kStreamSize = 65536;

// Indexed by the digit after a caret: 1 is red, 3 yellow, 4 blue, 5 cyan and 6 magenta. The digit
// is not a mask of red, green and blue bits, so the order matters.
const qzColour kCodeColours[8] = {
    {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1},
};

// Moves the position so that the chosen edge or centre of the sprite lands on it. A 40 x 20 sprite
// at (100, 50) with qzAlignCentreX and qzAlignBottom gets its top-left corner at (80, 30).
qzVector2 Aligned(const qzVector2& position, uint32_t alignment, float width, float height) {
  qzVector2 p = position;
  if (alignment & qzAlignCentreY) p.y -= height * 0.5f;
  else if (alignment & qzAlignBottom) p.y -= height;
  if (alignment & qzAlignCentreX) p.x -= width * 0.5f;
  else if (alignment & qzAlignRight) p.x -= width;
  return p;
}

}  // namespace

qzSpriteBatcher::qzSpriteBatcher(qzVideo* video) : video_(video) {
  vertices_.reset(video_->NewStreamingVertexBuffer(sizeof(Vertex), kStreamSize, true));
  indices_.reset(video_->NewStreamingIndexBuffer(kStreamSize, kStreamSize, true));
  // The offsets 0, 8 and 12 must match the layout of Vertex: two floats, a packed colour, two
  // floats.
  format_ = video_->CreateVertexFormat({
      {0, 0, sysDeclTypeFloat2, 0, sysDeclUsagePosition, 0},
      {0, 8, sysDeclTypeD3DColor, 0, sysDeclUsageColor, 0},
      {0, 12, sysDeclTypeFloat2, 0, sysDeclUsageTexCoord, 0},
  });
  // The world matrix stays the identity, since Quad already writes final positions.
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(world_, kIdentity, sizeof(world_));

  // A shader that fails to load stays null, and Begin then refuses the draws that use it.
  solid_ = LoadSpriteShader(u"qzSprite_Solid.QZS");
  alpha_ = LoadSpriteShader(u"qzSprite_Alpha.QZS");
  add_ = LoadSpriteShader(u"qzSprite_Add.QZS");

  worldId_ = AddVariable(u"World", qzShaderMatrix, false);
  textureId_ = AddVariable(u"Tex0", qzShaderTexture, false);

  qzTextureDesc desc;
  desc.format = qzTextureFormatR8G8B8;
  desc.width = desc.height = desc.textureWidth = desc.textureHeight = 1;
  desc.levels = 1;
  // Rectangles use this single white texel, so they share the sprites' vertex format and path. If
  // it cannot be made, Begin turns rectangles away while sprites still draw.
  white_ = video_->CreateTexture(&desc);
  if (white_) {
    uint8_t texel[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The pitch is 3 because the row is one texel of three bytes; the array's fourth byte is not
    // part of it.
    white_->LoadLevelFromMemory(qzIntRect{0, 0, 1, 1}, 0, qzLockedLevel{texel, 3}, qzTextureFormatR8G8B8);
  }
}

// The shader instances are the video's; they go with it.
qzSpriteBatcher::~qzSpriteBatcher() {
  // The texture and the vertex format are owned through raw pointers, unlike the two stream
  // buffers, which free themselves.
  delete white_;
  delete format_;
}

qzShaderInstance* qzSpriteBatcher::LoadSpriteShader(const char16_t* name) {
  // The batcher becomes the shader's parameter source, which is how the world matrix and texture
  // set in Flush reach it.
  qzShaderInstance* shader = video_->LoadShader(name);
  if (shader) shader->SetParameterSource(this);
  return shader;
}

// Takes effect at the next Begin or SetViewport; nothing already drawn or set is changed.
void qzSpriteBatcher::SetVirtualResolution(float width, float height) {
  virtualWidth_ = width;
  virtualHeight_ = height;
  virtualOn_ = true;
}

void qzSpriteBatcher::ResetVirtualResolution() { virtualOn_ = false; }

// The rectangle is given in virtual units and scaled to back buffer pixels. With 800 x 600 virtual
// on a 1600 x 1200 back buffer, (0, 0, 400, 300) becomes (0, 0, 800, 600). A virtual size of zero
// or less leaves it unscaled.
void qzSpriteBatcher::SetViewport(qzShaderParams* params, const qzRect& rect, float minZ, float maxZ) {
  qzRect scaled = rect;
  if (virtualOn_ && virtualWidth_ > 0.0f && virtualHeight_ > 0.0f) {
    const float sx = static_cast<float>(video_->BackBufferWidth()) / virtualWidth_;
    const float sy = static_cast<float>(video_->BackBufferHeight()) / virtualHeight_;
    scaled = {rect.left * sx, rect.top * sy, rect.right * sx, rect.bottom * sy};
  }
  video_->SetViewport(params, scaled, minZ, maxZ);
}

// Everything that can fail without a lock is tested first, so those returns have nothing to undo.
// After true, the caller must reach Flush, which is what unlocks the buffers.
bool qzSpriteBatcher::Begin(int32_t quads, qzTexture* texture, qzShaderInstance* shader) {
  if (!shader || !texture || !vertices_ || !indices_) return false;
  texture_ = texture->Resolve();
  if (!texture_) return false;
  shader_ = shader;
  // Quad divides by these sizes, so a texture that reports zero counts as 1.
  textureWidth_ = texture_->GetWidth() > 0.0f ? texture_->GetWidth() : 1.0f;
  textureHeight_ = texture_->GetHeight() > 0.0f ? texture_->GetHeight() : 1.0f;
  const qzRect& viewport = video_->Viewport();
  const float width = viewport.right - viewport.left, height = viewport.bottom - viewport.top;
  halfWidth_ = width * 0.5f;
  halfHeight_ = height * 0.5f;
  if (virtualOn_ && video_->BackBufferWidth() > 0 && video_->BackBufferHeight() > 0) {
    // The space shrinks with the viewport, so a unit keeps its size on screen: 800 virtual units
    // on a 1600 pixel back buffer with an 800 pixel viewport give 800 / 1600 * 800 * 0.5 = 200, a
    // space 400 units wide.
    halfWidth_ = virtualWidth_ / static_cast<float>(video_->BackBufferWidth()) * width * 0.5f;
    halfHeight_ = virtualHeight_ / static_cast<float>(video_->BackBufferHeight()) * height * 0.5f;
  }
  // An empty viewport ends here, before Quad could divide by zero.
  if (halfWidth_ <= 0.0f || halfHeight_ <= 0.0f) return false;
  lockedIndices_ = static_cast<uint16_t*>(indices_->Begin(6 * quads));
  if (!lockedIndices_) return false;
  lockedVertices_ = static_cast<Vertex*>(vertices_->Begin(4 * quads));
  if (!lockedVertices_) {
    // Flush will not run after a failure, so the index lock taken just above has to be given back
    // here.
    indices_->End();
    lockedIndices_ = nullptr;
    return false;
  }
  batchQuads_ = quads;
  quads_ = 0;
  return true;
}

// Corners go top left, bottom left, bottom right, top right, the order in which the texture
// coordinates below are laid out. A null source gives every corner the coordinate 0.
void qzSpriteBatcher::Quad(const qzVector2 corners[4], const qzRect* source, uint32_t colour) {
  // Quads beyond the number Begin locked are dropped rather than written outside the lock.
  if (quads_ >= batchQuads_) return;
  const int32_t k = quads_++;
  // Indices are 16 bits wide, so one batch can address at most 16384 quads; the draws here use one
  // or two.
  const uint16_t first = static_cast<uint16_t>(4 * k);
  // The two triangles share the diagonal from corner 0 to corner 2 and both run clockwise on
  // screen. Changing one order alone would make them face opposite ways.
  const uint16_t order[6] = {0, 2, 1, 0, 3, 2};
  for (int i = 0; i < 6; ++i) lockedIndices_[6 * k + i] = static_cast<uint16_t>(first + order[i]);
  const float s[4] = {source ? source->left : 0.0f, source ? source->left : 0.0f, source ? source->right : 0.0f,
                      source ? source->right : 0.0f};
  const float t[4] = {source ? source->top : 0.0f, source ? source->bottom : 0.0f, source ? source->bottom : 0.0f,
                      source ? source->top : 0.0f};
  for (int i = 0; i < 4; ++i) {
    Vertex& v = lockedVertices_[4 * k + i];
    // With a half width of 400, x = 0, 400 and 800 become -1, 0 and 1. The y line is turned over
    // because positions grow downwards and the target space grows upwards.
    v.x = corners[i].x / halfWidth_ - 1.0f;
    v.y = 1.0f - corners[i].y / halfHeight_;
    v.colour = colour;
    // The solid kind leaves them: the white texture makes them irrelevant.
    v.u = source ? (s[i] + 0.5f) / textureWidth_ : 0.0f;
    // The half texel moves a whole coordinate to the middle of its texel: a top of 16 in a texture
    // 64 high gives 16.5 / 64.
    v.v = source ? (t[i] + 0.5f) / textureHeight_ : 0.0f;
  }
}

// One source texel covers one unit of the drawing space.
void qzSpriteBatcher::PlainQuad(const qzRect& source, const qzVector2& p, uint32_t colour) {
  const float w = source.right - source.left, h = source.bottom - source.top;
  const qzVector2 corners[4] = {{p.x, p.y}, {p.x, p.y + h}, {p.x + w, p.y + h}, {p.x + w, p.y}};
  Quad(corners, &source, colour);
}

void qzSpriteBatcher::Flush() {
  // Both locks must end before the draw reads the buffers. Clearing the pointers marks the batch
  // as closed.
  indices_->End();
  vertices_->End();
  lockedIndices_ = nullptr;
  lockedVertices_ = nullptr;
  SetTexture(textureId_, texture_);
  SetMatrix(worldId_, world_);
  video_->SetVertexBuffer(0, vertices_->vertices);
  video_->SetIndexBuffer(indices_->indices);
  video_->SetVertexFormat(format_);
  video_->SetShader(shader_, 0, 0);
  // The counts come from the quads written, not the room locked: a glyph with its shadow is 2
  // quads, so 12 indices over 8 vertices.
  video_->DrawIndexed(qzRange{0, 6 * quads_}, qzRange{0, 4 * quads_}, sysPrimTriangleList);
}

// The full space is twice the half sizes, so this is right only after Begin has set them for the
// current viewport. In an 800 x 600 space, (0, -20) with qzAnchorCentreX and qzAnchorBottom
// becomes (400, 580). qzAnchorTopLeft matches none of the tests and moves nothing.
qzVector2 qzSpriteBatcher::Anchored(const qzVector2& position, uint32_t anchor) const {
  qzVector2 p = position;
  const float width = 2.0f * halfWidth_, height = 2.0f * halfHeight_;
  if (anchor & qzAnchorCentreY) p.y += height * 0.5f;
  else if (anchor & qzAnchorBottom) p.y += height;
  if (anchor & qzAnchorCentreX) p.x += width * 0.5f;
  else if (anchor & qzAnchorRight) p.x += width;
  return p;
}

void qzSpriteBatcher::DrawSprite(qzTexture* texture, const qzRect& source, const qzVector2& position,
                                 const qzColour& colour, qzShaderInstance* shader) {
  if (!Begin(1, texture, shader)) return;
  PlainQuad(source, position, PackColour(colour));
  Flush();
}

void qzSpriteBatcher::DrawSpriteStretched(qzTexture* texture, const qzRect& source, const qzRect& d,
                                          const qzColour& colour, qzShaderInstance* shader) {
  if (!Begin(1, texture, shader)) return;
  const qzVector2 corners[4] = {{d.left, d.top}, {d.left, d.bottom}, {d.right, d.bottom}, {d.right, d.top}};
  Quad(corners, &source, PackColour(colour));
  Flush();
}

void qzSpriteBatcher::DrawRect(const qzRect& r, const qzColour& colour, qzShaderInstance* shader) {
  if (!Begin(1, white_, shader)) return;
  const qzVector2 corners[4] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
  Quad(corners, nullptr, PackColour(colour));
  Flush();
}

void qzSpriteBatcher::DrawSpriteAligned(qzTexture* texture, const qzRect& source, uint32_t alignment,
                                        const qzVector2& position, uint32_t anchor, const qzColour& colour,
                                        qzShaderInstance* shader) {
  if (!Begin(1, texture, shader)) return;
  const qzVector2 p =
      Anchored(Aligned(position, alignment, source.right - source.left, source.bottom - source.top), anchor);
  PlainQuad(source, p, PackColour(colour));
  Flush();
}

void qzSpriteBatcher::DrawRectAligned(const qzRect& rect, uint32_t anchor, const qzColour& colour,
                                      qzShaderInstance* shader) {
  if (!Begin(1, white_, shader)) return;
  // Both corners move by the same amount, so the rectangle keeps its size.
  const qzVector2 a = Anchored({rect.left, rect.top}, anchor), b = Anchored({rect.right, rect.bottom}, anchor);
  const qzVector2 corners[4] = {{a.x, a.y}, {a.x, b.y}, {b.x, b.y}, {b.x, a.y}};
  Quad(corners, nullptr, PackColour(colour));
  Flush();
}

void qzSpriteBatcher::DrawSpriteRotated(qzTexture* texture, const qzRect& source, uint32_t alignment,
                                        const qzVector2& position, const qzMatrix2& m, uint32_t anchor,
                                        const qzColour& colour, qzShaderInstance* shader) {
  if (!Begin(1, texture, shader)) return;
  // The quad takes its size from the resolved texture's image; source decides only which texels
  // are shown on it.
  const float a = texture_->GetImageWidth() * 0.5f, b = texture_->GetImageHeight() * 0.5f;
  const qzVector2 p = Anchored(Aligned(position, alignment, 2.0f * a, 2.0f * b), anchor);
  const qzVector2 local[4] = {{-a, -b}, {-a, b}, {a, b}, {a, -b}};
  qzVector2 corners[4];
  for (int i = 0; i < 4; ++i) {
    // The matrix acts on offsets from the centre p, so the quad turns in place. With m01 = 1, m10
    // = -1 and the others 0, the corner (-a, -b) goes to (b, -a), a quarter turn clockwise on
    // screen.
    corners[i] = {p.x + local[i].x * m.m00 + local[i].y * m.m10, p.y + local[i].x * m.m01 + local[i].y * m.m11};
  }
  Quad(corners, &source, PackColour(colour));
  Flush();
}

void qzSpriteBatcher::TextRange(const qzWideString& text, const qzRange& range, qzFont* font, const qzVector2& position,
                                uint32_t anchor, const qzColour& colour, qzShaderInstance* shader, bool shadow) {
  if (!font || range.count <= 0) return;
  // White leaves the caller's colour as it is until a code is met. Codes before the start of the
  // range are not seen, so a range does not inherit their colour.
  qzColour code{1.0f, 1.0f, 1.0f, 1.0f};
  qzVector2 pen{position.x - font->OffsetX(), position.y - font->OffsetY()};
  const int32_t start = range.first < 0 ? 0 : range.first;
  // A negative first still shortens the range: first -2 with count 5 ends at 3 and draws
  // characters 0 to 2.
  const int32_t end = std::min(static_cast<int32_t>(text.size()), range.first + range.count);
  for (int32_t i = start; i < end; ++i) {
    char16_t c = text[i];
    if (c == 0) break;
    // In "^1A" the code is taken and A is drawn in red. "^^" falls through and draws one caret,
    // and any other pair is skipped with the colour unchanged. A caret at the very end of the
    // range is drawn as itself.
    if (c == kCaret && i + 1 < end) {
      const char16_t next = text[++i];
      if (next >= u'0' && next <= u'7') code = kCodeColours[next - u'0'];
      if (next != kCaret) continue;
    }
    const qzGlyph glyph = font->GetGlyph(c);
    // Glyphs can lie on different pages, so each has its own batch. One without a page, or whose
    // Begin fails, is not drawn but still advances the pen.
    if (glyph.page && Begin(shadow ? 2 : 1, glyph.page, shader)) {
      const qzRect source{
          static_cast<float>(static_cast<int32_t>(glyph.x0)), static_cast<float>(static_cast<int32_t>(glyph.y0)),
          static_cast<float>(static_cast<int32_t>(glyph.x1)), static_cast<float>(static_cast<int32_t>(glyph.y1))};
      const qzVector2 at = Anchored(pen, anchor);
      // The shadow is written first so that the glyph, later in the same index list, covers it.
      if (shadow) PlainQuad(source, {at.x + 5.0f, at.y + 2.0f}, PackColour({0.0f, 0.0f, 0.0f, colour.a * 0.5f}));
      PlainQuad(source, at, PackColour(code * colour));
      Flush();
    }
    // Only x moves, so the text stays on one line.
    pen.x += glyph.advance;
  }
}

void qzSpriteBatcher::DrawText(const qzWideString& text, qzFont* font, const qzVector2& position,
                               const qzColour& colour, qzShaderInstance* shader, bool shadow) {
  // An anchor of 0 has no flags set, so the position is used as given.
  TextRange(text, qzRange{0, static_cast<int32_t>(text.size())}, font, position, 0, colour, shader, shadow);
}

void qzSpriteBatcher::DrawTextRange(const qzWideString& text, const qzRange& range, qzFont* font,
                                    const qzVector2& position, const qzColour& colour, qzShaderInstance* shader,
                                    bool shadow) {
  TextRange(text, range, font, position, 0, colour, shader, shadow);
}

void qzSpriteBatcher::DrawTextAligned(const qzWideString& text, qzFont* font, const qzVector2& position,
                                      uint32_t anchor, const qzColour& colour, qzShaderInstance* shader, bool shadow) {
  TextRange(text, qzRange{0, static_cast<int32_t>(text.size())}, font, position, anchor, colour, shader, shadow);
}

void qzSpriteBatcher::DrawTextRangeAligned(const qzWideString& text, const qzRange& range, qzFont* font,
                                           const qzVector2& position, uint32_t anchor, const qzColour& colour,
                                           qzShaderInstance* shader, bool shadow) {
  TextRange(text, range, font, position, anchor, colour, shader, shadow);
}
