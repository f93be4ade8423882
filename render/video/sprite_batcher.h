// qzSpriteBatcher draws everything two-dimensional (menus, the cursor, the
// console, the statistics, all text) as quads streamed through one vertex and
// one index buffer with one of the sprite shaders. Each draw is complete in
// itself, so the draw order is the call order. The engine keeps one.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/wide_string.h"
#include "engine/maths/small_types.h"
#include "render/shaders/shader_params.h"
#include "render/video/video.h"

class qzFont;
class qzShaderInstance;
class qzTexture;
struct qzStreamingBuffer;

// Alignment flags move a sprite by its own size; anchor flags move a position
// by the drawing space. 2 over 4 and 0x10 over 0x20 when both are given.
enum : uint32_t {
  qzAlignCentreY = 0x02,
  qzAlignBottom = 0x04,
  qzAlignCentreX = 0x10,
  qzAlignRight = 0x20,
  qzAnchorCentreY = 0x02,
  qzAnchorBottom = 0x04,
  qzAnchorCentreX = 0x10,
  qzAnchorRight = 0x20,
  // No centre, right or bottom flag: the position is the top-left corner.
  qzAnchorTopLeft = 0x09,
};

// A 2 x 2 rotation and scale: a corner (cx, cy) goes to
// (cx m00 + cy m10, cx m01 + cy m11).
struct qzMatrix2 {
  float m00 = 1.0f, m01 = 0.0f, m10 = 0.0f, m11 = 1.0f;
};

class qzSpriteBatcher : public qzShaderParams {
 public:
  explicit qzSpriteBatcher(qzVideo* video);
  ~qzSpriteBatcher() override;

  // Later coordinates are in a width x height space whatever the back buffer.
  void SetVirtualResolution(float width, float height);
  void ResetVirtualResolution();
  void SetViewport(qzShaderParams* params, const qzRect& rect, float minZ, float maxZ);

  void DrawSprite(qzTexture* texture, const qzRect& source, const qzVector2& position, const qzColour& colour,
                  qzShaderInstance* shader);
  void DrawSpriteStretched(qzTexture* texture, const qzRect& source, const qzRect& destination, const qzColour& colour,
                           qzShaderInstance* shader);
  void DrawRect(const qzRect& rect, const qzColour& colour, qzShaderInstance* shader);
  void DrawSpriteAligned(qzTexture* texture, const qzRect& source, uint32_t alignment, const qzVector2& position,
                         uint32_t anchor, const qzColour& colour, qzShaderInstance* shader);
  void DrawRectAligned(const qzRect& rect, uint32_t anchor, const qzColour& colour, qzShaderInstance* shader);
  // Centred on the aligned position, turned and scaled by the matrix.
  void DrawSpriteRotated(qzTexture* texture, const qzRect& source, uint32_t alignment, const qzVector2& position,
                         const qzMatrix2& matrix, uint32_t anchor, const qzColour& colour, qzShaderInstance* shader);

  // Text in the font; "^0" to "^7" switch the colour (times the colour given),
  // "^^" draws a caret. With the shadow every glyph first draws in black at
  // (+5, +2) with half the alpha.
  void DrawText(const qzWideString& text, qzFont* font, const qzVector2& position, const qzColour& colour,
                qzShaderInstance* shader, bool shadow);
  void DrawTextRange(const qzWideString& text, const qzRange& range, qzFont* font, const qzVector2& position,
                     const qzColour& colour, qzShaderInstance* shader, bool shadow);
  void DrawTextAligned(const qzWideString& text, qzFont* font, const qzVector2& position, uint32_t anchor,
                       const qzColour& colour, qzShaderInstance* shader, bool shadow);
  void DrawTextRangeAligned(const qzWideString& text, const qzRange& range, qzFont* font, const qzVector2& position,
                            uint32_t anchor, const qzColour& colour, qzShaderInstance* shader, bool shadow);

  // "qzSprite_Solid.QZS", "qzSprite_Alpha.QZS", "qzSprite_Add.QZS".
  qzShaderInstance* SolidShader() const { return solid_; }
  qzShaderInstance* AlphaShader() const { return alpha_; }
  qzShaderInstance* AddShader() const { return add_; }
  qzVideo* Video() const { return video_; }
  bool VirtualResolutionOn() const { return virtualOn_; }

 private:
  struct Vertex {
    float x, y;
    uint32_t colour;
    float u, v;
  };
  static_assert(sizeof(Vertex) == 20, "sprite vertices are 20 bytes");

  qzShaderInstance* LoadSpriteShader(const char16_t* name);
  // Locks room for q quads on the texture's page; false when nothing can be drawn.
  bool Begin(int32_t quads, qzTexture* texture, qzShaderInstance* shader);
  void PlainQuad(const qzRect& source, const qzVector2& position, uint32_t colour);
  void Quad(const qzVector2 corners[4], const qzRect* source, uint32_t colour);
  void Flush();
  qzVector2 Anchored(const qzVector2& position, uint32_t anchor) const;
  void TextRange(const qzWideString& text, const qzRange& range, qzFont* font, const qzVector2& position,
                 uint32_t anchor, const qzColour& colour, qzShaderInstance* shader, bool shadow);

  qzVideo* video_;
  std::unique_ptr<qzStreamingBuffer> vertices_;
  std::unique_ptr<qzStreamingBuffer> indices_;
  qzVertexFormat* format_ = nullptr;
  float world_[16];
  int32_t worldId_ = -1;
  int32_t textureId_ = -1;

  Vertex* lockedVertices_ = nullptr;
  uint16_t* lockedIndices_ = nullptr;
  int32_t quads_ = 0;
  int32_t batchQuads_ = 0;
  qzTexture* texture_ = nullptr;
  qzShaderInstance* shader_ = nullptr;
  float textureWidth_ = 1.0f, textureHeight_ = 1.0f;
  float halfWidth_ = 1.0f, halfHeight_ = 1.0f;

  qzTexture* white_ = nullptr;
  qzShaderInstance* solid_ = nullptr;
  qzShaderInstance* alpha_ = nullptr;
  qzShaderInstance* add_ = nullptr;
  bool virtualOn_ = false;
  float virtualWidth_ = 800.0f, virtualHeight_ = 600.0f;
};
