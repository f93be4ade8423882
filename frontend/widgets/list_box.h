// The toolkit's lists, both scroll areas with fixed-height rows:
// qzNewListBox, one column of text items with keyboard and mouse selection
// and double click, and qzNewColumnList, rows of text cells under column
// headers, sortable by a column's numbers, with double click too (host
// lists, score tables).
#pragma once

#include "frontend/widgets/scroll_area.h"

struct qzNewListItem {
  qzNewListItem(const qzWideString& itemText, qzFont* font, bool canSelect);

  qzNewImage image;  // drawn over the row when it has a texture
  qzNewText text;
  uint8_t selectable = 1;
  qzColour dimColour;     // the text's colour at alpha 0.6
  qzColour normalColour;  // the text's colour
};

class qzNewListBox : public qzNewScrollArea {
 public:
  qzNewListBox();

  void HandleInput(qzWidgetContext& context) override;
  void Draw(qzWidgetContext& context) override;

  // -1 or an index at or past the end appends; otherwise inserts before index.
  void InsertItem(const qzNewListItem& item, int32_t index);
  qzNewListItem* GetItem(int32_t index);
  int32_t GetSelection() const { return selection; }
  void SetSelection(int32_t index, bool withSound = false);
  void SetRowHeight(float h) { rowHeight = h; }
  void SelectNext();
  void SelectPrevious();
  // Scrolls step by step until the row is inside the view.
  void EnsureVisible(int32_t index);

  qzWideString clickSound = u"click.wav";
  qzNewImage frame;
  qzNewImage highlight;
  float frameWidth = 2.0f;
  uint32_t lastClickTime = 0;  // when the last click on the list happened (input clock, ms)
  int32_t lastClickRow = -1;
  std::vector<qzNewListItem> items;
  int32_t selection = -1;
  float rowHeight = 30.0f;
  float sinceClickSound = 1.0f;

 private:
  void Step(int32_t direction);
};

struct qzNewColumnCell {
  qzNewImage image;  // not drawn by the list
  qzNewText text;
};

struct qzNewColumnRow {
  explicit qzNewColumnRow(size_t cellCount);

  std::vector<qzNewColumnCell> cells;
  int32_t selectable = 1;
  int32_t key = 0;  // the owner's identifier for the row
};

struct qzNewColumn {
  explicit qzNewColumn(int32_t position);

  qzNewImage image;
  qzNewText header;
  float textX = 0.0f, textY = 0.0f;
  float width = 100.0f;
  float height = 20.0f;  // the header's
  uint8_t sortable = 0;
};

class qzNewColumnList : public qzNewScrollArea {
 public:
  explicit qzNewColumnList(int32_t columnCount = 2);

  void HandleInput(qzWidgetContext& context) override;
  void Draw(qzWidgetContext& context) override;

  void AddRow(const qzNewColumnRow& row);
  void RemoveRow(int32_t index);
  void RemoveRowByKey(int32_t key);
  void Clear();
  qzNewColumnRow* GetRow(int32_t index);
  qzNewColumnRow* FindRowByKey(int32_t key);
  qzNewColumn* GetColumn(int32_t index);
  int32_t GetSelection() const { return selection; }
  void SetSelection(int32_t index) { selection = index; }
  void SetRowHeight(float h) { rowHeight = h; }
  // Toggles the direction, then orders the rows by the number in that
  // column (0 for text that is not one), keeping rows of equal value in order.
  void SortByColumn(int32_t column);
  void EnsureVisible(int32_t index);

  qzNewImage frame;
  qzNewImage highlight;
  qzNewImage headerImage;
  float frameWidth = 2.0f;
  uint8_t ascending = 0;
  uint8_t headersShown = 1;
  std::vector<qzNewColumnRow> rows;
  std::vector<qzNewColumn> columns;
  int32_t selection = -1;
  float rowHeight = 30.0f;
  uint32_t lastClickTime = 0;  // when the last click on the list happened (input clock, ms)
  int32_t lastClickRow = -1;
};

// Shared by both lists: the screen rectangle of row i, and scrolling so that
// a row is in view.
qzRect ListRowRect(const qzNewScrollArea& list, int32_t row, float rowHeight);
void EnsureRowVisible(qzNewScrollArea& list, int32_t row, int32_t rowCount, float rowHeight);
// The double clicks among this update's clicks of the left button on a list:
// a click on the selected row that was also the row of the list's last
// click, within a quarter of a second of it. Clicks are timed by when they
// happened, so two that a slow frame reads together still make a double
// click and two that lay too far apart never do, however fast the frames.
// Moves the last click on to each click in turn.
int32_t ListDoubleClicks(int32_t selection, bool rowHit, int32_t& lastClickRow, uint32_t& lastClickTime);
