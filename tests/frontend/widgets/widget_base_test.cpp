/*
 * Two tests on the toolkit fixture, one for widget behaviour over time and one for text wrapping.
 * The first is a table of named cases that share one widget: each case sets it up again where it
 * needs it, feeds scripted keys, mouse and frame times, then checks the messages, sounds or fields
 * that result. Messages() hands over what has arrived since its last call, so a check also clears
 * the way for the next one. The second wraps several texts at several widths and rebuilds each
 * text from its lines.
 */
#include <gtest/gtest.h>

#include "tests/frontend/widgets/toolkit_fixture.h"

namespace {

using Lines = std::vector<std::string>;

TEST_F(ToolkitTest, WidgetBaseEdgeCases) {
  qzNewWidget widget;
  std::string id;
  // A widget on the root panel with a trigger of each kind.
  auto setUp = [&](bool owned) {
    screen->root.AddChild(&widget);
    widget.SetOwner(owned ? &screen->root : nullptr);
    // The widget outlives each case, so triggers left from the case before would add to these and
    // one press would report twice.
    widget.keyTriggers.clear();
    widget.AddKeyTrigger(qzTriggerDown, 30, u"Click.WAV");
    widget.AddKeyTrigger(qzTriggerUp, 31);
    widget.AddKeyTrigger(qzTriggerHeld, 32, u"Menu.WAV");
    id = std::to_string(widget.GetId());
  };
  RunEdgeCases({
      {"a widget with key triggers but no owner sends nothing and plays no trigger sound",
       [&] {
         setUp(false);
         input.Press({30});
         Frame();
         EXPECT_TRUE(Messages().empty());
         EXPECT_EQ(audio->Count("Click.WAV"), 0);
         // The owner is what receives the messages. Setting it is enough: the triggers added while
         // there was none work from the next press on.
         widget.SetOwner(&screen->root);
         input.Press({30});
         input.Release({31});
         Frame();
         EXPECT_EQ(Messages(), (Lines{"down " + id + " 30", "up " + id + " 31"})) << "once it has one";
         EXPECT_EQ(audio->Count("Click.WAV"), 1);
       }},
      {"with a text box holding the focus (two on the focus stack), no key trigger fires",
       [&] {
         setUp(true);
         qzNewTextField field;
         // Key 30 tests the trigger for a press and key 32 the one for a held key; both must stay
         // silent while the field has the focus.
         Stack().Push(&field);
         input.Press({30});
         input.held.insert(32);
         Frame();
         EXPECT_TRUE(Messages().empty());
       }},
      {"a mode-2 trigger on a held key reports in every frame until the key is released",
       [&] {
         setUp(true);
         input.held.insert(32);
         for (int i = 0; i < 3; ++i) Frame();
         EXPECT_EQ(Messages(), (Lines(3, "held " + id + " 32")));
         EXPECT_EQ(audio->Count("Menu.WAV"), 3);
         input.held.erase(32);
         Frame();
         EXPECT_TRUE(Messages().empty());
       }},
      {"a copy of a widget sends messages with the source's widget ID",
       [&] {
         setUp(true);
         qzNewWidget copy(widget);
         EXPECT_EQ(copy.GetId(), widget.GetId());
         qzNewWidget assigned;
         assigned = widget;
         EXPECT_EQ(assigned.GetId(), widget.GetId());
         // The copy replaces the source among the root's children. With both there, the source
         // could send the same line and hide a copy that sends nothing.
         screen->root.children = {&copy};
         input.Press({30});
         Frame();
         EXPECT_EQ(Messages(), (Lines{"down " + id + " 30"}));
         EXPECT_GT(qzNewWidget::NextId(), widget.GetId()) << "the copies drew no new number";
       }},
      {"holding the button on an auto-repeat region clicks when it goes down, after 1.5 s, then at each repeat "
       "and the frame after",
       [&] {
         // The region belongs to no widget here, so each step runs a frame for the time and mouse
         // state and then updates the region by hand.
         qzInputRegion region;
         region.autoRepeat = 1;
         MouseTo(10, 10);
         LeftDown();
         std::vector<int> clicks;
         for (int frame = 0; frame < 34; ++frame) {
           Frame(0.0625);  // exact in binary, so the sums hit the limits exactly
           region.Update(qzRect{0.0f, 0.0f, 20.0f, 20.0f});
           if (region.clicked) clicks.push_back(frame);
         }
         // 1.5 s is passed in frame 24 (1.5625 s); the repeat time passes
         // 0.15 s in frames 26, 29, 32, each followed by a click at 0.
         EXPECT_EQ(clicks, (std::vector<int>{0, 24, 26, 27, 29, 30, 32, 33}));
         LeftUp();
         Frame(0.0625);
         region.Update(qzRect{0.0f, 0.0f, 20.0f, 20.0f});
         EXPECT_EQ(region.holdTime, 0.0f);
         EXPECT_FALSE(region.clicked);
         MouseTo(20, 5);  // the right edge is outside
         LeftDown();
         Frame();
         region.Update(qzRect{0.0f, 0.0f, 20.0f, 20.0f});
         EXPECT_FALSE(region.hovered);
         EXPECT_TRUE(region.pressedOutside);
         LeftUp();
       }},
      {"a text whose alpha is 0.2 under a target of 1.0 reaches it 1.6 s later when not pulsing",
       [&] {
         qzNewImageLabel label;
         Add(label, 10, 10, 100, 20);
         label.text.SetText(u"fade");
         // The shown alpha is set apart from its target and climbs by 0.5 a second: 15 frames of
         // 0.1 s add 0.75, giving 0.95, and the 16th adds the last 0.05.
         label.text.current.a = 0.2f;
         label.text.a = 1.0f;
         for (int i = 0; i < 15; ++i) Frame(0.1);
         EXPECT_NEAR(label.text.current.a, 0.95f, 1e-4f);
         Frame(0.1);
         EXPECT_FLOAT_EQ(label.text.current.a, 1.0f);
         Frame(0.1);
         EXPECT_EQ(label.text.current.a, 1.0f) << "and no further";
       }},
  });
}

TEST_F(ToolkitTest, WrappedLinesFitAndGiveTheTextBack) {
  const qzWideString texts[] = {
      u"Meet Olvek at the harbour before midnight and bring the car in one piece, or do not come back at all.",
      u"Supercalifragilisticexpialidocious words do not fit anywhere",
      u"short",
      u"two  spaces between",
  };
  for (const qzWideString& text : texts) {
    for (float width : {40.0f, 120.0f, 300.0f}) {
      SCOPED_TRACE(qzWideToUtf8(text) + " in " + std::to_string(width));
      std::vector<qzWideString> lines;
      WrapTextToWidth(lines, text, width, font);
      ASSERT_FALSE(lines.empty());
      qzWideString joined;
      for (size_t i = 0; i < lines.size(); ++i) {
        // A line must be narrower than the width, except that a single character may be too wide,
        // since a line cannot hold less.
        EXPECT_TRUE(font->Measure(lines[i]) < width || lines[i].size() == 1) << qzWideToUtf8(lines[i]);
        // A break at a space drops that space, while a break inside a long word drops nothing. The
        // source text at the current length tells which it was, so only a dropped space is put
        // back.
        if (i > 0) joined += text[joined.size()] == u' ' ? u" " : u"";
        joined += lines[i];
        // No line could have taken the next word as well.
        if (i + 1 < lines.size() && text[joined.size()] == u' ') {
          // This applies only to breaks at a space. The next line's first word, or all of it if it
          // has no space, is added to this line, and the result must reach the width; otherwise
          // the wrap broke too early.
          const qzWideString& next = lines[i + 1];
          const qzWideString longer = lines[i] + u" " + next.substr(0, next.find(u' '));
          EXPECT_GE(font->Measure(longer), width) << qzWideToUtf8(longer);
        }
      }
      EXPECT_EQ(joined, text);
    }
  }
}

}  // namespace
