// The pieces every widget of the front end's toolkit is made of: placement in
// the parent's content, the colour style shared by images and texts, the
// image (a texture or a solid rectangle), the text, the mouse region of one
// rectangle, and the focus stack with the context handed to every widget.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/maths/small_types.h"

class qzFont;
class qzNewScrollArea;
class qzNewWidget;
class qzTexture;

// The screen's stack of widgets; the last one holds the input focus.
struct qzFocusStack {
  std::vector<qzNewWidget*> items;

  qzNewWidget* Top() const { return items.empty() ? nullptr : items.back(); }
  void Push(qzNewWidget* widget) { items.push_back(widget); }
  void Pop() {
    if (!items.empty()) items.pop_back();
  }
  size_t Size() const { return items.size(); }
  bool Empty() const { return items.empty(); }
};

// Handed to every widget operation by the screen hosting the root panel; dt
// only means something in Update.
struct qzWidgetContext {
  qzFocusStack* stack = nullptr;
  float dt = 0.0f;
};

// A rectangle from a position and a size, summed as floats.
inline qzRect MakeRect(const qzVector2& position, const qzVector2& size) {
  return qzRect{position.x, position.y, position.x + size.x, position.y + size.y};
}

struct qzWidgetPlacement {
  qzVector2 GetPosition() const { return {x, y}; }
  void SetPosition(float px, float py) {
    x = px;
    y = py;
  }
  qzVector2 GetSize() const { return {width, height}; }
  void SetSize(float w, float h) {
    width = w;
    height = h;
  }
  float GetWidth() const { return width; }
  float GetHeight() const { return height; }
  qzNewScrollArea* GetParent() const { return parent; }
  void SetParent(qzNewScrollArea* p) { parent = p; }

  // Screen position: own position plus the parent's absolute position and
  // scroll offset.
  qzVector2 GetAbsolutePosition() const;
  // Position within the parent's clip rectangle, where drawing happens.
  qzVector2 GetDrawPosition() const;
  qzVector2 ToDrawPosition(const qzVector2& point) const;
  // The screen point of a point in the parent's clip rectangle, where the
  // mouse is compared.
  qzVector2 DrawToScreen(const qzVector2& point) const;
  // The screen rectangle of the position and size, cut vertically to the
  // parent's clip rectangle, so that a widget scrolled partly out of view is
  // only hit where it is seen.
  qzRect ClipToParent(const qzVector2& position, const qzVector2& size) const;
  bool IsParentDragging() const;

  qzNewScrollArea* parent = nullptr;
  qzWideString name = u"undef";
  float x = 0.0f, y = 0.0f;
  float width = 0.0f, height = 0.0f;
  int32_t flag = 0;
};

struct qzColourStyle {
  void SetColour(float red, float green, float blue, float alpha) {
    r = red;
    g = green;
    b = blue;
    a = alpha;
  }
  void SetVisible(uint8_t on) { visible = on; }
  void SetPulse(uint8_t on) { pulsing = on; }
  bool IsPulsing() const { return pulsing != 0; }
  // |sin(pulseSpeed x the engine's running time)| within pulseMin..pulseMax.
  float PulseAlpha() const;

  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
  float pulseSpeed = 4.0f;
  float pulseMin = 0.3f;
  float pulseMax = 1.0f;
  uint8_t pulsing = 0;
  uint8_t visible = 1;
};

// A widget's picture: its texture stretched over a rectangle, or a solid
// rectangle without one. A copy takes a handle of its own on an owned
// texture, so every image releases only its own.
class qzNewImage : public qzColourStyle {
 public:
  qzNewImage() = default;
  qzNewImage(const qzNewImage& other);
  qzNewImage& operator=(const qzNewImage& other);
  ~qzNewImage();

  void LoadTexture(const qzWideString& fileName);
  qzTexture* GetTexture() const { return texture; }
  void ReleaseTexture();
  void Draw(const qzVector2& position, const qzVector2& size) const;

  qzTexture* texture = nullptr;
  uint8_t ownsTexture = 1;
};

// A text drawn from its top-left corner; its drawn colour fades up to the
// target colour's alpha, or pulses.
class qzNewText : public qzColourStyle {
 public:
  qzNewText();

  void SetText(const qzWideString& value) { text = value; }
  const qzWideString& GetText() const { return text; }
  void SetFont(qzFont* value) { font = value; }
  // Sets the target and the drawn colour together, so no fade follows.
  void SetColour(const qzColour& colour);
  void SetColour(float red, float green, float blue, float alpha) { SetColour(qzColour{red, green, blue, alpha}); }
  qzColour GetColour() const { return qzColour{r, g, b, a}; }
  void SetPositionInRow(float x, float y, float rowHeight);
  void Draw(const qzVector2& position);
  // The font's line height in whole pixels; 0 without a font.
  int32_t LineHeight() const;
  float Measure(const qzWideString& value) const;

  qzWideString text;
  qzFont* font = nullptr;
  uint8_t shadow = 0;
  float offsetX = 0.0f, offsetY = 0.0f;
  qzColour current{1.0f, 1.0f, 1.0f, 1.0f};
};

// The mouse over one rectangle, rebuilt each frame by its widget.
struct qzInputRegion {
  void Update(const qzRect& rect);
  void Clear();
  bool IsHovered() const { return hovered != 0; }
  const qzRect& GetRect() const { return area; }

  uint8_t held = 0;
  uint8_t hovered = 0;
  qzRect area;
  float holdTime = 0.0f;
  float repeatTime = 0.0f;
  uint8_t autoRepeat = 0;
  uint8_t clicked = 0;
  uint8_t pressedOutside = 0;
  uint8_t rightClicked = 0;
};

// The hover sounds' shared timer: a hover sound plays only while it exceeds
// 0.1 s. The career hub advances it.
float& HoverSoundTimer();

// Splits the text into lines narrower than width in the font (Algorithms:
// whole words where they fit, else as many characters as fit, at least one).
void WrapTextToWidth(std::vector<qzWideString>& lines, const qzWideString& text, float width, qzFont* font);
