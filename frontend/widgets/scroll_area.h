// qzNewScrollArea, the clipped view of the toolkit that scrolls its content
// vertically, with a scroll bar (arrows, track, thumb) shown while the
// content is taller than the view. Panels and both lists are scroll areas.
#pragma once

#include "frontend/widgets/widget.h"

struct qzScrollBarPart {
  qzInputRegion region;
  uint8_t hasHoverImage = 1;
  qzNewImage normal;
  qzNewImage hover;
};

enum : int {
  qzBarThumb = 0,
  qzBarTrack = 1,
  qzBarUp = 2,
  qzBarDown = 3,
};

class qzNewScrollArea : public qzNewWidget {
 public:
  qzNewScrollArea();

  void HandleInput(qzWidgetContext& context) override;
  // The frame image and the scroll bar; the caller has clipped.
  void Draw(qzWidgetContext& context) override;
  void SetPosition(float x, float y) override;
  void SetSize(float w, float h) override;

  void SetContentSize(float w, float h);
  void SetContentHeight(float h) { SetContentSize(contentWidth, h); }
  void ScrollUp();
  void ScrollDown();
  // Puts the content at an offset, held to the range the steps can reach.
  void ScrollTo(float offset);
  qzVector2 GetScrollOffset() const { return {scrollX, scrollY}; }
  // Sets the viewport to the clip rectangle; false (draw nothing) when it is empty.
  bool BeginClip();
  // The parent's clip rectangle again, or the whole screen.
  void EndClip();
  // Intersects the view's screen rectangle with the parent's clip rectangle.
  void ComputeClip();
  qzRect ClipRect() const { return qzRect{clipLeft, clipTop, clipRight, clipBottom}; }
  // A bar part's rectangle measured from the view's top-left corner.
  qzRect BarPartRect(int part) const;
  float TrackLength() const;
  // Moves the content to the thumb's fraction.
  void ApplyFraction();

  qzInputRegion viewRegion;
  uint8_t imageFixed = 1;
  qzScrollBarPart barParts[4];
  uint8_t arrowsShown = 1;
  uint8_t scrolling = 0;
  float fraction = 0.0f;
  uint8_t thumbDragging = 0;
  float scrollUnit = 0.0f;
  float scrollX = 0.0f, scrollY = 0.0f;
  float contentWidth = 800.0f, contentHeight = 600.0f;
  float barWidth = 20.0f, arrowHeight = 20.0f, thumbWidth = 20.0f, thumbHeight = 40.0f;
  float clipCutX = 0.0f, clipCutY = 0.0f;
  float clipLeft = 0.0f, clipTop = 0.0f, clipRight = 0.0f, clipBottom = 0.0f;
  float dragMargin = 1.0e9f;
  uint8_t borderShown = 1;

 protected:
  // The scroll area's own input after the common early returns.
  void ScrollInput(qzWidgetContext& context);
  // Steps by the scroll unit, keeping scrollY within bounds.
  float ScrollStep() const;
  void UpdateFraction();
};
