// The toolkit's one-line text inputs: qzNewTextField, with a movable caret,
// and qzNewEditBox, which only appends, with an optional label and picture.
// Both take typed characters through the input object's text targets and
// report confirmation (and the text field a lost focus) with
// qzItemStateChanged.
#pragma once

#include "engine/input/input.h"
#include "frontend/widgets/widget.h"

// Which characters a text box keeps.
enum : int32_t {
  qzFilterAll = 0,
  qzFilterDigits = 1,
  qzFilterLetters = 2,
  qzFilterLettersAndDigits = 3,
};

// Removes, in place, the characters the filter does not keep.
void ApplyTextFilter(qzWideString& text, int32_t filter);

class qzNewTextField : public qzNewWidget {
 public:
  qzNewTextField();
  ~qzNewTextField() override;
  qzNewTextField(const qzNewTextField& other);
  qzNewTextField& operator=(const qzNewTextField& other);

  void HandleInput(qzWidgetContext& context) override;
  void Update(qzWidgetContext& context) override;
  void Draw(qzWidgetContext& context) override;

  // Replaces the text and forgets what was typed.
  void SetText(const qzWideString& value);
  const qzWideString& GetText() const { return text.GetText(); }
  void SendStateChanged(uint8_t flag) { qzNewWidget::SendStateChanged(0, flag); }

  qzNewText text;
  qzInputRegion region;
  uint8_t focused = 0;
  qzTextTarget typed;  // characters typed since the last frame
  uint8_t keepFocus = 0;
  int32_t caret = 0;
  int32_t maxLength = 256;
  qzColour caretColour{1.0f, 1.0f, 1.0f, 1.0f};
  float blinkTime = 0.0f, blink = 0.0f;
  float maxWidth = 1024.0f;
  int32_t filter = qzFilterAll;

 private:
  void StartCapture();
  void StopCapture();
  void PlaceCaret(float mouseX);
  // Editing keys; true when this frame's typed characters must wait.
  bool EditKeys(qzInput& input);
  void Trim();
};

class qzNewEditBox : public qzNewWidget {
 public:
  qzNewEditBox();
  ~qzNewEditBox() override;
  qzNewEditBox(const qzNewEditBox& other);
  qzNewEditBox& operator=(const qzNewEditBox& other);

  void HandleInput(qzWidgetContext& context) override;
  void Update(qzWidgetContext& context) override;
  void Draw(qzWidgetContext& context) override;

  void SetText(const qzWideString& value) { typed.text = value; }
  void GetText(qzWideString& out) const { out = typed.text; }
  // Starts or stops taking typed characters; the focus stack is not touched.
  void SetFocus(uint8_t on);
  void SetLocked(uint8_t on);

  uint8_t focused = 0;
  qzWideString label;
  float fieldOffsetX = 0.0f, fieldOffsetY = 0.0f;
  qzTexture* background = nullptr;  // not owned
  float lastDrawX = 0.0f, lastDrawY = 0.0f;
  qzFont* font = nullptr;
  qzTextTarget typed;  // the text itself
  uint8_t keepFocus = 0;
  uint8_t locked = 0;
  float blinkTime = 0.0f, blink = 0.0f;
  int32_t filter = qzFilterAll;
  int32_t maxLength = 256;
  float maxWidth = 1024.0f;
  uint8_t entered = 0;  // confirmed with Return; the owner clears it
  qzWideString savedText;

 private:
  float Measure(const qzWideString& value) const;
  bool capturing_ = false;
};
