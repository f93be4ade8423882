// qzNewListBox, and the row geometry both lists share.
#include "frontend/widgets/list_box.h"

#include <algorithm>

#include "engine/input/input.h"
#include "framework/core/engine.h"

// Keeps a column of selectable rows over a scroll area, and holds the row geometry and
// double-click counting as free functions. A row's place is computed from its index, the row
// height and scrollY, never stored, so hit testing and drawing must use the same sum. HandleInput
// lets the scroll area refresh the clip and click state first, then moves the selection by key or
// mouse, and last counts double clicks against the new selection. Selection changes made by the
// user are sent to the owner as messages.
qzRect ListRowRect(const qzNewScrollArea& list, int32_t row, float rowHeight) {
  const qzVector2 view = list.placement.GetAbsolutePosition();
  const float top = view.y + list.scrollY + static_cast<float>(row) * rowHeight;
  const float width = list.placement.width - (list.scrolling ? list.barWidth : 0.0f);
  return MakeRect({view.x, top}, {width, rowHeight});
}

void EnsureRowVisible(qzNewScrollArea& list, int32_t row, int32_t rowCount, float rowHeight) {
  // A row outside the list has no place to scroll to.
  if (row < 0 || row >= rowCount) return;
  // Straight to the nearest offset that shows the row: scroll steps overshoot
  // a view shorter than a row and a step, and would swing for ever between
  // the offsets on either side of it. A row taller than the view shows its top.
  const float top = static_cast<float>(row) * rowHeight;
  const float height = list.placement.height;
  // scrollY is 0 or negative, so scrollY + top is the row's place in the view. For row 4 of height
  // 30 in an unscrolled view of 100, the bottom is at 150, and ScrollTo(-50) puts the row at 70 to
  // 100.
  if (list.scrollY + top < 0.0f || rowHeight > height) list.ScrollTo(-top);
  else if (list.scrollY + top + rowHeight > height) list.ScrollTo(height - top - rowHeight);
}

int32_t ListDoubleClicks(int32_t selection, bool rowHit, int32_t& lastClickRow, uint32_t& lastClickTime) {
  constexpr int32_t kDoubleClickMs = 250;
  // No hand clicks more often than this in one frame.
  uint32_t times[16];
  const int32_t clicks = g_engine->Input()->PressTimes(kInputMouseButton0, times, 16);
  int32_t doubles = 0;
  for (int32_t k = 0; k < clicks; ++k) {
    // Below 0 only when the clock's estimate of the window system's time
    // moved back between the clicks: they came at once.
    const int32_t apart = static_cast<int32_t>(times[k] - lastClickTime);
    if (selection != -1 && lastClickRow != -1 && rowHit && selection == lastClickRow && apart < kDoubleClickMs)
      ++doubles;
    // Moving on inside the loop lets clicks read in one call pair up. Three clicks on one row at
    // 1000, 1200 and 1400 ms give two doubles.
    lastClickRow = selection;
    lastClickTime = times[k];
  }
  return doubles;
}

namespace {

// The row's rectangle cut vertically to the list's clip rectangle.
qzRect ClampedRow(const qzNewScrollArea& list, int32_t row, float rowHeight) {
  qzRect r = ListRowRect(list, row, rowHeight);
  // A row scrolled out of view collapses to zero height at the clip's edge. std::clamp needs
  // clipTop <= clipBottom, which ComputeClip ensures.
  r.top = std::clamp(r.top, list.clipTop, list.clipBottom);
  r.bottom = std::clamp(r.bottom, list.clipTop, list.clipBottom);
  return r;
}

qzVector2 MousePoint() {
  const qzIntPoint at = g_engine->Input()->MousePosition();
  return qzVector2{static_cast<float>(at.x), static_cast<float>(at.y)};
}

}  // namespace

qzNewListItem::qzNewListItem(const qzWideString& itemText, qzFont* font, bool canSelect) {
  text.SetText(itemText);
  text.SetFont(font);
  selectable = canSelect ? 1 : 0;
  // Read once here; Draw sets the text's colour from these two copies, so a later colour change
  // must be made in them.
  normalColour = text.GetColour();
  dimColour = normalColour;
  dimColour.a = 0.6f;
}

qzNewListBox::qzNewListBox() {
  frame.SetColour(0.0f, 1.0f, 1.0f, 1.0f);
  highlight.SetColour(1.0f, 0.0f, 0.0f, 1.0f);
}

void qzNewListBox::InsertItem(const qzNewListItem& item, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= items.size()) items.push_back(item);
  else items.insert(items.begin() + index, item);
  SetContentHeight(static_cast<float>(items.size()) * rowHeight);
}

// The pointer goes into the items vector, so do not keep it across an InsertItem.
qzNewListItem* qzNewListBox::GetItem(int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < items.size() ? &items[static_cast<size_t>(index)] : nullptr;
}

