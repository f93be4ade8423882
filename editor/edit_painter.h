// What the editor draws with, in canvas units: points, rectangles, colours,
// fonts and pens, and qzEditPainter, the drawing surface the canvas and the
// nodes draw on. The editor's windows paint it on screen; tests record it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"

struct qzEditPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const qzEditPoint& p) const { return x == p.x && y == p.y; }
};

// {left, top, right, bottom}; it holds (x, y) when left <= x < right and
// top <= y < bottom.
struct qzEditRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool Contains(int64_t x, int64_t y) const { return left <= x && x < right && top <= y && y < bottom; }
  bool operator==(const qzEditRect& r) const {
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
  }
};

// Colours as Windows keeps them: 0x00BBGGRR.
using qzColorRef = uint32_t;
constexpr qzColorRef qzRGB(uint32_t red, uint32_t green, uint32_t blue) { return red | (green << 8) | (blue << 16); }

// A font as Windows describes one (LOGFONT's fields).
struct qzEditFont {
  int32_t height = 16;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 700;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 2;            // proof
  uint8_t pitchAndFamily = 0x12;  // variable pitch, Swiss
  const char16_t* face = u"Arial";
};

struct qzEditPen {
  int32_t width = 1;
  qzColorRef colour = 0;
};

class qzEditPainter {
 public:
  virtual ~qzEditPainter() = default;

  // Canvas units to device units: device = canvas x viewport / window.
  virtual void SetMapping(qzEditPoint windowExtent, qzEditPoint viewportExtent) = 0;
  // Save pushes the clip; Restore pops it.
  virtual void Save() = 0;
  virtual void Restore() = 0;
  // Narrows the clip to the rectangle.
  virtual void Clip(const qzEditRect& rect) = 0;
  // Outlined with a solid black pen one unit wide and filled with the
  // colour; a hollow one when filled is false.
  virtual void Rectangle(const qzEditRect& rect, bool filled, qzColorRef fill) = 0;
  // Filled, no outline.
  virtual void FillRect(const qzEditRect& rect, qzColorRef colour) = 0;
  // Top-left at (x, y), on a transparent background.
  virtual void Text(int32_t x, int32_t y, const qzWideString& text, const qzEditFont& font, qzColorRef colour) = 0;
  virtual void Line(qzEditPoint from, qzEditPoint to, const qzEditPen& pen) = 0;
  // The height of the font's text in canvas units.
  virtual int32_t TextHeight(const qzEditFont& font) = 0;
};

// A 64-bit result brought into 32 bits: rectangles come from files, so sums
// and differences of their edges may leave the 32-bit range.
int32_t qzSaturate32(int64_t value);

// A rectangle as a device draws it: its top-left corner and its size.
struct qzDeviceBox {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The painter of a device that takes corners and sizes (the windows' wxDC):
// it keeps the clip and its saved states and hands the device boxes. Node
// boxes come from files, so a size is worked out in 64 bits and held within
// 32 (a box wider than 2^31 units is cut at the limit rather than wrapped).
class qzBoxPainter : public qzEditPainter {
 public:
  void Save() override;
  void Restore() override;
  void Clip(const qzEditRect& rect) override;
  void Rectangle(const qzEditRect& rect, bool filled, qzColorRef fill) override;
  void FillRect(const qzEditRect& rect, qzColorRef colour) override;

  // The box of a rectangle; clip boxes are never less than empty.
  static qzDeviceBox BoxOf(const qzEditRect& rect, bool clip = false);

 protected:
  // A box outlined with a black pen one unit wide, or not, and filled with
  // the colour, or not.
  virtual void DrawBox(const qzDeviceBox& box, bool outlined, bool filled, qzColorRef fill) = 0;
  // Drawing from now on is clipped to the box; none: not clipped.
  virtual void ClipTo(const qzDeviceBox* box) = 0;

 private:
  void ApplyClip();

  bool clipped_ = false;
  qzEditRect clip_;
  struct Saved {
    bool clipped;
    qzEditRect clip;
  };
  std::vector<Saved> saved_;
};
