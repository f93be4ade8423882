// qzNewColumnList: a table of text rows under column headers.
#include <algorithm>
#include <cstdlib>

#include "engine/core/format.h"
#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "frontend/widgets/list_box.h"

namespace {

// The cell's text read as a decimal number; 0 when it is not one.
double CellNumber(const qzNewColumnRow& row, size_t column) {
  // Rows may have fewer cells than there are columns; a missing cell sorts as 0.
  if (column >= row.cells.size()) return 0.0;
  const std::string text = qzWideToUtf8(row.cells[column].text.GetText());
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // No digits parsed leaves the end at the start. A leading number is enough: "12 ms" gives 12,
  // "abc" gives 0.
  return end == text.c_str() ? 0.0 : value;
}

}  // namespace

qzNewColumnRow::qzNewColumnRow(size_t cellCount) : cells(cellCount) {
  for (qzNewColumnCell& cell : cells) {
    cell.image.SetColour(0.75f, 0.75f, 0.75f, 1.0f);
    cell.text.SetColour(qzColour{1.0f, 1.0f, 1.0f, 1.0f});
  }
}

qzNewColumn::qzNewColumn(int32_t position) {
  image.SetColour(0.0f, 1.0f, 1.0f, 1.0f);
  qzWideString title;
  qzFormat(title, "Header %d", position);
  header.SetText(title);
}

qzNewColumnList::qzNewColumnList(int32_t columnCount) {
  frame.SetColour(1.0f, 0.0f, 1.0f, 1.0f);
  highlight.SetColour(1.0f, 0.0f, 0.0f, 1.0f);
  headerImage.SetColour(0.75f, 0.75f, 0.75f, 1.0f);
  // Positions start at 1, so the placeholder titles run "Header 1", "Header 2" and so on.
  for (int32_t i = 1; i <= columnCount; ++i) columns.emplace_back(i);
}

void qzNewColumnList::AddRow(const qzNewColumnRow& row) {
  rows.push_back(row);
  // The scroll area must learn the new height after every change of the row count: 10 rows of 18
  // make 180.
  SetContentHeight(static_cast<float>(rows.size()) * rowHeight);
}

void qzNewColumnList::RemoveRow(int32_t index) {
  if (index >= 0 && static_cast<size_t>(index) < rows.size()) {
    rows.erase(rows.begin() + index);
    // The rows behind the erased one move up, so a kept index could name a different row; any
    // removal therefore drops the selection.
    selection = -1;
  }
  SetContentHeight(static_cast<float>(rows.size()) * rowHeight);
}

void qzNewColumnList::RemoveRowByKey(int32_t key) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].key == key) {
      RemoveRow(static_cast<int32_t>(i));
      // Only the first row with the key goes. Returning at once also matters because the erase has
      // shifted the indices.
      return;
    }
  }
}

void qzNewColumnList::Clear() {
  rows.clear();
  selection = -1;
  SetContentHeight(0.0f);
}

qzNewColumnRow* qzNewColumnList::GetRow(int32_t index) {
  // The pointer leads into the vector: adding or removing rows can invalidate it, and sorting can
  // put another row behind it.
  return index >= 0 && static_cast<size_t>(index) < rows.size() ? &rows[static_cast<size_t>(index)] : nullptr;
}

qzNewColumnRow* qzNewColumnList::FindRowByKey(int32_t key) {
  for (qzNewColumnRow& row : rows)
    if (row.key == key) return &row;
  return nullptr;
}

qzNewColumn* qzNewColumnList::GetColumn(int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < columns.size() ? &columns[static_cast<size_t>(index)] : nullptr;
}

void qzNewColumnList::SortByColumn(int32_t column) {
  // The direction flips on each call, whichever column is asked for; a negative column flips it
  // and sorts nothing.
  ascending = !ascending;
  if (column < 0) return;
  const size_t k = static_cast<size_t>(column);
  // Bubble passes swap only strictly misordered neighbours, so equal values
  // keep their order.
  for (bool swapped = true; swapped;) {
    swapped = false;
    // Written as i + 1 < size so that an empty list does not wrap below zero. Ascending, 3 1 2
    // becomes 1 2 3 in the first pass, and a second pass without swaps ends the loop.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
      const double a = CellNumber(rows[i], k), b = CellNumber(rows[i + 1], k);
      if (ascending ? a > b : a < b) {
        std::swap(rows[i], rows[i + 1]);
        swapped = true;
      }
    }
  }
}

void qzNewColumnList::EnsureVisible(int32_t index) {
  EnsureRowVisible(*this, index, static_cast<int32_t>(rows.size()), rowHeight);
}

