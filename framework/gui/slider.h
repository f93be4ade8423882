// qzSlider, a widget that edits a value from 0 to 1 with the arrow keys or
// by dragging on its bar, and lets the shared preview sound play at the
// value's pitch and pan while it changes.
#pragma once

#include "framework/gui/widget.h"

class qzSoundInstance;
class qzTexture;

class qzSlider : public qzTextWidget {
 public:
  qzSlider(const qzWideString& text, qzWidgetValue<float>* model);

  bool HitTest(const qzIntPoint& point) override;
  bool SetFocus(bool focus) override;
  void HandleInput(const qzIntPoint& mouse) override;
  void Update(float frameTime) override;
  void Draw() override;

  // Clamps to 0..1, lets the model adjust it and starts the preview.
  void SetValue(float value);
  float Value() const { return model ? model->value : 0.0f; }
  // At the bar offset from the top-left corner, the bar picture's size.
  qzIntRect BarRect() const;

  qzWidgetValue<float>* model;
  qzWideString captions[2];
  qzFont* captionFont = nullptr;
  qzIntPoint barOffset{250, 0};

  // Shared by every slider for the whole program.
  static qzTexture* BarTexture();
  static qzSoundInstance* PreviewSound();
  static float PreviewFade();
  // Drops the shared picture and sound (their video and sound system go).
  static void ReleaseShared();
};
