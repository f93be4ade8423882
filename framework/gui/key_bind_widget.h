// qzKeyBindWidget, the control that binds one action to up to two input
// codes: activating it captures the next key, mouse button, mouse movement
// or controller input into the column being edited.
#pragma once

#include "framework/gui/widget.h"

// The value of one bindable action: two input codes (-1 for none) with the
// names shown for them.
struct qzKeyBinding {
  int32_t firstCode = -1;
  qzWideString firstName = u"None";
  int32_t secondCode = -1;
  qzWideString secondName = u"None";
};

class qzKeyBindWidget : public qzTextWidget {
 public:
  qzKeyBindWidget(const qzWideString& text, qzWidgetValue<qzKeyBinding>* model);

  bool HitTest(const qzIntPoint& point) override;
  void HandleInput(const qzIntPoint& mouse) override;
  void Draw() override;
  void Activate(int32_t kind) override;

  bool Capturing() const { return capturing_; }
  // 0 the first code, 1 the second; one value for every key-binding widget.
  static int32_t EditedColumn();
  static void SetEditedColumn(int32_t column);
  // The name as drawn: cut to the longest beginning within 150 pixels, with "...".
  qzWideString ShownName(const qzWideString& name) const;

  qzWidgetValue<qzKeyBinding>* model;
  bool twoColumns = true;
  qzIntPoint columnOffsets[2] = {{250, 0}, {400, 0}};

 private:
  // The input code captured this frame, or -1.
  int32_t Capture() const;
  // In the frame that started the capture: the first input code pressed
  // after the press that started it, or -1.
  int32_t CaptureAfterStart() const;
  // Puts the code into the edited column and ends the capture.
  void Bind(int32_t code);
  void Commit();

  bool capturing_ = false;
};
