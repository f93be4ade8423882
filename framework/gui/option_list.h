// qzOptionList, a widget that picks one of several option texts, stepping
// with the arrow keys or clicks and skipping options that are switched off.
#pragma once

#include <vector>

#include "framework/gui/widget.h"

class qzOptionList : public qzTextWidget {
 public:
  qzOptionList(const qzWideString& text, const std::vector<qzWideString>& options, qzWidgetValue<int32_t>* model,
               qzFont* font);

  bool HitTest(const qzIntPoint& point) override;
  void HandleInput(const qzIntPoint& mouse) override;
  void Draw() override;
  void Activate(int32_t kind) override;

  // The following or preceding enabled option; "Click.WAV" either way.
  void Next();
  void Previous();
  int32_t Value() const { return model ? model->value : -1; }
  void SetOptionEnabled(size_t index, bool enabled);

  qzWidgetValue<int32_t>* model;
  std::vector<qzWideString> options;
  std::vector<bool> optionEnabled;
  int32_t shownWhileDisabled = -1;  // -1: the current value
  qzIntPoint optionOffset{250, 0};
  bool changed = false;
  bool wrap = true;

 private:
  // The option the value names; null for a value outside the list.
  const qzWideString* Current() const;
  void Step(int32_t direction);
};
