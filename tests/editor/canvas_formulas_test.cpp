// The canvas's integer formulas against editor_formulas.py, which works
// them out apart from the editor: picking near a link's line, where an arrow
// leaves a box, the arrowhead's strokes, window points to canvas units with
// scrolling and zoom, and the zoom steps of the wheel and the palette.
#include <fstream>
#include <sstream>

#include "editor/edit_canvas.h"
#include "editor/editor_document.h"
#include "tests/editor/editor_fixture.h"

namespace {

// Stands in for the canvas's window and answers only with a scroll position that the test sets;
// what else the canvas asks of a window falls to the base class.
class ScrolledWindow : public qzEditCanvasWindow {
 public:
  qzEditPoint ScrollPosition() const override { return scroll; }
  qzEditPoint scroll;
};

// Splits at line feeds. A feed at the very end opens no further line, so "a\nb\n" gives two lines
// and the questions, each ended by a feed, come back as many as were added.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A test adds its cases with Add and calls Check once at its end. The script then runs a single
// time for the whole table instead of once for each case, which matters with thousands of them.
class CanvasFormulas : public EditorTest {
 protected:
  // The question and the editor's answer share an index, and Check relies on it: a question must
  // stay on one line, or all later answers would be held against the wrong ones.
  void Add(const std::string& question, const std::string& answer) {
    questions += question + "\n";
    answers.push_back(answer);
  }
  // Every answer against the oracle's, with the question beside a mismatch.
  void Check() {
    Write("cases.txt", questions);
    const std::vector<std::string> oracle = Lines(Run(EditorScript("editor_formulas.py") + " cases.txt"));
    const std::vector<std::string> asked = Lines(questions);
    // Stops here when the script answered too few or too many lines, as the loop below reads
    // oracle by the index of answers.
    ASSERT_EQ(oracle.size(), answers.size());
    int mismatches = 0;
    // Ten mismatches are enough to see a pattern; a wrong formula would otherwise print thousands.
    for (size_t i = 0; i < answers.size() && mismatches < 10; ++i) {
      EXPECT_EQ(answers[i], oracle[i]) << asked[i];
      if (answers[i] != oracle[i]) ++mismatches;
    }
  }
  // Joins numbers with single spaces, without one in front: {1, -2} gives "1 -2".
  static std::string Words(std::initializer_list<int64_t> values) {
    std::string out;
    for (int64_t v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
    return out;
  }

  std::string questions;
  std::vector<std::string> answers;
};

TEST_F(CanvasFormulas, NearLineTakesTwoUnitsAcrossTheLineInsideItsBox) {
  const qzEditPoint pairs[][2] = {
      {{50, 20}, {350, 220}},                               // shallow: picked by its y distance
      {{0, 0}, {10, 200}},                                  // steep: by its x distance
      {{100, 100}, {100, 300}},                             // vertical
      {{40, 60}, {300, 60}},                                // horizontal
      {{-50, -30}, {-350, -10}},                            // negative and given right to left
      {{0, 0}, {-7, 5}},         {{-100, 50}, {100, -50}},  // offsets on both sides of zero truncate toward it
      {{5, 5}, {5, 5}},                                     // one centre: never near
  };
  int near = 0;
  for (const auto& pair : pairs) {
    // The box of the two centres is widened by three units on each side, so points just past the
    // tolerance are asked too.
    const int32_t x0 = std::min(pair[0].x, pair[1].x) - 3, x1 = std::max(pair[0].x, pair[1].x) + 3;
    const int32_t y0 = std::min(pair[0].y, pair[1].y) - 3, y1 = std::max(pair[0].y, pair[1].y) + 3;
    // About forty steps a side: 47 to 353 goes by 7. The lower bound of 1 matters for the pair of
    // equal centres, where 6 / 40 is 0 and the loop would never end.
    for (int32_t x = x0; x <= x1; x += std::max(1, (x1 - x0) / 40)) {
      for (int32_t y = y0; y <= y1; y += std::max(1, (y1 - y0) / 40)) {
        const bool is = NearLine(pair[0], pair[1], x, y);
        near += is;
        Add("near " + Words({pair[0].x, pair[0].y, pair[1].x, pair[1].y, x, y}), is ? "1" : "0");
      }
    }
    // Every point of the line itself, where the tolerance decides.
    for (int32_t x = x0; x <= x1; ++x) {
      // The division truncates toward zero: from -100, 50 to 100, -50, x = -99 gives -100 / 200 =
      // 0, so y stays 50. A vertical line has no y for an x, so its first end is taken.
      const int64_t dx = pair[1].x - pair[0].x;
      const int32_t y =
          dx == 0 ? pair[0].y : static_cast<int32_t>(pair[0].y + (x - pair[0].x) * (pair[1].y - pair[0].y) / dx);
      for (int32_t off = -3; off <= 3; ++off) {
        const bool is = NearLine(pair[0], pair[1], x, y + off);
        near += is;
        Add("near " + Words({pair[0].x, pair[0].y, pair[1].x, pair[1].y, x, y + off}), is ? "1" : "0");
      }
    }
  }
  // Two formulas that both said "not near" to everything would agree, so a fair number of hits is
  // required.
  EXPECT_GT(near, 500) << "the table reaches the lines";
  Check();
}

TEST_F(CanvasFormulas, BorderPointsAndArrowheadsFollowTheFormulas) {
  const qzEditRect rects[] = {{0, 0, 100, 40}, {-100, -50, -20, 10}, {10, 10, 11, 300},
                              {0, 0, 0, 0},    {50, 50, 20, 20},     {-7, 3, 150, 37}};
  for (const qzEditRect& r : rects) {
    // Integer halves: the last box has its centre at 143 / 2 = 71 and 40 / 2 = 20. The fifth box
    // has its right and bottom edges before its left and top ones.
    const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (int32_t dx = -400; dx <= 400; dx += 37) {
      for (int32_t dy = -300; dy <= 300; dy += 29) {
        const qzEditPoint p = BorderPoint(r, {cx + dx, cy + dy});
        Add("border " + Words({r.left, r.top, r.right, r.bottom, cx + dx, cy + dy}), Words({p.x, p.y}));
      }
    }
    // The steps above pass over zero (-30 to 7 across, -10 to 19 down), so the centre itself,
    // which gives no direction to leave by, is asked here.
    const qzEditPoint centre = BorderPoint(r, {cx, cy});
    Add("border " + Words({r.left, r.top, r.right, r.bottom, cx, cy}), Words({centre.x, centre.y}));
  }
  for (int32_t dx = -300; dx <= 300; dx += 23) {
    for (int32_t dy = -300; dy <= 300; dy += 31) {
      if (dx == 0 && dy == 0) continue;
      qzEditPoint first, second;
      // The third point is kept apart from the second by -3, -5, so the two arguments never
      // coincide.
      ArrowHead({10, -20}, {10 + dx, -20 + dy}, {7 + dx, -25 + dy}, first, second);
      Add("arrow " + Words({10, -20, 10 + dx, -20 + dy, 7 + dx, -25 + dy}),
          Words({first.x, first.y, second.x, second.y}));
    }
  }
  Check();
}

TEST_F(CanvasFormulas, WindowPointsZoomAndScrollToCanvasUnits) {
  qzEditToolChoice palette;
  ScrolledWindow window;
  qzEditCanvas canvas(palette, &window);
  const int32_t zooms[] = {80, 6, 199, 57, 250, 100};
  const qzEditPoint scrolls[] = {{0, 0}, {37, 91}, {1000, 3}};
  for (int32_t zoom : zooms) {
    // Set directly, so that zooms such as 57, which no step from 80 need reach, can be tried.
    canvas.viewportExtent = {zoom, zoom};
    for (const qzEditPoint& scroll : scrolls) {
      window.scroll = scroll;
      for (const qzEditPoint& p : {qzEditPoint{0, 0}, qzEditPoint{1, 1}, qzEditPoint{79, 81}, qzEditPoint{-5, -13},
                                   qzEditPoint{799, 599}, qzEditPoint{123, -1}}) {
        const qzEditPoint q = canvas.ToCanvas(p);
        Add("canvas " + Words({p.x, p.y, scroll.x, scroll.y, zoom, 100}), Words({q.x, q.y}));
      }
    }
  }
  for (int32_t zoom : {6, 80, 150, 199, 194, 300, 250}) {
    // 120 is one notch of the wheel; 7 is a small part of one, and the last two are the ends of
    // the 16-bit range.
    for (int16_t delta : {120, -120, 240, -240, 7, -7, 1200, -1200, 32767, -32768}) {
      // Each action changes the zoom, so it is put back before the next; otherwise the question
      // would name a zoom the canvas no longer had.
      canvas.viewportExtent = {zoom, zoom};
      canvas.OnMouseWheel(delta);
      Add("wheel " + Words({delta, zoom}), std::to_string(canvas.Zoom()));
    }
    for (int32_t value : {5, 6, 75, 199, 200, 300, -1}) {
      canvas.viewportExtent = {zoom, zoom};
      canvas.SetZoom(value);
      Add("zoom " + Words({value, zoom}), std::to_string(canvas.Zoom()));
    }
    canvas.viewportExtent = {zoom, zoom};
    canvas.ZoomIn();
    Add("more " + std::to_string(zoom), std::to_string(canvas.Zoom()));
    canvas.viewportExtent = {zoom, zoom};
    canvas.ZoomOut();
    Add("less " + std::to_string(zoom), std::to_string(canvas.Zoom()));
  }
  for (int32_t zoom : {25, 26, 30}) {
    canvas.viewportExtent = {zoom, zoom};
    canvas.ZoomOut();
    Add("less " + std::to_string(zoom), std::to_string(canvas.Zoom()));
  }
  Check();
}

}  // namespace
