#include <gtest/gtest.h>

#include "tests/frontend/widgets/toolkit_fixture.h"

namespace {

using Lines = std::vector<std::string>;

TEST_F(ToolkitTest, HoveringTakesTheFocusAndAClickReportsWithItsSound) {
  qzNewButton button;
  Add(button, 100, 100, 120, 30);
  const std::string id = std::to_string(button.GetId());
  MouseTo(150, 110);
  Frame();
  EXPECT_EQ(Stack().Top(), &button);
  EXPECT_EQ(audio->Count("MouseOver.wav"), 1);
  LeftDown();
  Frame();
  LeftUp();
  EXPECT_TRUE(button.text.IsPulsing()) << "the focus highlight";
  EXPECT_EQ(Messages(), (Lines{"clicked " + id}));
  EXPECT_EQ(audio->Count("click.wav"), 1);
  EXPECT_EQ(qzWideToUtf8(*qzMessageNames().Find(qzItemClickedMessage.id)), "qzItemClicked");
  // A refused button still reports, with the refusal's sound.
  button.refused = 1;
  LeftDown();
  Frame();
  LeftUp();
  EXPECT_EQ(Messages(), (Lines{"clicked " + id}));
  EXPECT_EQ(audio->Count("false.wav"), 1);
  // Leaving gives the focus back.
  MouseTo(500, 500);
  Frame();
  EXPECT_EQ(Stack().Top(), &screen->root);
}

TEST_F(ToolkitTest, FourButtonsPassedWithinATenthOfASecondPlayOneHoverSound) {
  qzNewButton buttons[4];
  for (int i = 0; i < 4; ++i) Add(buttons[i], 100, 100 + 40 * i, 120, 30);
  for (int i = 0; i < 4; ++i) {
    MouseTo(150, 110 + 40 * i);
    Frame(0.02);
    HoverSoundTimer() += 0.02f;  // as the career hub's panel does
  }
  EXPECT_EQ(audio->Count("MouseOver.wav"), 1);
  HoverSoundTimer() += 0.1f;
  MouseTo(150, 110);
  Frame(0.02);
  EXPECT_EQ(audio->Count("MouseOver.wav"), 2);
}

TEST_F(ToolkitTest, ADisabledOrHiddenButtonTakesNoFocusAndSendsNothing) {
  for (int hidden = 0; hidden < 2; ++hidden) {
    qzNewButton button;
    Add(button, 100, 100, 120, 30);
    if (hidden) button.SetVisible(0);
    else button.SetEnabled(0);
    MouseTo(150, 110);
    LeftDown();
    Frame();
    LeftUp();
    EXPECT_EQ(Stack().Top(), &screen->root) << hidden;
    EXPECT_TRUE(Messages().empty()) << hidden;
    screen->root.children.clear();
  }
}

TEST_F(ToolkitTest, TextFieldsFilterTrimEditAndReportTheirFocus) {
  qzNewTextField field;
  Add(field, 100, 100, 200, 24);
  const std::string id = std::to_string(field.GetId());
  field.filter = qzFilterDigits;
  MouseTo(150, 110);
  LeftDown();
  Frame();
  LeftUp();
  ASSERT_EQ(Stack().Top(), &field);
  ASSERT_TRUE(field.focused);
  input.Type(u"12ab");
  Frame();
  EXPECT_EQ(field.GetText(), u"12");
  EXPECT_EQ(field.caret, 2);

  // Backspace at the caret's start removes nothing; what was typed waits a frame.
  input.Press({199});  // Home
  Frame();
  EXPECT_EQ(field.caret, 0);
  input.Press({14});
  input.Type(u"9");
  Frame();
  EXPECT_EQ(field.GetText(), u"12");
  Frame();
  EXPECT_EQ(field.GetText(), u"912");
  input.Press({211});  // Delete at the caret
  Frame();
  EXPECT_EQ(field.GetText(), u"92");

  // A full field refuses more: the newest characters are cut off the end.
  field.filter = qzFilterAll;
  input.Press({207});  // End
  input.Type(qzWideString(80, u'W'));
  Frame();
  EXPECT_LE(font->Measure(field.GetText()), 200.0f - 14.0f);
  EXPECT_EQ(field.GetText().substr(0, 2), u"92");
  EXPECT_LE(static_cast<size_t>(field.caret), field.GetText().size());
  const qzWideString full = field.GetText();
  input.Type(u"X");
  Frame();
  EXPECT_EQ(field.GetText(), full);

  // Return confirms (flag 1); a click outside releases (flag 0).
  input.Press({28});
  Frame();
  EXPECT_EQ(Messages(), (Lines{"state " + id + " 0 1"}));
  EXPECT_FALSE(field.focused);
  EXPECT_EQ(Stack().Top(), &screen->root);
  EXPECT_EQ(input.TargetCount(), 0u);
  LeftDown();
  Frame();
  LeftUp();
  ASSERT_TRUE(field.focused);
  MouseTo(600, 500);
  LeftDown();
  Frame();
  LeftUp();
  EXPECT_EQ(Messages(), (Lines{"state " + id + " 0 0"}));
  EXPECT_FALSE(field.focused);
  EXPECT_EQ(input.TargetCount(), 0u);
}

TEST_F(ToolkitTest, ALockedEditBoxKeepsItsTextAndReturnConfirms) {
  qzNewEditBox box;
  Add(box, 100, 100, 300, 24);
  box.label = u"Name";
  box.SetText(u"Ann");
  Frame();  // drawn once, so it knows where it is
  MouseTo(110, 105);
  LeftDown();
  Frame();
  LeftUp();
  ASSERT_TRUE(box.focused);
  box.SetLocked(1);
  input.Type(u"xyz");
  Frame();
  qzWideString text;
  box.GetText(text);
  EXPECT_EQ(text, u"Ann");
  input.Press({156});
  Frame();
  EXPECT_TRUE(box.entered);
  EXPECT_FALSE(box.focused);
  EXPECT_EQ(Messages(), (Lines{"state " + std::to_string(box.GetId()) + " 0 1"}));
  box.SetLocked(0);
  box.SetFocus(1);
  input.Type(u"e");
  Frame();
  box.GetText(text);
  EXPECT_EQ(text, u"Anne");
  box.SetFocus(0);
  EXPECT_EQ(input.TargetCount(), 0u);
}

}  // namespace
