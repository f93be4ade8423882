// qzEditPainter on a wx device context. Only the editor's window files and
// the painting benchmark include it: it is the one editor header with wx.
#pragma once

#include <wx/dc.h>
#include <wx/font.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "editor/edit_painter.h"
#include "engine/core/wide_string.h"

// Canvas units through the scale the canvas sets, on top of any scale the
// context already has (a printed page). Boxes and the clip come worked out
// by qzBoxPainter, whose sizes cannot overflow.
class qzWxPainter : public qzBoxPainter {
 public:
  explicit qzWxPainter(wxDC& dc) : dc_(dc) { dc_.GetUserScale(&baseX_, &baseY_); }
  ~qzWxPainter() override { dc_.DestroyClippingRegion(); }

  void SetMapping(qzEditPoint window, qzEditPoint viewport) override {
    if (window.x == 0 || window.y == 0) return;
    dc_.SetUserScale(baseX_ * viewport.x / window.x, baseY_ * viewport.y / window.y);
  }
  void Text(int32_t x, int32_t y, const qzWideString& text, const qzEditFont& font, qzColorRef colour) override {
    dc_.SetFont(FontFor(font));
    dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc_.SetTextForeground(Colour(colour));
    dc_.DrawText(wxString::FromUTF8(qzWideToUtf8(text)), x, y);
  }
  void Line(qzEditPoint from, qzEditPoint to, const qzEditPen& pen) override {
    dc_.SetPen(PenFor(pen));
    dc_.DrawLine(from.x, from.y, to.x, to.y);
  }
  int32_t TextHeight(const qzEditFont& font) override {
    dc_.SetFont(FontFor(font));
    wxCoord w = 0, h = 0;
    dc_.GetTextExtent("Xg", &w, &h);
    return h;
  }

  static wxColour Colour(qzColorRef c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
  // "Arial" is Liberation Sans, which fontconfig gives for the name.
  static wxFont Font(const qzEditFont& f) {
    wxFontInfo info(wxSize(0, std::abs(f.height)));
    info.Family(wxFONTFAMILY_SWISS).FaceName(wxString::FromUTF8(qzWideToUtf8(f.face))).Bold(f.weight >= 600);
    info.Italic(f.italic != 0).Underlined(f.underline != 0).Strikethrough(f.strikeOut != 0);
    return wxFont(info);
  }

 private:
  // A painting sets the same few fonts, brushes and pens thousands of times:
  // each is made once per painter.
  const wxFont& FontFor(const qzEditFont& f) {
    for (const auto& [key, font] : fonts_)
      if (SameFont(key, f)) return font;
    fonts_.emplace_back(f, Font(f));
    return fonts_.back().second;
  }
  static bool SameFont(const qzEditFont& a, const qzEditFont& b) {
    return a.height == b.height && a.weight == b.weight && a.italic == b.italic && a.underline == b.underline &&
           a.strikeOut == b.strikeOut &&
           (a.face == b.face ||
            std::char_traits<char16_t>::compare(a.face, b.face, std::char_traits<char16_t>::length(a.face) + 1) == 0);
  }
  const wxBrush& BrushFor(qzColorRef colour) {
    for (const auto& [key, brush] : brushes_)
      if (key == colour) return brush;
    brushes_.emplace_back(colour, wxBrush(Colour(colour)));
    return brushes_.back().second;
  }
  const wxPen& PenFor(const qzEditPen& pen) {
    const int width = std::max(1, pen.width);
    for (const auto& [key, made] : pens_)
      if (key.colour == pen.colour && key.width == width) return made;
    pens_.emplace_back(qzEditPen{width, pen.colour}, wxPen(Colour(pen.colour), width));
    return pens_.back().second;
  }
  void DrawBox(const qzDeviceBox& box, bool outlined, bool filled, qzColorRef fill) override {
    dc_.SetPen(outlined ? *wxBLACK_PEN : *wxTRANSPARENT_PEN);
    dc_.SetBrush(filled ? BrushFor(fill) : *wxTRANSPARENT_BRUSH);
    dc_.DrawRectangle(box.x, box.y, box.width, box.height);
  }
  void ClipTo(const qzDeviceBox* box) override {
    dc_.DestroyClippingRegion();
    if (box) dc_.SetClippingRegion(box->x, box->y, box->width, box->height);
  }

  wxDC& dc_;
  double baseX_ = 1.0, baseY_ = 1.0;
  std::deque<std::pair<qzEditFont, wxFont>> fonts_;
  std::deque<std::pair<qzColorRef, wxBrush>> brushes_;
  std::deque<std::pair<qzEditPen, wxPen>> pens_;
};
