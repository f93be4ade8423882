/*
 * Checks scrolling, clipping, focus and message handling of panels and of the views nested in
 * them. The offset scrollY runs from 0 down to the view's height less the content's, and fraction
 * is the same position from 0 to 1, which also places the thumb, so the two have to move together.
 * A child's position counts from its parent's content, so scrolling the outer panel decides what a
 * nested one can show. Focus is read from the screen's stack, where a click can pop, replace or
 * keep the top entry.
 */
#include <gtest/gtest.h>

#include "tests/frontend/widgets/toolkit_fixture.h"

namespace {

// Counts its draws.
class DrawCounter : public qzNewWidget {
 public:
  void Draw(qzWidgetContext&) override { ++draws; }
  int draws = 0;
};

TEST_F(ToolkitTest, ScrollAreaAndPanelEdgeCases) {
  RunEdgeCases({
      {"content 1000 high in a 300 view: a wheel notch moves 50; fourteen steps reach -700 and stay",
       [&] {
         qzNewPanel panel;
         Add(panel, 100, 100, 300, 300);
         panel.SetContentSize(300, 1000);
         Stack().Push(&panel);
         MouseTo(200, 200);
         input.motion = qzVector3(0, 0, 120);  // towards the user: down
         Frame();
         input.motion = qzVector3();
         EXPECT_FLOAT_EQ(panel.scrollY, -50.0f);
         panel.SetContentSize(300, 1000);
         // The offset cannot pass 300 - 1000 = -700. Fourteen steps of 50 cover that from the top,
         // and the three after them find no room left.
         for (int i = 0; i < 14; ++i) panel.ScrollDown();
         EXPECT_FLOAT_EQ(panel.scrollY, -700.0f);
         for (int i = 0; i < 3; ++i) panel.ScrollDown();
         EXPECT_FLOAT_EQ(panel.scrollY, -700.0f);
         EXPECT_FLOAT_EQ(panel.fraction, 1.0f);
         panel.ScrollUp();
         EXPECT_FLOAT_EQ(panel.scrollY, -650.0f);
       }},
      {"content not taller than the view: no bar, the wheel does nothing, the view's height is reported",
       [&] {
         qzNewPanel panel;
         Add(panel, 100, 100, 300, 300);
         // 200 is less than the view's 300, so contentHeight is raised to 300 and there is no
         // range to scroll over.
         panel.SetContentSize(300, 200);
         EXPECT_FALSE(panel.scrolling) << "the bar is drawn only while scrolling";
         EXPECT_FLOAT_EQ(panel.contentHeight, 300.0f);
         Stack().Push(&panel);
         MouseTo(200, 200);
         input.motion = qzVector3(0, 0, 120);
         Frame();
         input.motion = qzVector3();
         EXPECT_FLOAT_EQ(panel.scrollY, 0.0f);
       }},
      {"a press on the track puts the thumb's centre under the mouse; dragging above the view ends the drag",
       [&] {
         qzNewPanel panel;
         Add(panel, 100, 100, 300, 300);
         panel.SetContentSize(300, 1000);
         // The press is halfway down the 260 pixels of track, so the fraction is 0.5 and the
         // offset half of the 700 pixel range, -350. The thumb's rectangle counts from the panel's
         // top, hence the 100 added to its centre.
         MouseTo(390, 250);  // the track spans x 380-400, y 120-380
         LeftDown();
         Frame();
         EXPECT_TRUE(panel.thumbDragging);
         EXPECT_FLOAT_EQ(panel.fraction, 0.5f);
         EXPECT_FLOAT_EQ(panel.scrollY, -350.0f);
         const qzRect thumb = panel.BarPartRect(qzBarThumb);
         EXPECT_FLOAT_EQ(100.0f + (thumb.top + thumb.bottom) * 0.5f, 250.0f);
         MouseTo(390, 140);  // follows the mouse, clamped at the top
         Frame();
         EXPECT_FLOAT_EQ(panel.fraction, 0.0f);
         // Above the view's top at 100, with the button still held: leaving the view ends the drag
         // without a release.
         MouseTo(390, 90);
         Frame();
         EXPECT_FALSE(panel.thumbDragging);
         LeftUp();
       }},
      {"a panel whose clip rectangle is empty draws nothing, not even its children",
       [&] {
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
         // Thirty steps of 50 bring the offset to -1500, within the limit of -1700, and put the
         // inner panel's top at the top of the view. The single draw counted afterwards comes from
         // the second frame.
         for (int i = 0; i < 30; ++i) outer.ScrollDown();
         Frame();
         EXPECT_EQ(child.draws, 1) << "drawn once scrolled into view";
       }},
      {"views wholly below or above their parent's clip get an empty clip, never one turned inside out",
       [&] {
         // The hit tests clamp rows and bar parts from the clip's top to its
         // bottom: crossed bounds there are undefined.
         qzNewPanel outer, inner;
         qzNewListBox list;
         qzNewColumnList table;
         Add(outer, 100, 100, 300, 300);
         outer.SetContentSize(300, 2000);
         const struct {
           qzNewScrollArea* view;
           float y;
         } views[] = {{&inner, 1500}, {&list, 1600}, {&table, 1800}};
         for (const auto& v : views) {
           outer.AddChild(v.view);
           v.view->SetOwner(&screen->root);
           v.view->SetPosition(0, v.y);
           v.view->SetSize(200, 60);
         }
         // Content higher than the 60 pixel views, 500 here and 5 x 30 = 150 in the lists, so that
         // they have bars to test hits against.
         inner.SetContentSize(200, 500);
         for (int i = 0; i < 5; ++i) list.InsertItem(qzNewListItem(u"row", nullptr, true), -1);
         for (int i = 0; i < 5; ++i) table.AddRow(qzNewColumnRow(2));
         for (bool scrolled : {false, true}) {
           // The content from 1700 to 2000 now shows. The views at 1500 and 1600 end above it and
           // still need an empty clip; the one at 1800 is in view, so only the order of its bounds
           // is checked.
           if (scrolled) outer.ScrollTo(-1700.0f);  // now the first two lie above the clip
           MouseTo(150, 150);
           LeftDown();
           Frame();
           LeftUp();
           for (const auto& v : views) {
             const qzRect clip = v.view->ClipRect();
             EXPECT_LE(clip.left, clip.right) << v.y << (scrolled ? " scrolled" : "");
             EXPECT_LE(clip.top, clip.bottom) << v.y << (scrolled ? " scrolled" : "");
             if (!scrolled || v.y < 1700) EXPECT_EQ(clip.top, clip.bottom) << v.y;
           }
         }
       }},
      {"clicking outside a panel on top of a two-element focus stack pops it",
       [&] {
         qzNewPanel panel;
         Add(panel, 400, 0, 400, 300);
         Stack().Push(&panel);
         MouseTo(100, 100);
         LeftDown();
         Frame();
         LeftUp();
         EXPECT_EQ(Stack().items, (std::vector<qzNewWidget*>{&screen->root}));
       }},
      {"a message ID that neither the subclass nor the panel knows is answered with 0",
       [&] {
         qzNewPanel plain;
         int32_t payload = 0;
         EXPECT_FALSE(plain.CanHandle(qzItemClickedMessage.id));
         EXPECT_EQ(plain.HandleMessage(qzItemClickedMessage.id, &payload, 4, 0), 0);
         // The recording panel handles more messages than a plain one, but an ID it does not know
         // falls through to the same answer, 0. For the known ID its handler runs, returns 1 and
         // logs the payload's 0 as the sender.
         EXPECT_EQ(screen->root.HandleMessage(HashTypeName("qzSomethingElse"), &payload, 4, 0), 0);
         EXPECT_EQ(screen->root.HandleMessage(qzItemClickedMessage.id, &payload, 4, 0), 1);
         EXPECT_EQ(Messages(), (std::vector<std::string>{"clicked 0"}));
       }},
  });
}

// Shrinking the content must not leave it scrolled out of view with no bar
// to bring it back: the offset and the thumb return to the top.
TEST_F(ToolkitTest, ContentThatFitsAgainIsScrolledBackToTheTop) {
  qzNewPanel panel;
  Add(panel, 100, 100, 300, 300);
  panel.SetContentSize(300, 1000);
  for (int i = 0; i < 5; ++i) panel.ScrollDown();
  ASSERT_FLOAT_EQ(panel.scrollY, -250.0f);
  panel.SetContentSize(300, 200);
  EXPECT_FALSE(panel.scrolling);
  EXPECT_FLOAT_EQ(panel.scrollY, 0.0f);
  EXPECT_FLOAT_EQ(panel.fraction, 0.0f);
}

TEST_F(ToolkitTest, AClickGivesTheFocusToTheInnermostPanelUnderIt) {
  qzNewPanel a, b;
  Add(a, 0, 0, 400, 300);
  Add(b, 400, 0, 400, 300);
  // The flag is set on the panel that is on top when the click comes: the root here, b before the
  // second click. The clicked panel then takes that one's place, so the stack keeps one entry
  // instead of growing.
  screen->root.focusOnClick = 1;
  MouseTo(500, 100);
  LeftDown();
  Frame();
  LeftUp();
  EXPECT_EQ(Stack().items, (std::vector<qzNewWidget*>{&b})) << "in place of the panel on top";
  b.focusOnClick = 1;
  MouseTo(100, 100);
  LeftDown();
  Frame();
  LeftUp();
  EXPECT_EQ(Stack().items, (std::vector<qzNewWidget*>{&a}));
}

}  // namespace
