// qzNewScrollArea: clipping, scroll steps, the scroll bar's input and drawing.
#include "frontend/widgets/scroll_area.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "render/video/sprite_batcher.h"

// Gives a widget a clipped view onto taller content, with a scroll bar of track, thumb and two
// arrows. The scroll state is held twice: scrollY, the content's offset from 0 down to view height
// minus content height, and fraction, the same place as 0 to 1 for the thumb. Wheel, arrows and
// ScrollTo change scrollY and derive fraction; dragging sets fraction and derives scrollY. The
// clip rectangle depends on the placement and the parent's clip, so it is computed again before
// hit tests and drawing.
qzNewScrollArea::qzNewScrollArea() {
  image.SetColour(1.0f, 1.0f, 1.0f, 0.4f);
  const qzColour normals[4] = {{0, 0, 1, 1}, {1, 1, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
  const qzColour hovers[4] = {{0, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    barParts[i].normal.SetColour(normals[i].r, normals[i].g, normals[i].b, normals[i].a);
    barParts[i].hover.SetColour(hovers[i].r, hovers[i].g, hovers[i].b, hovers[i].a);
  }
  barParts[qzBarUp].region.autoRepeat = 1;
  barParts[qzBarDown].region.autoRepeat = 1;
  SetPosition(0.0f, 0.0f);
  SetSize(800.0f, 600.0f);
  SetContentSize(800.0f, 600.0f);
}

void qzNewScrollArea::SetPosition(float x, float y) {
  placement.SetPosition(x, y);
  ComputeClip();
}

void qzNewScrollArea::SetSize(float w, float h) {
  placement.SetSize(w, h);
  ComputeClip();
}

void qzNewScrollArea::ComputeClip() {
  const qzVector2 view = placement.GetAbsolutePosition();
  qzRect bound{0.0f, 0.0f, 800.0f, 600.0f};
  // The parent's clip is used, not its full view, so a nested view is cut by its outer ones too. A
  // view without a parent at x 700 and 200 wide ends at 800, leaving 100 visible.
  if (qzNewScrollArea* parent = placement.GetParent()) bound = parent->ClipRect();
  clipLeft = std::max(view.x, bound.left);
  clipTop = std::max(view.y, bound.top);
  clipRight = std::min(view.x + placement.width, bound.right);
  clipBottom = std::min(view.y + placement.height, bound.bottom);
  // A view wholly outside its parent's clip gets an empty rectangle, never
  // one turned inside out: the hit tests clamp to it, from its top to its bottom.
  clipRight = std::max(clipRight, clipLeft);
  clipBottom = std::max(clipBottom, clipTop);
  // What the clip hides at the left and top. Drawing subtracts it, because the viewport starts at
  // the clip's corner.
  clipCutX = clipLeft - view.x;
  clipCutY = clipTop - view.y;
}

void qzNewScrollArea::SetContentSize(float w, float h) {
  contentWidth = w;
  contentHeight = h;
  scrolling = 0;
  // Compares with the view's height, so set the size before the content. Taller content goes back
  // to the top on each call.
  if (placement.height < h) {
    scrolling = 1;
    scrollY = 0.0f;
    fraction = 0.0f;
    scrollUnit = h * 0.02f;
  } else {
    contentHeight = placement.height;
    // Content that fits has nothing to scroll: left scrolled, it would stay
    // out of view with no bar to bring it back.
    scrollY = 0.0f;
    fraction = 0.0f;
  }
}

// As scrollUnit is 2% of the content height, a step comes to 50 whatever that height: 1000 / 20 =
// 50. Before any scrolling content was set the unit may be 0, hence the test.
float qzNewScrollArea::ScrollStep() const { return scrollUnit != 0.0f ? contentHeight / scrollUnit : 0.0f; }

void qzNewScrollArea::UpdateFraction() {
  const float range = contentHeight - placement.height;
  // Content of 1000 in a view of 600 has a range of 400, so scrollY at -100 gives 0.25. Content
  // that fits has no range to divide by.
  fraction = range != 0.0f ? std::fabs(scrollY / range) : 0.0f;
}

void qzNewScrollArea::ScrollUp() {
  scrollY = std::min(scrollY + ScrollStep(), 0.0f);
  UpdateFraction();
}

void qzNewScrollArea::ScrollDown() {
  // Stops at the end of the content: with a range of 400, a step of 50 from -380 ends at -400.
  scrollY = std::max(scrollY - ScrollStep(), placement.height - contentHeight);
  UpdateFraction();
}

void qzNewScrollArea::ScrollTo(float offset) {
  // The inner min keeps the lower bound at 0 when the content is shorter than the view.
  scrollY = std::max(std::min(offset, 0.0f), std::min(placement.height - contentHeight, 0.0f));
  UpdateFraction();
}

// The distance the thumb's top can travel, not the track's full height. It can be zero or negative
// in a short view, so callers must check before dividing.
float qzNewScrollArea::TrackLength() const {
  float length = placement.height - thumbHeight;
  if (arrowsShown) length -= 2.0f * arrowHeight;
  return length;
}

void qzNewScrollArea::ApplyFraction() { scrollY = -(contentHeight - placement.height) * fraction; }

// Rectangles are relative to the view's corner: ScrollInput adds the view's screen position, and
// Draw subtracts the clip's cut.
qzRect qzNewScrollArea::BarPartRect(int part) const {
  const float x = placement.width - barWidth;
  const float h = placement.height;
  switch (part) {
    case qzBarUp: return MakeRect({x, 0.0f}, {barWidth, arrowHeight});
    case qzBarDown: return MakeRect({x, h - arrowHeight}, {barWidth, arrowHeight});
    case qzBarTrack:
      return arrowsShown ? MakeRect({x, arrowHeight}, {barWidth, h - 2.0f * arrowHeight})
                         : MakeRect({x, 0.0f}, {barWidth, h});
    default: {
      const float top = TrackLength() * fraction + (arrowsShown ? arrowHeight : 0.0f);
      return MakeRect({x, top}, {thumbWidth, thumbHeight});
    }
  }
}

bool qzNewScrollArea::BeginClip() {
  ComputeClip();
  // Less than one whole unit in either direction counts as nothing to draw. False comes before the
  // viewport is changed, so EndClip is called only after true.
  if (static_cast<int32_t>(clipRight - clipLeft) <= 0 || static_cast<int32_t>(clipBottom - clipTop) <= 0) return false;
  if (qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr)
    batcher->SetViewport(batcher, ClipRect(), 0.0f, 1.0f);
  return true;
}

void qzNewScrollArea::EndClip() {
  qzRect rect{0.0f, 0.0f, 800.0f, 600.0f};
  // Goes back to the parent's clip, so that siblings drawn next are cut as before.
  if (qzNewScrollArea* parent = placement.GetParent()) rect = parent->ClipRect();
  if (qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr)
    batcher->SetViewport(batcher, rect, 0.0f, 1.0f);
}

void qzNewScrollArea::HandleInput(qzWidgetContext& context) {
  if (!enabled || !context.stack || context.stack->Empty() || placement.IsParentDragging()) return;
  ScrollInput(context);
}

// Kept apart from HandleInput so that a panel, which makes its own checks, can call it directly.
void qzNewScrollArea::ScrollInput(qzWidgetContext& context) {
  RunKeyTriggers(context);
  ComputeClip();
  // Updated even when there is nothing to scroll, as lists and panels read its clicks afterwards.
  viewRegion.Update(ClipRect());
  if (!scrolling) return;
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input) return;
  if (IsFocusTop(context)) {
    const float wheel = input->MouseDelta().z;
    if (wheel < 0.0f) ScrollUp();
    if (wheel > 0.0f) ScrollDown();
  }
  const qzVector2 view = placement.GetAbsolutePosition();
  for (int part = 0; part < 4; ++part) {
    qzRect r = BarPartRect(part);
    r = qzRect{r.left + view.x, r.top + view.y, r.right + view.x, r.bottom + view.y};
    r.top = std::clamp(r.top, clipTop, clipBottom);
    r.bottom = std::clamp(r.bottom, clipTop, clipBottom);
    barParts[part].region.Update(r);
  }
  if (arrowsShown) {
    if (barParts[qzBarUp].region.clicked) ScrollUp();
    if (barParts[qzBarDown].region.clicked) ScrollDown();
  }
  const qzIntPoint mouseAt = input->MousePosition();
  const qzVector2 mouse{static_cast<float>(mouseAt.x), static_cast<float>(mouseAt.y)};
  const bool leftHeld = input->Held(kInputMouseButton0);
  if (thumbDragging) {
    const qzRect widened{view.x - dragMargin, view.y - dragMargin, view.x + placement.width + dragMargin,
                         view.y + placement.height + dragMargin};
    // The drag survives a pointer that strays up to dragMargin sideways, but ends as soon as it
    // passes the clip's top or bottom.
    if (!leftHeld || !widened.Contains(mouse) || mouse.y < clipTop || mouse.y > clipBottom) thumbDragging = 0;
  }
  qzInputRegion& track = barParts[qzBarTrack].region;
  if (track.clicked || thumbDragging) {
    // A click already released moves the thumb once without starting a drag.
    if (leftHeld) thumbDragging = 1;
    const float length = TrackLength();
    // Centres the thumb on the mouse. With the view at 100, arrows of 20, a thumb of 40 and a
    // length of 520, a mouse at 400 gives 260, so fraction is 0.5.
    const float along = mouse.y - thumbHeight * 0.5f - (arrowsShown ? arrowHeight : 0.0f) - view.y;
    fraction = length > 0.0f ? std::clamp(along / length, 0.0f, 1.0f) : 0.0f;
    track.clicked = 0;
    ApplyFraction();
  }
}

void qzNewScrollArea::Draw(qzWidgetContext& context) {
  if (!visible || !context.stack || context.stack->Empty()) return;
  if (imageFixed) image.Draw({-clipCutX, -clipCutY}, placement.GetSize());
  else image.Draw({scrollX - clipCutX, scrollY - clipCutY}, {placement.width, contentHeight});
  if (!scrolling) return;
  // Later parts cover earlier ones, so the thumb must follow the track.
  const int order[4] = {qzBarTrack, qzBarThumb, qzBarUp, qzBarDown};
  for (int part : order) {
    if (!arrowsShown && (part == qzBarUp || part == qzBarDown)) continue;
    const qzRect r = BarPartRect(part);
    const qzVector2 at{r.left - clipCutX, r.top - clipCutY};
    const qzVector2 size{r.right - r.left, r.bottom - r.top};
    barParts[part].normal.Draw(at, size);
    if (barParts[part].region.IsHovered() && barParts[part].hasHoverImage) barParts[part].hover.Draw(at, size);
  }
}
