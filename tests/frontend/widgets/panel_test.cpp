#include <gtest/gtest.h>

#include "tests/frontend/widgets/toolkit_fixture.h"

namespace {

// Counts its draws.
class DrawCounter : public qzNewWidget {
 public:
  void Draw(qzWidgetContext&) override { ++draws; }
  int draws = 0;
};

TEST_F(ToolkitTest, ScrollStepsWheelAndThumbMoveTheContentWithinBounds) {
  qzNewPanel panel;
  Add(panel, 100, 100, 300, 300);
  panel.SetContentSize(300, 1000);
  Stack().Push(&panel);

  // One wheel notch towards the user scrolls down one step of 50 pixels.
  MouseTo(200, 200);
  input.motion = qzVector3(0, 0, 120);
  Frame();
  input.motion = qzVector3();
  EXPECT_FLOAT_EQ(panel.scrollY, -50.0f);
  for (int i = 0; i < 20; ++i) panel.ScrollDown();
  EXPECT_FLOAT_EQ(panel.scrollY, -700.0f) << "not past the end of the content";
  EXPECT_FLOAT_EQ(panel.fraction, 1.0f);
  panel.SetContentSize(300, 1000);
  for (int i = 0; i < 14; ++i) panel.ScrollDown();
  EXPECT_FLOAT_EQ(panel.scrollY, -700.0f) << "fourteen steps reach the end";

  // A press on the track puts the thumb's centre under the mouse.
  MouseTo(390, 250);  // track: x 380-400, y 120-380; half-way along
  LeftDown();
  Frame();
  EXPECT_TRUE(panel.thumbDragging);
  EXPECT_FLOAT_EQ(panel.fraction, 0.5f);
  EXPECT_FLOAT_EQ(panel.scrollY, -350.0f);
  const qzRect thumb = panel.BarPartRect(qzBarThumb);
  EXPECT_FLOAT_EQ(100.0f + (thumb.top + thumb.bottom) * 0.5f, 250.0f);
  // Dragging follows the mouse and ends above the view.
  MouseTo(390, 140);
  Frame();
  EXPECT_FLOAT_EQ(panel.fraction, 0.0f);
  MouseTo(390, 90);
  Frame();
  EXPECT_FALSE(panel.thumbDragging);
  LeftUp();
}

TEST_F(ToolkitTest, ContentThatFitsHasNoBarAndNoScrollLeft) {
  qzNewPanel panel;
  Add(panel, 100, 100, 300, 300);
  panel.SetContentSize(300, 1000);
  for (int i = 0; i < 5; ++i) panel.ScrollDown();
  ASSERT_FLOAT_EQ(panel.scrollY, -250.0f);
  // Shrinking the content must not leave it scrolled out of view without a
  // bar to bring it back.
  panel.SetContentSize(300, 200);
  EXPECT_FALSE(panel.scrolling);
  EXPECT_FLOAT_EQ(panel.contentHeight, 300.0f) << "the view's height";
  EXPECT_FLOAT_EQ(panel.scrollY, 0.0f);
  EXPECT_FLOAT_EQ(panel.fraction, 0.0f);
  Stack().Push(&panel);
  MouseTo(200, 200);
  input.motion = qzVector3(0, 0, 120);
  Frame();
  input.motion = qzVector3();
  EXPECT_FLOAT_EQ(panel.scrollY, 0.0f) << "the wheel does nothing";
}

TEST_F(ToolkitTest, APanelScrolledOutOfItsParentsViewDrawsNothing) {
  qzNewPanel outer, inner;
  DrawCounter child;
  Add(outer, 100, 100, 300, 300);
  outer.SetContentSize(300, 2000);
  outer.AddChild(&inner);
  inner.SetPosition(0, 1500);
  inner.SetSize(200, 100);
  inner.AddChild(&child);
  Frame();
  EXPECT_EQ(child.draws, 0);
  for (int i = 0; i < 30; ++i) outer.ScrollDown();
  Frame();
  EXPECT_EQ(child.draws, 1) << "in view once scrolled to";
}

TEST_F(ToolkitTest, FocusMovesByClicksAndUnknownMessagesAreDropped) {
  qzNewPanel a, b;
  Add(a, 0, 0, 400, 300);
  Add(b, 400, 0, 400, 300);
  screen->root.focusOnClick = 1;
  // A click inside a panel gives it the focus in place of the one on top.
  MouseTo(500, 100);
  LeftDown();
  Frame();
  LeftUp();
  EXPECT_EQ(Stack().items, (std::vector<qzNewWidget*>{&b}));
  b.focusOnClick = 1;
  MouseTo(100, 100);
  LeftDown();
  Frame();
  LeftUp();
  EXPECT_EQ(Stack().items, (std::vector<qzNewWidget*>{&a})) << "b popped, a pushed";

  // A click outside the panel on top of two pops it.
  screen->root.focusOnClick = b.focusOnClick = 0;
  Stack().items = {&screen->root, &b};
  LeftDown();
  Frame();
  LeftUp();
  EXPECT_EQ(Stack().items, (std::vector<qzNewWidget*>{&screen->root}));

  int32_t payload = 0;
  EXPECT_FALSE(a.CanHandle(qzItemClickedMessage.id)) << "the plain panel handles nothing";
  EXPECT_EQ(a.HandleMessage(qzItemClickedMessage.id, &payload, 4, 0), 0);
  EXPECT_EQ(screen->root.HandleMessage(HashTypeName("qzSomethingElse"), &payload, 4, 0), 0);
  EXPECT_EQ(screen->root.HandleMessage(qzItemClickedMessage.id, &payload, 4, 0), 1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"clicked 0"}));
}

}  // namespace