void qzNewColumnList::HandleInput(qzWidgetContext& context) {
  if (!enabled || placement.IsParentDragging() || !context.stack) return;
  qzNewScrollArea::HandleInput(context);
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input) return;
  // Focus is taken before the keys are read, so the arrows already work in the frame of the click.
  if (viewRegion.clicked && !IsFocusTop(context)) context.stack->Push(this);
  if (viewRegion.pressedOutside && IsFocusTop(context)) {
    context.stack->Pop();
    viewRegion.pressedOutside = 0;
    // A press outside gives up the selection together with the focus.
    selection = -1;
  }
  bool keyboardMoved = false;
  const int32_t count = static_cast<int32_t>(rows.size());
  if (IsFocusTop(context) && count > 0) {
    for (int32_t direction : {-1, 1}) {
      if (!input->PressedOrRepeat(direction < 0 ? kKeyUp : kKeyDown, 0.25f, 0.05f)) continue;
      // Tries each row once at most, ending with the selected one itself, so a list without
      // selectable rows ends the search unchanged.
      for (int32_t k = 1; k <= count; ++k) {
        int32_t i = selection + direction * k;
        while (i < 0) i += count;
        // Wraps at both ends: with 5 rows, down from 4 gives 5 % 5 = 0, and up from 0 gives -1 + 5
        // = 4.
        i %= count;
        if (!static_cast<uint8_t>(rows[static_cast<size_t>(i)].selectable)) continue;
        selection = i;
        SendStateChanged(i, 0);
        keyboardMoved = true;
        break;
      }
    }
  }
  const qzIntPoint at = input->MousePosition();
  const qzVector2 mouse{static_cast<float>(at.x), static_cast<float>(at.y)};
  if (headersShown && !columns.empty() && input->Pressed(kInputMouseButton0)) {
    const qzVector2 view = placement.GetAbsolutePosition();
    const qzRect bound = placement.GetParent() ? placement.GetParent()->ClipRect() : qzRect{0, 0, 800, 600};
    float x = view.x;
    for (size_t c = 0; c < columns.size(); ++c) {
      // The headers lie above the view, outside its area, so they are tested here against the
      // mouse directly.
      qzRect cell = MakeRect({x, view.y - columns[c].height}, {columns[c].width, columns[c].height});
      // Cuts the header to what the parent shows, so a hidden part takes no click.
      cell.top = std::clamp(cell.top, bound.top, bound.bottom);
      cell.bottom = std::clamp(cell.bottom, bound.top, bound.bottom);
      if (cell.Contains(mouse) && columns[c].sortable) {
        SortByColumn(static_cast<int32_t>(c));
        break;
      }
      x += columns[c].width;
    }
  }
  // Only key moves scroll the list; a row picked by mouse is under the pointer already.
  if (keyboardMoved) EnsureVisible(selection);
  // A press whose release came before this frame still holds the row for it.
  const bool leftHeld = input->HeldOrPressed(kInputMouseButton0);
  bool rowHit = false;
  for (int32_t i = 0; i < static_cast<int32_t>(rows.size()); ++i) {
    qzRect r = ListRowRect(*this, i, rowHeight);
    // Rows scrolled partly or wholly out of view are cut to the visible band before the mouse is
    // tested.
    r.top = std::clamp(r.top, clipTop, clipBottom);
    r.bottom = std::clamp(r.bottom, clipTop, clipBottom);
    if (r.Contains(mouse) && leftHeld && static_cast<uint8_t>(rows[static_cast<size_t>(i)].selectable)) {
      selection = i;
      // Holding the button is enough to select, and reports the row each frame, but a hit for the
      // double click also needs a click in the view.
      rowHit = rowHit || viewRegion.clicked;
      SendStateChanged(i, 0);
    }
  }
  if (viewRegion.clicked) {
    viewRegion.clicked = 0;
    if (!IsFocusTop(context)) context.stack->Push(this);
    // A second click on the selected row within 0.25 s, as in the list box:
    // the host browser joins a listed game so.
    for (int32_t n = ListDoubleClicks(selection, rowHit, lastClickRow, lastClickTime); n > 0; --n) {
      // The message carries the id and not the row, which stays in selection.
      qzItemDoubleClicked payload{id};
      SendMessage(qzItemDoubleClickedMessage, &payload, sizeof payload);
    }
  }
}

void qzNewColumnList::Draw(qzWidgetContext& context) {
  if (!visible) return;
  const qzVector2 at = placement.GetDrawPosition();
  frame.Draw({at.x - frameWidth, at.y - frameWidth},
             {placement.width + 2.0f * frameWidth, placement.height + 2.0f * frameWidth});
  if (headersShown && !columns.empty()) {
    // The strip takes its height from the first column alone.
    const float stripHeight = columns[0].height;
    const float stripTop = at.y - stripHeight;
    frame.Draw({at.x - frameWidth, stripTop - frameWidth},
               {placement.width + 2.0f * frameWidth, stripHeight + 2.0f * frameWidth});
    headerImage.Draw({at.x, stripTop}, {placement.width, stripHeight});
    float x = at.x;
    for (qzNewColumn& column : columns) {
      column.header.Draw({x + column.textX, stripTop + column.textY});
      x += column.width;
    }
  }
  // Without a clip no row is drawn, and EndClip must not be reached.
  if (!BeginClip()) return;
  qzNewScrollArea::Draw(context);
  // Keeps the highlight clear of the scroll bar.
  const float width = placement.width - (scrolling ? barWidth : 0.0f);
  for (size_t i = 0; i < rows.size(); ++i) {
    // Rows are placed relative to the clipped area, and scrolling down makes scrollY negative:
    // with -36 and rows of 18, row 3 lands at 54 - 36 = 18, less any cut.
    const qzVector2 row{-clipCutX, -clipCutY + scrollY + static_cast<float>(i) * rowHeight};
    if (static_cast<int32_t>(i) == selection) highlight.Draw(row, {width, rowHeight});
    float x = row.x;
    for (size_t c = 0; c < rows[i].cells.size(); ++c) {
      rows[i].cells[c].text.Draw({x, row.y});
      // Cells past the last column have no width to add.
      if (c < columns.size()) x += columns[c].width;
    }
  }
  EndClip();
}