void qzNewListBox::SetSelection(int32_t index, bool withSound) {
  // Wraps an index past the end: with 5 items, 7 becomes 2, while -1 stays -1 because the
  // remainder keeps its sign.
  if (!items.empty()) index %= static_cast<int32_t>(items.size());
  if (withSound && !clickSound.empty() && enabled && visible && index != selection && sinceClickSound > 0.25f) {
    PlayWidgetSound(clickSound);
    sinceClickSound = 0.0f;
  }
  selection = index;
}

void qzNewListBox::Step(int32_t direction) {
  const int32_t count = static_cast<int32_t>(items.size());
  if (count == 0) {
    selection = -1;
  } else {
    // Tries the rows in turn, wrapping at both ends and skipping those that cannot be selected.
    // With 5 rows, stepping down from row 4 tries row 0 first. The last try is the current row
    // itself, so the loop ends even when no row qualifies.
    for (int32_t k = 1; k <= count; ++k) {
      int32_t i = selection + direction * k;
      while (i < 0) i += count;
      i %= count;
      if (!items[static_cast<size_t>(i)].selectable) continue;
      SetSelection(i, true);
      SendStateChanged(selection, 0);
      break;
    }
  }
  EnsureVisible(selection);
}

void qzNewListBox::SelectNext() { Step(1); }
void qzNewListBox::SelectPrevious() { Step(-1); }

void qzNewListBox::EnsureVisible(int32_t index) {
  EnsureRowVisible(*this, index, static_cast<int32_t>(items.size()), rowHeight);
}

void qzNewListBox::HandleInput(qzWidgetContext& context) {
  if (!enabled || placement.IsParentDragging() || !context.stack) return;
  // Must come first: it refreshes the clip rectangle and viewRegion, which the row tests below
  // read.
  qzNewScrollArea::HandleInput(context);
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input) return;
  sinceClickSound += g_engine->FrameTime();
  if (viewRegion.pressedOutside && IsFocusTop(context)) {
    context.stack->Pop();
    viewRegion.pressedOutside = 0;
  }
  // Asked again, as the pop above may have just given the focus away.
  if (IsFocusTop(context)) {
    if (input->PressedOrRepeat(kKeyUp, 0.25f, 0.05f)) SelectPrevious();
    if (input->PressedOrRepeat(kKeyDown, 0.25f, 0.05f)) SelectNext();
  }
  const qzVector2 mouse = MousePoint();
  // A press whose release came before this frame still holds the row for it.
  const bool leftHeld = input->HeldOrPressed(kInputMouseButton0);
  bool rowHit = false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!ClampedRow(*this, static_cast<int32_t>(i), rowHeight).Contains(mouse)) continue;
    if (!items[i].selectable) continue;
    if (viewRegion.clicked) {
      SetSelection(static_cast<int32_t>(i), true);
      rowHit = true;
      SendStateChanged(selection, 0);
    }
    // Dragging with the button down moves the selection. The message goes out on each call,
    // changed or not, so its handler must bear repeats.
    if (leftHeld) {
      SetSelection(static_cast<int32_t>(i));
      SendStateChanged(selection, 0);
    }
  }
  // Handled after the loop so that selection already names the clicked row when it is compared
  // with the last one.
  if (viewRegion.clicked) {
    viewRegion.clicked = 0;
    if (!IsFocusTop(context)) context.stack->Push(this);
    for (int32_t n = ListDoubleClicks(selection, rowHit, lastClickRow, lastClickTime); n > 0; --n) {
      qzItemDoubleClicked payload{id};
      SendMessage(qzItemDoubleClickedMessage, &payload, sizeof payload);
    }
  }
}

void qzNewListBox::Draw(qzWidgetContext& context) {
  if (!visible) return;
  // Drawn before clipping starts, since the frame reaches frameWidth beyond the view on each side.
  if (borderShown) {
    const qzVector2 at = placement.GetDrawPosition();
    frame.Draw({at.x - frameWidth, at.y - frameWidth},
               {placement.width + 2.0f * frameWidth, placement.height + 2.0f * frameWidth});
  }
  if (!BeginClip()) return;
  qzNewScrollArea::Draw(context);
  const float width = placement.width - (scrolling ? barWidth : 0.0f);
  for (size_t i = 0; i < items.size(); ++i) {
    qzNewListItem& item = items[i];
    // Inside the clip, positions count from the clip's corner, not the view's. With 20 cut off the
    // top, scrollY at -45 and rows of 30, row 3 is drawn at -20 - 45 + 90 = 25.
    const qzVector2 at{-clipCutX, -clipCutY + scrollY + static_cast<float>(i) * rowHeight};
    if (static_cast<int32_t>(i) == selection) highlight.Draw(at, {width, rowHeight});
    if (item.image.GetTexture()) item.image.Draw(at, {width, rowHeight});
    item.text.Draw(at);
    item.text.SetColour(item.selectable ? item.normalColour : item.dimColour);
  }
  EndClip();
}
