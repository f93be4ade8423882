#include <gtest/gtest.h>

#include "tests/frontend/widgets/toolkit_fixture.h"

namespace {

using Lines = std::vector<std::string>;

TEST_F(ToolkitTest, KeyTriggersReportToTheOwnerOnlyWithTheRootAloneInFocus) {
  qzNewWidget widget;
  screen->root.AddChild(&widget);
  widget.AddKeyTrigger(qzTriggerDown, 30, u"Click.WAV");
  widget.AddKeyTrigger(qzTriggerUp, 31);
  widget.AddKeyTrigger(qzTriggerHeld, 32, u"Menu.WAV");
  const std::string id = std::to_string(widget.GetId());

  // Without an owner nothing is sent and no trigger sound plays.
  input.Press({30});
  Frame();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(audio->Count("Click.WAV"), 0);

  widget.SetOwner(&screen->root);
  input.Press({30});
  input.Release({31});
  Frame();
  EXPECT_EQ(Messages(), (Lines{"down " + id + " 30", "up " + id + " 31"}));
  EXPECT_EQ(audio->Count("Click.WAV"), 1);

  // A held key reports in every frame until it is released.
  input.held.insert(32);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(Messages(), (Lines(3, "held " + id + " 32")));
  EXPECT_EQ(audio->Count("Menu.WAV"), 3);
  input.held.erase(32);
  Frame();
  EXPECT_TRUE(Messages().empty());

  // With a second widget holding the focus the triggers are silent.
  qzNewWidget other;
  Stack().Push(&other);
  input.Press({30});
  Frame();
  EXPECT_TRUE(Messages().empty());
  Stack().Pop();

  // A copy answers to its source's ID.
  qzNewWidget copy(widget);
  EXPECT_EQ(copy.GetId(), widget.GetId());
  screen->root.children = {&copy};
  input.Press({30});
  Frame();
  EXPECT_EQ(Messages(), (Lines{"down " + id + " 30"}));
  EXPECT_GT(qzNewWidget::NextId(), widget.GetId());
}

TEST_F(ToolkitTest, AutoRepeatClicksAtTheFirstFrameAfterTheDelayThenAtEveryRepeat) {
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
  // Down at 0; 1.5 s is passed in frame 24 (1.5625 s); the repeat time passes
  // 0.15 s in frames 26, 29, 32, each followed by a click at 0 in the next.
  EXPECT_EQ(clicks, (std::vector<int>{0, 24, 26, 27, 29, 30, 32, 33}));
  LeftUp();
  Frame(0.0625);
  region.Update(qzRect{0.0f, 0.0f, 20.0f, 20.0f});
  EXPECT_EQ(region.holdTime, 0.0f);
  EXPECT_FALSE(region.clicked);

  // On the right or bottom edge the mouse is outside.
  MouseTo(20, 5);
  LeftDown();
  Frame();
  region.Update(qzRect{0.0f, 0.0f, 20.0f, 20.0f});
  EXPECT_FALSE(region.hovered);
  EXPECT_TRUE(region.pressedOutside);
}

TEST_F(ToolkitTest, TextFadesUpToItsTargetAlphaAtHalfAUnitASecond) {
  qzNewImageLabel label;
  Add(label, 10, 10, 100, 20);
  label.text.SetText(u"fade");
  label.text.current.a = 0.2f;
  label.text.a = 1.0f;
  for (int i = 0; i < 15; ++i) Frame(0.1);
  EXPECT_NEAR(label.text.current.a, 0.95f, 1e-4f);
  Frame(0.1);
  EXPECT_FLOAT_EQ(label.text.current.a, 1.0f) << "1.6 s after 0.2";
  Frame(0.1);
  EXPECT_EQ(label.text.current.a, 1.0f) << "and no further";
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
        EXPECT_TRUE(font->Measure(lines[i]) < width || lines[i].size() == 1) << qzWideToUtf8(lines[i]);
        if (i > 0) joined += text[joined.size()] == u' ' ? u" " : u"";
        joined += lines[i];
        // No line could have taken the next word as well.
        if (i + 1 < lines.size() && text[joined.size()] == u' ') {
          const qzWideString& next = lines[i + 1];
          const size_t wordEnd = next.find(u' ');
          const qzWideString longer = lines[i] + u" " + next.substr(0, wordEnd);
          EXPECT_GE(font->Measure(longer), width) << qzWideToUtf8(longer);
        }
      }
      EXPECT_EQ(joined, text);
    }
  }
}

}  // namespace
