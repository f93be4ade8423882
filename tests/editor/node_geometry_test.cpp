// The editor node's box: hit tests with the corner handles of a selected
// node, the rubber band's corner test, dragging a corner or the whole box,
// the sizes of new nodes, the drawing of box, title and label, and boxes
// near the 32-bit limit read from files.
#include <climits>
#include <cmath>
#include <cstdio>

#include "editor/nodes/edit_mission.h"
#include "editor/nodes/edit_time_trigger.h"
#include "tests/editor/editor_fixture.h"

namespace {

// The bare node base with a rectangle of its own.
class BareNode : public qzEditNode {
 public:
  qzEditRect GetRect() const override { return rect; }
  void SetRect(const qzEditRect& r) override { rect = r; }
  // Holds whatever SetRect was given, unordered and unchecked. GetSize is not overridden here, so
  // the size test below gets the base's answer from this class.
  qzEditRect rect;
};

qzEditRect NodeRect(qzEditNode& node) { return node.GetRect(); }

// Rectangles are half-open: left and top belong to the box, right and bottom do not. The same
// holds for the handles, which are 6 by 6 squares touching the corners from outside. For this box
// the top-right one is {250, 94, 256, 100}, so x = 255 hits and x = 256 misses.
TEST(EditNode, HitTestTakesTheCornerHandlesOnlyOfASelectedNode) {
  qzEditTimeTrigger node;
  node.SetRect({100, 100, 250, 137});
  const struct {
    int32_t x, y;
    bool selected;
    bool hit;
    const char* why;
  } cases[] = {
      {100, 100, false, true, "the top-left corner is inside"},
      {249, 136, false, true, "the last point inside"},
      {250, 120, false, false, "the right edge is outside"},
      {150, 137, false, false, "the bottom edge is outside"},
      {97, 97, false, false, "a handle of a node not selected"},
      {97, 97, true, true, "the top-left handle of a selected node"},
      {94, 94, true, true, "the handle's own top-left corner"},
      {93, 97, true, false, "left of the handle"},
      {255, 95, true, true, "the top-right handle"},
      {256, 95, true, false, "past the top-right handle"},
      {95, 142, true, true, "the bottom-left handle"},
      {255, 142, true, true, "the bottom-right handle"},
      {175, 140, true, false, "below the box between the handles"},
  };
  for (const auto& c : cases) {
    // One node serves all the cases, so the selection has to be set for each of them; otherwise
    // the state of the previous case would carry over.
    node.SetSelected(c.selected);
    EXPECT_EQ(node.HitTest(c.x, c.y), c.hit) << c.why;
  }
}

// The corners tested are the rectangle's own coordinates, so the right corners sit at x = 200 and
// not at the last inside point, 199. A band ending at 200 therefore misses them, while one whose
// bottom is 151 takes the corners at y = 150. With whole set all four corners must lie in the
// band, without it a single one is enough.
TEST(EditNode, TheBandFindsANodeByItsCornersNotByCrossingIt) {
  qzEditTimeTrigger node;
  node.SetRect({100, 100, 200, 150});
  const struct {
    qzEditRect band;
    bool whole, found;
    const char* why;
  } cases[] = {
      {{90, 90, 210, 160}, true, true, "all four corners inside"},
      {{210, 160, 90, 90}, true, true, "a band drawn up and to the left is ordered first"},
      {{90, 90, 200, 160}, true, false, "the right corners on the band's right edge are outside"},
      {{90, 90, 210, 151}, true, true, "the bottom corners just inside"},
      {{150, 90, 210, 160}, true, false, "two corners outside"},
      {{150, 90, 210, 160}, false, true, "one corner is enough when not whole"},
      {{120, 50, 180, 200}, false, false, "crossing the box with no corner inside"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(node.InRect(c.band.left, c.band.top, c.band.right, c.band.bottom, c.whole), c.found) << c.why;
}

// The start point picks what moves and the difference between the two points says how far. From
// (203, 97), in the top-right handle, to (213, 107) is +10, +10: right goes to 210 and top to 110,
// while left and bottom stay.
TEST(EditNode, DraggingFromAHandleMovesThatCornerAndFromElsewhereTheBox) {
  const struct {
    int32_t fromX, fromY, toX, toY;
    qzEditRect after;
    const char* why;
  } cases[] = {
      {97, 97, 87, 77, {90, 80, 200, 150}, "top-left handle"},
      {203, 97, 213, 107, {100, 110, 210, 150}, "top-right handle"},
      {97, 153, 107, 163, {110, 100, 200, 160}, "bottom-left handle"},
      {203, 153, 223, 143, {100, 100, 220, 140}, "bottom-right handle"},
      {150, 120, 160, 100, {110, 80, 210, 130}, "inside: the whole box"},
      {300, 300, 310, 310, {110, 110, 210, 160}, "anywhere else: the whole box too"},
      {203, 153, 50, 40, {47, 37, 100, 100}, "across the opposite corner: ordered, corners exchanged"},
  };
  for (const auto& c : cases) {
    // A fresh node for each case, since a drag changes the rectangle. It is never selected, yet
    // the handles still work: unlike HitTest, Drag does not ask for the selection.
    qzEditTimeTrigger node;
    node.SetRect({100, 100, 200, 150});
    node.Drag(c.fromX, c.fromY, c.toX, c.toY);
    EXPECT_EQ(RectText(NodeRect(node)), RectText(c.after)) << c.why;
  }
}

TEST(EditNode, NewNodesTakeTheSizeOfTheirLinesOrTheirOwn) {
  BareNode bare;
  qzEditTimeTrigger time;
  qzEditTimeTrigger threeLines;
  // The line count alone changes the height, with no SetRect before it: two more lines of 16 take
  // 37 to 69. The width stays 150.
  threeLines.label.SetLineCount(3);
  qzEditMission mission;
  EXPECT_EQ(PointText(bare.GetSize()), "50,16") << "the base: 50 by the title height";
  EXPECT_EQ(PointText(time.GetSize()), "150,37") << "one line: 16 + 16 + 5";
  EXPECT_EQ(PointText(threeLines.GetSize()), "150,69") << "three lines: 3 x 16 + 16 + 5";
  EXPECT_EQ(PointText(mission.GetSize()), "120,60") << "the mission node's own size";
}

TEST(EditNode, DrawsTheTitleBarBodyTitleAndLabelInsideTheBoxAndHandlesOutside) {
  qzEditTimeTrigger node;
  node.SetRect({100, 100, 250, 137});
  RecordingPainter painter;
  node.Draw(painter);
  // The title bar is 18 high, so the body and the label's clip both start at y = 118. Title and
  // label each have a save, clip and restore of their own, and each text starts one unit inside
  // its area. The order matters, as the checks further down pick calls by index.
  const std::vector<std::string> plain = {
      "save",
      "clip 100,100,250,137",
      "rect 100,100,250,118 fill 0,0,100",
      "rect 100,118,250,137 fill 255,155,155",
      "text 101,101 'Time Trigger' 255,255,255",
      "restore",
      "save",
      "clip 101,118,249,136",
      "text 102,119 'Time: 0.00' 0,0,0",
      "restore",
  };
  EXPECT_EQ(painter.calls, plain);

  node.SetSelected(1);
  painter.calls.clear();
  node.Draw(painter);
  // Must stop the test on failure: the indexes and iterators below reach up to call 10. The four
  // extra calls are the handles, placed between the first restore at index 5 and the label's save,
  // so they occupy 6 to 9.
  ASSERT_EQ(painter.calls.size(), plain.size() + 4);
  EXPECT_EQ(painter.calls[2], "rect 100,100,250,118 fill 0,0,196");
  EXPECT_EQ(painter.calls[3], "rect 100,118,250,137 fill 255,155,0");
  const std::vector<std::string> handles(painter.calls.begin() + 6, painter.calls.begin() + 10);
  EXPECT_EQ(handles, (std::vector<std::string>{"fill 94,94,100,100 0,0,0", "fill 250,94,256,100 0,0,0",
                                               "fill 94,137,100,143 0,0,0", "fill 250,137,256,143 0,0,0"}))
      << "after the restore, so the clip does not hide them";
}

TEST(EditNode, LabelLinesFollowTheMeasuredTextHeightAndEndAtTheirCount) {
  qzEditTimeTrigger node;
  node.SetRect({0, 0, 150, 100});
  node.label.SetLineCount(3);
  node.label.SetLine(u"second", 1);
  node.label.SetLine(u"ignored", 3);
  EXPECT_EQ(Utf8(node.label.GetLine(3)), "") << "no fourth line";
  RecordingPainter painter;
  painter.textHeight = 20;
  node.Draw(painter);
  // The body still begins at 18 though the text measures 20, so the first label line is at 18 + 1
  // = 19 and the next follow at steps of 20: 39 and 59. The unset third line is drawn too, as an
  // empty text.
  EXPECT_EQ(painter.Only("text"),
            (std::vector<std::string>{"text 1,1 'Time Trigger' 255,255,255", "text 2,19 'Time: 0.00' 0,0,0",
                                      "text 2,39 'second' 0,0,0", "text 2,59 '' 0,0,0"}))
      << "the label's box comes from the font's size, its lines from the measured height";
}

// Label lines print their numbers themselves, so the C library's printf is
// the oracle: halves that round to even, negatives that round to zero, every
// place count up to nine, numbers too big or not finite, and formats, flags
// and types the line hands back to the library.
TEST(EditNode, LabelLinesPrintNumbersAsTheCLibraryDoes) {
  qzEditLabel label;
  label.SetLineCount(1);
  // The number keeps its own type on the way to FormatLine, while snprintf gets it after the usual
  // promotions, float to double and short or bool to int. The unary plus applies the same
  // promotion in the message, so a bool or short is shown as a number.
  auto expect = [&label](const char* format, auto number) {
    char text[256];
    std::snprintf(text, sizeof text, format, number);
    label.FormatLine(0, format, number);
    EXPECT_EQ(Utf8(label.GetLine(0)), text) << format << " of " << +number;
  };
  // 0.125 and 0.375 are exact in binary, so they are true halves and go to the even digit: 0.12
  // and 0.38. 2.675f is stored slightly below its decimal value and gives 2.67. -0.001f must keep
  // its sign and print as -0.00.
  for (float f : {0.0f, -0.0f, 0.125f, 0.375f, -0.001f, -0.005f, 2.675f, 1.005f, 49.0f, -1.25f, 16777216.0f, 1e10f,
                  1e13f, 1e14f, 3e38f, NAN, -INFINITY})
    expect("Time: %.2f", f);
  for (float f : {0.5f, 1.5f, 2.5f, -2.5f, -0.4f}) expect("%.0f", f);
  expect("%f", 1.1f);
  expect("%.9f", 0.1f);
  expect("%.9f", 123456.789f);
  expect("%.2f%%", 50.0f);
  expect("%5.2f", 1.0f);
  expect("%.2f", 0.5);  // a double
  // INT_MIN is the edge case here: its magnitude, 2147483648, does not fit in an int, so it cannot
  // simply be negated and printed.
  for (int i : {0, -1, 7, INT_MIN, INT_MAX}) expect("Count = %d", i);
  expect("%i", 42);
  expect("%d", static_cast<short>(-5));
  expect("%d", true);
  expect("%u", 4000000000u);
  expect("%x", 255);
  expect("%ld", 5L);
  // Two numbers in one format do not fit the helper above, so the result is written out. 2.25 is
  // an exact half at one place and goes to the even digit, 2.2.
  label.FormatLine(0, "%d of %.1f", 3, 2.25f);
  EXPECT_EQ(Utf8(label.GetLine(0)), "3 of 2.2");
}

TEST(EditNode, BoolTextReadsTheLowByte) {
  EXPECT_EQ(Utf8(BoolText(1)), "True");
  EXPECT_EQ(Utf8(BoolText(0)), "False");
  EXPECT_EQ(Utf8(BoolText(0x100)), "False") << "only the low byte counts";
  EXPECT_EQ(Utf8(BoolText(-1)), "True");
}

// A box read from a file may lie at the end of the 32-bit range: centres,
// drags, handles and label boxes were computed in 32 bits and overflowed.
TEST(EditNode, BoxesAtTheLimitOfTheRangeGiveSaturatedGeometryNotOverflow) {
  const int32_t max = INT_MAX, min = INT_MIN;
  qzEditTimeTrigger node;
  node.SetRect({max - 40, max - 20, max, max});
  // Adding the two edges already exceeds 32 bits, although the result fits: (max - 40 + max) / 2 =
  // max - 20.
  EXPECT_EQ(PointText(node.Centre()), std::to_string(max - 20) + "," + std::to_string(max - 10));
  node.SetSelected(1);
  qzEditRect handles[4];
  node.HandleRects(handles);
  // Unlimited, this handle would run from max to max + 6. With both ends cut at max it is empty.
  EXPECT_EQ(RectText(handles[3]), RectText({max, max, max, max})) << "the bottom-right handle is cut at the limit";
  EXPECT_TRUE(node.HitTest(max - 1, max - 1));
  node.Drag(max - 30, max - 10, max - 20, max);
  // The move is +10, +10 for the whole box, but right and bottom are already at the limit. Only
  // left and top advance, so the box shrinks from 40 by 20 to 30 by 10 instead of keeping its
  // size.
  EXPECT_EQ(RectText(NodeRect(node)), RectText({max - 30, max - 10, max, max})) << "moved as far as the range allows";

  node.SetRect({min, min, max, max});
  EXPECT_EQ(PointText(node.Centre()), "0,0") << "(min + max) / 2 in 64 bits, truncated";
  EXPECT_EQ(RectText(node.GetLabelRect()), RectText({min + 1, min + 18, max - 1, max - 1}));
  node.Drag(0, 0, min, min);
  // Here the move itself is -2^31. Left and top are held at min, while right and bottom become max
  // + min = -1.
  EXPECT_EQ(RectText(NodeRect(node)), RectText({min, min, -1, -1}));

  RecordingPainter painter;
  node.SetRect({max - 5, max - 5, max, max});
  node.Draw(painter);
  // A full title bar would end at max - 5 + 18, past the range, so it is cut to the box's own
  // bottom. The node is still selected from above, hence the fill 0,0,196.
  EXPECT_EQ(painter.calls[2], "rect " + RectText({max - 5, max - 5, max, max}) + " fill 0,0,196")
      << "the title bar ends at the limit";
}

// The windows draw boxes and clip by corner and size: a box spanning more
// than 2^31 units overflowed the size on the first paint. It is cut at the
// limit, and a clip is never less than empty.
TEST(EditNode, ADeviceTakesBoxesWiderThanTheRangeCutAtTheLimit) {
  // Records what reaches the device after qzBoxPainter has turned edges into a corner and a size.
  // Only boxes and clips are kept; text, lines and mappings are dropped, so the call indexes below
  // count boxes and clips alone.
  class DevicePainter : public qzBoxPainter {
   public:
    void SetMapping(qzEditPoint, qzEditPoint) override {}
    void Text(int32_t, int32_t, const qzWideString&, const qzEditFont&, qzColorRef) override {}
    void Line(qzEditPoint, qzEditPoint, const qzEditPen&) override {}
    int32_t TextHeight(const qzEditFont&) override { return 16; }
    void DrawBox(const qzDeviceBox& b, bool outlined, bool filled, qzColorRef) override {
      calls.push_back(std::string(outlined ? "box " : "fill ") + Text(b) + (filled ? "" : " hollow"));
    }
    // A null box is recorded as no clip at all, which differs from an empty clip of size 0x0.
    void ClipTo(const qzDeviceBox* b) override { calls.push_back(b ? "clip " + Text(*b) : "no clip"); }
    static std::string Text(const qzDeviceBox& b) {
      return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
             std::to_string(b.height);
    }
    std::vector<std::string> calls;
  };
  const int32_t max = INT_MAX, min = INT_MIN;
  // The true width, max - min, is 2^32 - 1, about twice what fits, so width and height are both
  // cut to max while the corner stays exact.
  const std::string whole =
      std::to_string(min) + "," + std::to_string(min) + " " + std::to_string(max) + "x" + std::to_string(max);
  qzEditTimeTrigger node;
  node.SetRect({min, min, max, max});
  DevicePainter painter;
  node.Draw(painter);
  ASSERT_GE(painter.calls.size(), 3u);
  EXPECT_EQ(painter.calls[0], "clip " + whole);
  // Save leaves no device call, so the clip is call 0, the title bar call 1 and the body call 2.
  // The body starts 18 lower, but its height is still far above the limit and is cut to max as
  // well.
  EXPECT_EQ(painter.calls[2], "box " + std::to_string(min) + "," + std::to_string(min + 18) + " " +
                                  std::to_string(max) + "x" + std::to_string(max))
      << "the body";

  // A clip narrowed to nothing, and a box turned over.
  DevicePainter device;
  device.Clip({0, 0, 10, 10});
  device.Save();
  // Clips intersect. With {0, 0, 10, 10} this gives left max - 1, top 0, right 10 and bottom min +
  // 1; both sizes come out negative and are raised to 0. Restore then sends the saved 10x10 clip
  // to the device again.
  device.Clip({max - 1, min, max, min + 1});
  device.Restore();
  // Unlike a clip, a drawn box keeps a negative size: min - max is cut at min, not raised to 0.
  device.FillRect({max, max, min, min}, 0);
  device.Rectangle({5, 5, 5, 5}, false, 0);
  EXPECT_EQ(device.calls,
            (std::vector<std::string>{"clip 0,0 10x10", "clip 2147483646,0 0x0", "clip 0,0 10x10",
                                      "fill 2147483647,2147483647 " + std::to_string(min) + "x" + std::to_string(min),
                                      "box 5,5 0x0 hollow"}));
}

}  // namespace
