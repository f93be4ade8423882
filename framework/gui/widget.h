// The engine's menu widgets: the item base with its rectangle, the widget
// with hit rectangle, focus, enable state and colour, the text widget with
// its font, extra texts and pulsing highlight, and the label and back
// button. Menu screens (menu_screen.h) select, activate and draw them; the
// slider, option list and key-binding control have headers of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/maths/small_types.h"

class qzFont;
class qzWidget;

// Item flags.
enum : uint32_t {
  qzItemForced = 1u << 0,  // a hot key lets a widget that is not focusable take the focus
  qzItemInput = 1u << 1,   // the menu passes its input to the selected widget
};

// Widget flags.
enum : uint32_t {
  qzWidgetFocused = 1u << 0,
  qzWidgetEnabled = 1u << 1,
  qzWidgetBright = 1u << 2,  // full colour although disabled
  qzWidgetFocusable = 1u << 4,
};

// Activation kinds.
enum : int32_t {
  qzActivateKey = 0,
  qzActivateLeftClick = 1,
  qzActivateRightClick = 2,
  qzActivateOtherButton = 3,
};

// The value a widget edits, supplied (and deleted) by the screen that makes
// the widget. OnChange hears every change before it is stored and may adjust it.
template <class T>
class qzWidgetValue {
 public:
  explicit qzWidgetValue(const T& initial = T()) : value(initial) {}
  virtual ~qzWidgetValue() = default;
  virtual void OnChange(T& changed) { (void)changed; }

  qzWidget* widget = nullptr;
  T value;

  // Offers the value to OnChange and stores what comes back.
  void Change(T changed) {
    OnChange(changed);
    value = changed;
  }
};

class qzMenuItem {
 public:
  qzMenuItem() = default;
  virtual ~qzMenuItem() = default;
  qzMenuItem(const qzMenuItem&) = delete;
  qzMenuItem& operator=(const qzMenuItem&) = delete;

  // Moves the rectangle's top-left corner to the point, or its horizontal
  // centre to point.x with centreX; returns the new bottom.
  virtual int32_t SetPosition(const qzIntPoint& point, bool centreX);
  virtual bool HitTest(const qzIntPoint& point) = 0;
  virtual bool SetFocus(bool focus) = 0;
  virtual void HandleInput(const qzIntPoint& mouse) = 0;
  virtual void Update(float frameTime) = 0;
  virtual void Draw() = 0;
  virtual void Activate(int32_t kind) = 0;
  virtual void SetEnabled(bool enable) = 0;

  qzIntRect rect;
  uint32_t itemFlags = qzItemInput;
};

class qzWidget : public qzMenuItem {
 public:
  qzWidget() = default;

  bool HitTest(const qzIntPoint& point) override;
  bool SetFocus(bool focus) override;
  void HandleInput(const qzIntPoint& mouse) override;
  void Update(float frameTime) override { (void)frameTime; }
  void Draw() override {}
  void Activate(int32_t kind) override { (void)kind; }
  void SetEnabled(bool enable) override;

  bool IsFocused() const { return (widgetFlags & qzWidgetFocused) != 0; }
  bool IsEnabled() const { return (widgetFlags & qzWidgetEnabled) != 0; }
  // Where the widget is drawn and hit: moved while focused.
  qzIntPoint Offset() const { return IsFocused() ? focusOffset : qzIntPoint{0, 0}; }

  qzIntRect hitRect;
  uint32_t widgetFlags = qzWidgetEnabled | qzWidgetFocusable;
  float repeatDelay = 0.25f;
  float repeatRate = 0.05f;
  qzColour colour{1.0f, 1.0f, 1.0f, 1.0f};
  qzIntPoint focusOffset{0, 0};

 protected:
  // Whether the point lies in the rectangle, with the enabled rule: inside
  // but disabled answers false and a click there plays "False.WAV".
  bool HitInside(const qzIntRect& area, const qzIntPoint& point);
};

struct qzExtraText {
  qzWideString text;
  int32_t x = 0;
  int32_t y = 0;
  qzFont* font = nullptr;
};

class qzTextWidget : public qzWidget {
 public:
  // Null takes the engine's default font.
  qzTextWidget(const qzWideString& text, qzFont* font);

  int32_t SetPosition(const qzIntPoint& point, bool centreX) override;
  bool HitTest(const qzIntPoint& point) override;
  void Update(float frameTime) override;
  void Draw() override;

  // Where the text is drawn: the top-left corner, moved while focused.
  qzVector2 TextPosition() const;
  // The widget colour at the pulse, or dimmed when disabled and not bright;
  // the selected widget's in the highlight's warm gold.
  qzColour DrawColour() const;
  // Another colour drawn with the widget (an option's text) in its state.
  qzColour StateColour(const qzColour& base) const;
  static constexpr qzColour kHighlight{1.0f, 0.78f, 0.25f, 1.0f};
  void AddExtraText(const qzWideString& text, int32_t x, int32_t y, qzFont* font);

  bool pulseRising = false;
  float pulse = 1.0f;
  qzFont* font = nullptr;
  qzWideString text;
  std::vector<qzExtraText> extraTexts;

 protected:
  // The font's measure of the text, in whole pixels.
  int32_t TextWidth(const qzWideString& text, qzFont* font) const;
  int32_t FontHeight(qzFont* font) const;
};

class qzLabel : public qzTextWidget {
 public:
  // Disabled, so never focused; drawn in full colour unless dim.
  qzLabel(const qzWideString& text, bool dim, qzFont* font);
};

// Returns to the previous screen when activated.
class qzBackButton : public qzTextWidget {
 public:
  qzBackButton(const qzWideString& text, qzWidgetValue<bool>* model);
  void Activate(int32_t kind) override;

  qzWidgetValue<bool>* model;
};

// A menu or widget sound at the volume of the engine's effects group.
void PlayMenuSound(const char16_t* name);
