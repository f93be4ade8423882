// qzNewButton, the toolkit's push button (hover takes the focus, a click
// reports qzItemClicked), and qzNewImageLabel, a passive picture with a
// caption that pulses while a widget it labels has the focus.
#pragma once

#include "frontend/widgets/widget.h"

class qzNewButton : public qzNewWidget {
 public:
  void HandleInput(qzWidgetContext& context) override;
  void Draw(qzWidgetContext& context) override;

  // Sets caption n; past the end one new caption is appended instead.
  void SetCaption(size_t n, const qzWideString& caption);

  qzNewText text;
  qzInputRegion region;
  qzColour captionColour{1.0f, 1.0f, 1.0f, 1.0f};
  qzWideString hoverSound = u"MouseOver.wav";
  qzWideString clickSound = u"click.wav";
  qzWideString refuseSound = u"false.wav";
  std::vector<qzNewText> captions;
  uint8_t refused = 0;  // a click plays the refuse sound (and is still reported)
};

class qzNewImageLabel : public qzNewWidget {
 public:
  void HandleInput(qzWidgetContext& context) override;
  void Draw(qzWidgetContext& context) override;
  void AddLinkedWidget(qzNewWidget* widget) { linkedWidgets.push_back(widget); }

  qzNewText text;
  qzInputRegion region;
  std::vector<qzNewWidget*> linkedWidgets;
};
