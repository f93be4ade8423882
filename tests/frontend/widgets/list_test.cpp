#include <gtest/gtest.h>

#include "tests/frontend/widgets/toolkit_fixture.h"

namespace {

using Lines = std::vector<std::string>;

qzNewListItem Item(const char16_t* text, bool selectable = true) { return qzNewListItem(text, nullptr, selectable); }

TEST_F(ToolkitTest, ListItemsInsertAndTheKeysSkipWhatCannotBeSelected) {
  qzNewListBox list;
  Add(list, 100, 100, 300, 300);
  for (const char16_t* t : {u"a", u"b", u"c"}) list.InsertItem(Item(t), -1);
  list.InsertItem(Item(u"end"), 5);
  list.InsertItem(Item(u"second"), 1);
  ASSERT_EQ(list.items.size(), 5u);
  EXPECT_EQ(list.GetItem(1)->text.GetText(), u"second");
  EXPECT_EQ(list.GetItem(4)->text.GetText(), u"end");
  EXPECT_EQ(list.GetItem(5), nullptr);
  EXPECT_FLOAT_EQ(list.contentHeight, 300.0f) << "5 x 30 fits the view";

  qzNewListBox steps;
  Add(steps, 450, 100, 300, 90);
  for (int i = 0; i < 5; ++i) steps.InsertItem(Item(u"row", i != 1 && i != 2 && i != 4), -1);
  EXPECT_FLOAT_EQ(steps.contentHeight, 150.0f);
  steps.SetSelection(0);
  Stack().Push(&steps);
  input.Press({kKeyDown});
  Frame();
  EXPECT_EQ(steps.GetSelection(), 3) << "items 1 and 2 are skipped";
  EXPECT_FLOAT_EQ(steps.scrollY, -50.0f) << "row 3 scrolled into the view by one step";
  input.Press({kKeyDown});
  Frame();
  EXPECT_EQ(steps.GetSelection(), 0) << "from the last selectable item to the first";
  EXPECT_FLOAT_EQ(steps.scrollY, 0.0f);
  const std::string id = std::to_string(steps.GetId());
  EXPECT_EQ(Messages(), (Lines{"state " + id + " 3 0", "state " + id + " 0 0"}));
}

// Stepping on an empty list selects nothing and must not hang trying to
// scroll row -1 into view; a row outside the list is never scrolled to.
TEST_F(ToolkitTest, AnEmptyListStepsToNoSelectionWithoutScrollingForever) {
  qzNewListBox empty;
  Add(empty, 100, 100, 300, 90);
  empty.SelectNext();
  empty.SelectPrevious();
  EXPECT_EQ(empty.GetSelection(), -1);
  Stack().Push(&empty);
  input.Press({kKeyDown});
  Frame();
  EXPECT_EQ(empty.GetSelection(), -1);
  EXPECT_FLOAT_EQ(empty.scrollY, 0.0f);

  qzNewColumnList table;
  Add(table, 450, 100, 300, 90);
  for (int i = 0; i < 5; ++i) table.AddRow(qzNewColumnRow(2));
  table.EnsureVisible(9);
  table.EnsureVisible(-1);
  EXPECT_FLOAT_EQ(table.scrollY, 0.0f);
  table.EnsureVisible(4);
  EXPECT_FLOAT_EQ(table.scrollY, -60.0f) << "at the end of the content";
}

TEST_F(ToolkitTest, ClicksOnARowReportTwiceAndTwoQuickOnesAreADoubleClick) {
  qzNewListBox list;
  Add(list, 100, 100, 300, 300);
  for (int i = 0; i < 4; ++i) list.InsertItem(Item(u"row"), -1);
  const std::string id = std::to_string(list.GetId());
  MouseTo(150, 145);  // row 1
  LeftDown();
  Frame();
  EXPECT_EQ(Messages(), (Lines{"state " + id + " 1 0", "state " + id + " 1 0"})) << "the click and the held button";
  EXPECT_EQ(Stack().Top(), &list);
  Frame();
  LeftUp();
  EXPECT_EQ(Messages(), (Lines{"state " + id + " 1 0"})) << "held over a row: every frame";
  Frame(0.1);
  LeftDown();
  Frame(0.1);
  LeftUp();
  Lines second = Messages();
  EXPECT_EQ(second.back(), "double " + id) << "0.2 s after the first click";

  Frame(0.15);
  Frame(0.15);
  LeftDown();
  Frame(0.0);
  LeftUp();
  second = Messages();
  EXPECT_NE(second.back(), "double " + id) << "0.3 s after the last click";
  EXPECT_EQ(audio->Count("click.wav"), 1) << "the selection changed once";
}

qzNewColumnRow Row(const char16_t* players, int32_t key) {
  qzNewColumnRow row(2);
  row.cells[0].text.SetText(u"host");
  row.cells[1].text.SetText(players);
  row.key = key;
  return row;
}

TEST_F(ToolkitTest, ColumnsSortByNumberAndOutsideClicksClearTheSelection) {
  qzNewColumnList table;
  Add(table, 100, 100, 400, 300);
  EXPECT_EQ(table.GetColumn(1)->header.GetText(), u"Header 2");
  table.AddRow(Row(u"3", 1));
  table.AddRow(Row(u"10", 2));
  table.AddRow(Row(u"2", 3));
  table.AddRow(Row(u"full", 4));
  table.AddRow(Row(u"3", 5));
  auto keys = [&] {
    std::vector<int32_t> out;
    for (const qzNewColumnRow& row : table.rows) out.push_back(row.key);
    return out;
  };
  table.SortByColumn(1);
  EXPECT_EQ(keys(), (std::vector<int32_t>{4, 3, 1, 5, 2})) << "numeric, text as 0, equal values in order";
  table.SortByColumn(0);
  EXPECT_FALSE(table.ascending) << "the next sort of any column is descending";
  table.SortByColumn(1);
  EXPECT_EQ(keys(), (std::vector<int32_t>{4, 3, 1, 5, 2})) << "toggled back to ascending";

  // A press on a sortable header sorts; the header strip lies above the view.
  table.GetColumn(1)->sortable = 1;
  MouseTo(150, 90);
  LeftDown();
  Frame();
  LeftUp();
  EXPECT_EQ(keys(), (std::vector<int32_t>{4, 3, 1, 5, 2})) << "column 0 is not sortable";
  MouseTo(250, 90);
  LeftDown();
  Frame();
  LeftUp();
  EXPECT_EQ(keys(), (std::vector<int32_t>{2, 1, 5, 3, 4}));

  table.SetSelection(2);
  table.RemoveRow(9);
  EXPECT_EQ(table.GetSelection(), 2) << "nothing removed";
  EXPECT_EQ(table.rows.size(), 5u);
  table.RemoveRowByKey(5);
  EXPECT_EQ(table.FindRowByKey(5), nullptr);
  EXPECT_EQ(table.GetSelection(), -1);

  MouseTo(150, 145);
  LeftDown();
  Frame();
  LeftUp();
  EXPECT_EQ(table.GetSelection(), 1);
  EXPECT_EQ(Stack().Top(), &table);
  MouseTo(700, 500);
  LeftDown();
  Frame();
  LeftUp();
  EXPECT_EQ(table.GetSelection(), -1);
  EXPECT_EQ(Stack().Top(), &screen->root);
  table.Clear();
  EXPECT_FLOAT_EQ(table.contentHeight, 300.0f);
}

}  // namespace
