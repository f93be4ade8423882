/*
 * Checks how list boxes and column lists select, scroll, sort and report clicks. Rows are 30
 * pixels high unless a test changes that, and scrollY runs from 0 down to the view's height less
 * the content's, so most expected offsets follow from a row number and the height passed to Add().
 * With a list at y 100, a click at y 145 hits row 1 and one at 175 hits row 2. Most tests script
 * the mouse frame by frame; the last one sends timed events through the platform's input, because
 * there the clicks' own times must decide.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/input/di8_input.h"
#include "sys/event_injection.h"
#include "tests/frontend/widgets/toolkit_fixture.h"

namespace {

using Lines = std::vector<std::string>;

qzNewListItem Item(const char16_t* text, bool selectable = true) { return qzNewListItem(text, nullptr, selectable); }

// Column 0 reads the same in every row, so sorting by it moves nothing; column 1 is what differs.
// The key stays with its row and tells the rows apart after a sort.
qzNewColumnRow Row(const char16_t* players, int32_t key) {
  qzNewColumnRow row(2);
  row.cells[0].text.SetText(u"host");
  row.cells[1].text.SetText(players);
  row.key = key;
  return row;
}

std::vector<int32_t> Keys(const qzNewColumnList& table) {
  std::vector<int32_t> out;
  for (const qzNewColumnRow& row : table.rows) out.push_back(row.key);
  return out;
}

TEST_F(ToolkitTest, ListEdgeCases) {
  RunEdgeCases({
      {"InsertItem at 5 into 3 items appends, at 1 inserts second; the content is 4 x 30 high",
       [&] {
         qzNewListBox list;
         Add(list, 100, 100, 300, 90);
         for (const char16_t* t : {u"a", u"b", u"c"}) list.InsertItem(Item(t), -1);
         // Index 5 is past the three items, so the new one lands at 3, just as -1 would put it.
         // Four rows of 30 make the 120; after the next insertion there are five, and GetItem(5)
         // is one past the end.
         list.InsertItem(Item(u"end"), 5);
         EXPECT_EQ(list.GetItem(3)->text.GetText(), u"end");
         EXPECT_FLOAT_EQ(list.contentHeight, 120.0f);
         list.InsertItem(Item(u"second"), 1);
         EXPECT_EQ(list.GetItem(1)->text.GetText(), u"second");
         EXPECT_EQ(list.GetItem(5), nullptr);
       }},
      {"Down skips items 1 and 2 that cannot be selected; from the last selectable it wraps to the first",
       [&] {
         qzNewListBox list;
         Add(list, 100, 100, 300, 90);
         // Only rows 0 and 3 can be selected. Row 3 spans 90 to 120 in a view of 90, so 30 pixels
         // of scrolling show it whole. The next Down passes row 4, wraps to row 0 and scrolls back
         // to 0.
         for (int i = 0; i < 5; ++i) list.InsertItem(Item(u"row", i != 1 && i != 2 && i != 4), -1);
         list.SetSelection(0);
         Stack().Push(&list);
         input.Press({kKeyDown});
         Frame();
         EXPECT_EQ(list.GetSelection(), 3);
         EXPECT_FLOAT_EQ(list.scrollY, -30.0f) << "row 3 scrolled just into the view";
         input.Press({kKeyDown});
         Frame();
         EXPECT_EQ(list.GetSelection(), 0);
         EXPECT_FLOAT_EQ(list.scrollY, 0.0f);
         const std::string id = std::to_string(list.GetId());
         EXPECT_EQ(Messages(), (Lines{"state " + id + " 3 0", "state " + id + " 0 0"}));
       }},
      {"in a view shorter than a row and a scroll step, the arrow keys bring each row in view and stop",
       [&] {
         // Stepping 50 pixels at a time would swing for ever around row 3.
         qzNewListBox list;
         // The view holds two rows. Row 3 ends at 120, so the offset is 60 - 120 = -60; row 9 ends
         // at 300, which gives -240, the end of the content. Row 8, from 240 to 270, is then
         // already whole in view, while row 1 lies above it and is aligned by its top, at 30.
         Add(list, 100, 100, 300, 60);
         for (int i = 0; i < 10; ++i) list.InsertItem(Item(u"row"), -1);
         list.SetSelection(2);
         Stack().Push(&list);
         input.Press({kKeyDown});
         Frame();
         EXPECT_EQ(list.GetSelection(), 3);
         EXPECT_FLOAT_EQ(list.scrollY, -60.0f) << "row 3 at the bottom of the view";
         list.EnsureVisible(9);
         EXPECT_FLOAT_EQ(list.scrollY, -240.0f);
         EXPECT_FLOAT_EQ(list.fraction, 1.0f);
         list.EnsureVisible(8);
         EXPECT_FLOAT_EQ(list.scrollY, -240.0f) << "already in view";
         list.EnsureVisible(1);
         EXPECT_FLOAT_EQ(list.scrollY, -30.0f) << "row 1 at the top of the view";
         // Row 1 now spans 90 to 180, which the view of 60 cannot hold, so its top decides: -90.
         list.rowHeight = 90.0f;
         list.EnsureVisible(1);
         EXPECT_FLOAT_EQ(list.scrollY, -90.0f) << "a row taller than the view shows its top";
       }},
      {"two clicks on the same row 0.2 s apart send qzItemDoubleClicked; 0.3 s apart they do not",
       [&] {
         qzNewListBox list;
         Add(list, 100, 100, 300, 300);
         for (int i = 0; i < 4; ++i) list.InsertItem(Item(u"row"), -1);
         const std::string doubled = "double " + std::to_string(list.GetId());
         // Two frames of apart / 2 lead from the frame that reads the first press to the one that
         // reads the second: 0.1 + 0.1 or 0.15 + 0.15 seconds, on either side of the 0.25 limit.
         for (double apart : {0.2, 0.3}) {
           MouseTo(150, 145);
           LeftDown();
           Frame(0.1);
           LeftUp();
           Frame(apart / 2);
           LeftDown();
           Frame(apart / 2);
           LeftUp();
           const Lines got = Messages();
           EXPECT_EQ(got.back() == doubled, apart < 0.25) << apart;
           // A long pause, so that the next round's first click does not pair with this round's
           // last one.
           Frame(1.0);
         }
       }},
      {"a column list's second click on its selected row within 0.25 s is a double click too (a host list's "
       "game is joined so); on another row or later it is not",
       [&] {
         qzNewColumnList table;
         Add(table, 100, 100, 400, 300);
         for (int i = 0; i < 3; ++i) table.AddRow(Row(u"1", i));
         const std::string doubled = "double " + std::to_string(table.GetId());
         const struct {
           double apart;
           int secondY;
           bool doubles;
         } clicks[] = {{0.2, 145, true}, {0.3, 145, false}, {0.2, 175, false}};
         for (const auto& c : clicks) {
           MouseTo(150, 145);
           LeftDown();
           Frame(0.1);
           LeftUp();
           Frame(c.apart / 2);
           MouseTo(150, c.secondY);
           LeftDown();
           Frame(c.apart / 2);
           LeftUp();
           const Lines got = Messages();
           // The double click has to be the last message, after the reports of the selection. The
           // log may also be empty here, and back() on an empty vector is undefined.
           EXPECT_EQ(!got.empty() && got.back() == doubled, c.doubles) << c.apart << " " << c.secondY;
           Frame(1.0);
           Messages();
         }
       }},
      {"a click on a row reports twice in its frame and once more in every frame the button stays down",
       [&] {
         qzNewListBox list;
         Add(list, 100, 100, 300, 300);
         for (int i = 0; i < 4; ++i) list.InsertItem(Item(u"row"), -1);
         const std::string id = std::to_string(list.GetId());
         MouseTo(150, 145);  // row 1
         LeftDown();
         Frame();
         // LeftDown() makes the button both pressed and held in this frame, and each reports the
         // row. The two frames after it only hold, so they give one line each, for row 2, where
         // the mouse has gone.
         EXPECT_EQ(Messages(), (Lines{"state " + id + " 1 0", "state " + id + " 1 0"}));
         EXPECT_EQ(Stack().Top(), &list);
         EXPECT_EQ(audio->Count("click.wav"), 1);
         MouseTo(150, 175);  // held, moved over row 2
         Frame();
         Frame();
         LeftUp();
         EXPECT_EQ(Messages(), (Lines{"state " + id + " 2 0", "state " + id + " 2 0"}));
       }},
      {"sorting player counts 3, 10, 2 gives 2, 3, 10; the next sort of any column is descending",
       [&] {
         qzNewColumnList table;
         Add(table, 100, 100, 400, 300);
         table.AddRow(Row(u"3", 1));
         table.AddRow(Row(u"10", 2));
         table.AddRow(Row(u"2", 3));
         // Each sort flips one direction flag that the columns share. The first is ascending: 2,
         // 3, 10 have keys 3, 1, 2, where sorting as text would put 10 first. Sorting column 0
         // turns the flag to descending, the next sort back to ascending, and the last gives 10,
         // 3, 2, keys 2, 1, 3.
         table.SortByColumn(1);
         EXPECT_EQ(Keys(table), (std::vector<int32_t>{3, 1, 2}));
         table.SortByColumn(0);
         EXPECT_FALSE(table.ascending);
         table.SortByColumn(1);
         EXPECT_EQ(Keys(table), (std::vector<int32_t>{3, 1, 2})) << "toggled back to ascending";
         table.SortByColumn(1);
         EXPECT_EQ(Keys(table), (std::vector<int32_t>{2, 1, 3}));
       }},
      {"RemoveRow past the end changes only the content height; the selection stays",
       [&] {
         qzNewColumnList table;
         Add(table, 100, 100, 400, 60);
         for (int i = 0; i < 4; ++i) table.AddRow(Row(u"1", i));
         table.SetSelection(2);
         // A wrong height on purpose: RemoveRow(9) finds no row to take out but still works the
         // height out again, as 4 x 30 = 120.
         table.contentHeight = 5.0f;
         table.RemoveRow(9);
         EXPECT_EQ(table.GetSelection(), 2);
         EXPECT_EQ(table.rows.size(), 4u);
         EXPECT_FLOAT_EQ(table.contentHeight, 120.0f);
         // Key 1 is in row 1, above the selected row 2. The selection does not move up with its
         // row but is dropped.
         table.RemoveRowByKey(1);
         EXPECT_EQ(table.FindRowByKey(1), nullptr);
         EXPECT_EQ(table.GetSelection(), -1) << "a removed row clears it";
       }},
      {"clicking outside a focused column list clears its selection",
       [&] {
         qzNewColumnList table;
         Add(table, 100, 100, 400, 300);
         for (int i = 0; i < 4; ++i) table.AddRow(Row(u"1", i));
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
       }},
  });
}

TEST_F(ToolkitTest, ColumnsSortByNumberFromTheirHeaders) {
  qzNewColumnList table;
  Add(table, 100, 100, 400, 300);
  EXPECT_EQ(table.GetColumn(1)->header.GetText(), u"Header 2");
  EXPECT_EQ(table.GetColumn(2), nullptr);
  for (const auto& [players, key] :
       std::vector<std::pair<const char16_t*, int32_t>>{{u"3", 1}, {u"10", 2}, {u"2", 3}, {u"full", 4}, {u"3", 5}})
    table.AddRow(Row(players, key));
  // A press on a sortable header sorts; the header strip lies above the view.
  table.GetColumn(1)->sortable = 1;
  MouseTo(150, 90);
  LeftDown();
  Frame();
  LeftUp();
  EXPECT_EQ(Keys(table), (std::vector<int32_t>{1, 2, 3, 4, 5})) << "column 0 is not sortable";
  // The first press must not have flipped the direction, or this sort would come out descending.
  // The players count as 0, 2, 3, 3 and 10, and the two rows with 3, keys 1 and 5, keep the order
  // they were added in.
  MouseTo(250, 90);
  LeftDown();
  Frame();
  LeftUp();
  EXPECT_EQ(Keys(table), (std::vector<int32_t>{4, 3, 1, 5, 2})) << "numeric; text counts 0; equal ones in order";
  // With no rows left, the content is reported as high as the view, 300, not as 0.
  table.Clear();
  EXPECT_FLOAT_EQ(table.contentHeight, 300.0f);
  EXPECT_EQ(table.GetSelection(), -1);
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
  // Five rows make 150 pixels in a view of 90, so the furthest offset is -60. Rows 9 and -1 must
  // leave it at 0 although there is room to scroll.
  for (int i = 0; i < 5; ++i) table.AddRow(qzNewColumnRow(2));
  table.EnsureVisible(9);
  table.EnsureVisible(-1);
  EXPECT_FLOAT_EQ(table.scrollY, 0.0f);
  table.EnsureVisible(4);
  EXPECT_FLOAT_EQ(table.scrollY, -60.0f) << "at the end of the content";
}

// The lists on the platform's own input, its events timed by when they
// happened: a double click is judged by the clicks' own times, whatever the
// frames that read them, and a click whose press and release fell between
// two frames still takes the row under the mouse.
class ListsOnPlatformInput : public OnPlatformInput<ToolkitTest> {};

TEST_F(ListsOnPlatformInput, DoubleClicksGoByWhenTheClicksHappenedNotByFrames) {
  window->clientRect = qzIntRect{0, 0, window->width, window->height};
  struct Click {
    uint32_t at;  // ms from the case's start
  };
  // Frame time and event time disagree here. In the second case the frames take 0.4 s, over the
  // limit, yet the clicks are 100 ms apart and count as double; in the third, three frames take
  // 0.06 s in all, yet the clicks are 300 ms apart and do not.
  const struct {
    const char* what;
    std::vector<std::vector<Click>> frames;  // the clicks each frame reads
    double frameSeconds;
    bool doubles;
  } cases[] = {
      {"both clicks, 100 ms apart, read by one slow frame", {{{0}, {100}}}, 0.5, true},
      {"clicks 100 ms apart, each read by a slow frame of its own", {{{0}}, {{100}}}, 0.4, true},
      {"clicks 300 ms apart by their own times, though the frames were fast", {{{0}}, {}, {{300}}}, 0.02, false},
  };
  for (bool columns : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(columns ? "column list: " : "list box: ") + c.what);
      Fresh();
      qzNewListBox list;
      qzNewColumnList table;
      qzNewScrollArea* view = &list;
      if (columns) {
        Add(table, 100, 100, 400, 300);
        for (int i = 0; i < 3; ++i) table.AddRow(Row(u"1", i));
        view = &table;
      } else {
        Add(list, 100, 100, 300, 300);
        for (int i = 0; i < 3; ++i) list.InsertItem(Item(u"row"), -1);
      }
      sysInjectMouseMotion(150, 145, 1, 1);  // row 1
      Frame();
      Messages();
      // All the times of a case count from this one value, so the gaps between clicks are exact
      // however long the test itself takes to run.
      const uint32_t start = sysInputClock() + 1000;
      for (const std::vector<Click>& frame : c.frames) {
        for (const Click& click : frame) {
          // The release is queued along with the press, 40 ms later, before any frame runs. By the
          // time a frame reads them the button is up again, so the list has to go by the events
          // and not by whether the button is held.
          sysInjectMouseButtonAt(0, true, start + click.at);
          sysInjectMouseButtonAt(0, false, start + click.at + 40);
        }
        Frame(c.frameSeconds);
      }
      const std::string doubled = "double " + std::to_string(view->GetId());
      const Lines got = Messages();
      EXPECT_EQ(std::count(got.begin(), got.end(), doubled), c.doubles ? 1 : 0);
      EXPECT_EQ(columns ? table.GetSelection() : list.GetSelection(), 1) << "the quick clicks took the row";
      Fresh();  // the screen lets go of the lists before they go
    }
  }
}

}  // namespace
