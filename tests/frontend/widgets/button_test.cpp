/*
 * Drives buttons, text fields and edit boxes with a scripted mouse, keys and text, and checks the
 * focus, sounds and messages that follow. A test puts widgets on the screen, sets the input, runs
 * Frame() so that the widgets read it, and then looks at the focus stack, the played sounds and
 * the root panel's log. Messages() empties that log, so an expected list covers just what was sent
 * since the last call. LeftUp() only ends the hold, so a Frame() has to come between it and
 * LeftDown().
 */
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
  // The first check emptied the log, so one line here means one report for the second click.
  EXPECT_EQ(Messages(), (Lines{"clicked " + id}));
  EXPECT_EQ(audio->Count("false.wav"), 1);
  MouseTo(500, 500);
  Frame();
  EXPECT_EQ(Stack().Top(), &screen->root) << "leaving gives the focus back";
  Frame();
  EXPECT_FALSE(button.text.IsPulsing()) << "from the next frame on";
}

// The three stacked captions are checked in the picture of the test screen
// (toolkit_picture_test.cpp).
TEST_F(ToolkitTest, ButtonAndTextBoxEdgeCases) {
  // A text field focused by a click, as the player would.
  auto focusedField = [&](qzNewTextField& field) {
    Add(field, 100, 100, 200, 24);
    MouseTo(150, 110);
    LeftDown();
    Frame();
    LeftUp();
    ASSERT_EQ(Stack().Top(), &field);
    ASSERT_TRUE(field.focused);
  };
  RunEdgeCases({
      {"moving over four buttons within 0.1 s plays one hover sound",
       [&] {
         qzNewButton buttons[4];
         for (int i = 0; i < 4; ++i) Add(buttons[i], 100, 100 + 40 * i, 120, 30);
         // Fresh() sets the timer to 10 s, so the first button may sound. The count of 1 holds
         // only if that sound sets the shared timer back: the next three buttons are then reached
         // at about 0.02, 0.04 and 0.06 s.
         for (int i = 0; i < 4; ++i) {
           MouseTo(150, 110 + 40 * i);
           Frame(0.02);
           HoverSoundTimer() += 0.02f;  // as the career hub's panel does
         }
         EXPECT_EQ(audio->Count("MouseOver.wav"), 1);
         HoverSoundTimer() += 0.1f;
         MouseTo(150, 110);
         Frame(0.02);
         EXPECT_EQ(audio->Count("MouseOver.wav"), 2) << "once the timer passed 0.1 s again";
       }},
      {"a disabled or hidden button neither takes the focus nor sends qzItemClicked",
       [&] {
         qzNewButton disabled, hidden;
         Add(disabled, 100, 100, 120, 30).SetEnabled(0);
         Add(hidden, 100, 200, 120, 30).SetVisible(0);
         for (int y : {110, 210}) {
           MouseTo(150, y);
           LeftDown();
           Frame();
           LeftUp();
           EXPECT_EQ(Stack().Top(), &screen->root) << y;
         }
         EXPECT_TRUE(Messages().empty());
         EXPECT_EQ(audio->Count("click.wav"), 0);
       }},
      {"typing 12ab into a field with filter 1 leaves 12",
       [&] {
         qzNewTextField field;
         field.filter = qzFilterDigits;
         focusedField(field);
         input.Type(u"12ab");
         Frame();
         EXPECT_EQ(field.GetText(), u"12");
         EXPECT_EQ(field.caret, 2);
       }},
      {"a field already as wide as its width less 14 refuses more: the newest characters are cut",
       [&] {
         qzNewTextField field;
         focusedField(field);
         // Eighty wide letters overrun the 186 pixels. How many stay depends on the font, so the
         // checks bracket the text: it fits, and with one more W it would not.
         input.Type(qzWideString(80, u'W'));
         Frame();
         const qzWideString full = field.GetText();
         EXPECT_LE(font->Measure(full), 200.0f - 14.0f);
         EXPECT_GT(font->Measure(full + u"W"), 200.0f - 14.0f);
         input.Type(u"X");
         Frame();
         EXPECT_EQ(field.GetText(), full);
         EXPECT_EQ(static_cast<size_t>(field.caret), full.size()) << "the caret stays within the text";
       }},
      {"Backspace with the caret at 0 removes nothing and that frame's typing comes a frame later",
       [&] {
         qzNewTextField field;
         focusedField(field);
         input.Type(u"12");
         Frame();
         input.Press({199});  // Home
         Frame();
         ASSERT_EQ(field.caret, 0);
         // Key and text arrive in the same frame. The text waits, so the 9 goes in at caret 0 one
         // frame later and the caret then stands at 1; Delete there takes the 1 out of 912 and
         // leaves 92.
         input.Press({14});
         input.Type(u"9");
         Frame();
         EXPECT_EQ(field.GetText(), u"12");
         Frame();
         EXPECT_EQ(field.GetText(), u"912");
         input.Press({211});  // Delete at the caret
         Frame();
         EXPECT_EQ(field.GetText(), u"92");
       }},
      {"a click outside a focused field releases it with flag 0; Return sends flag 1",
       [&] {
         qzNewTextField field;
         focusedField(field);
         const std::string id = std::to_string(field.GetId());
         input.Press({28});
         Frame();
         EXPECT_EQ(Messages(), (Lines{"state " + id + " 0 1"}));
         EXPECT_FALSE(field.focused);
         EXPECT_EQ(Stack().Top(), &screen->root);
         EXPECT_EQ(input.TargetCount(), 0u) << "typing no longer goes to it";
         // The mouse still rests on the field, so this click focuses it again. The single message
         // expected further down shows that gaining the focus reports nothing.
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
       }},
      {"a locked edit box shows the same text whatever is typed",
       [&] {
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
         // Even while locked, the box ends its editing on this key: entered is set, the focus goes
         // and flag 1 is reported.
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
         EXPECT_EQ(text, u"Anne") << "unlocked, typing appends";
         box.SetFocus(0);
         EXPECT_EQ(input.TargetCount(), 0u);
       }},
  });
}

// The mouse is on the screen while a panel's children draw inside its clip
// rectangle: in a panel away from the screen's origin, a click inside a name
// must place the caret under the mouse, and a click on an edit box's label
// must focus it.
TEST_F(ToolkitTest, InAPanelAwayFromTheOriginClicksHitWhereTheFieldsAreSeen) {
  qzNewPanel panel;
  Add(panel, 200, 150, 400, 200);
  qzNewTextField field;
  qzNewEditBox box;
  // Add() would hang them on the root panel. Here the panel is their parent, so their positions
  // count from its corner, while the root stays their owner and hears their messages.
  for (qzNewWidget* widget : {static_cast<qzNewWidget*>(&field), static_cast<qzNewWidget*>(&box)}) {
    panel.AddChild(widget);
    widget->SetOwner(&screen->root);
  }
  field.SetPosition(20, 20);
  field.SetSize(300, 24);
  field.SetText(u"abcdef");
  box.SetPosition(20, 100);
  box.SetSize(300, 24);
  box.label = u"Name";
  Frame();  // drawn once, so the box knows where it is

  // Just before the end of "abc": the caret stands after the c.
  ASSERT_GT(field.text.Measure(u"c"), 2.0f);
  // Panel, field, text offset and text width add up to the end of abc on the screen, less 1. The
  // cast drops up to one more pixel, so the point is less than 2 pixels short of that end and
  // still on the c, which is wider.
  const int x = 200 + 20 + static_cast<int>(field.text.offsetX + field.text.Measure(u"abc")) - 1;
  MouseTo(x, 150 + 30);
  LeftDown();
  Frame();
  LeftUp();
  ASSERT_TRUE(field.focused);
  EXPECT_EQ(field.caret, 3);

  // (225, 255) is 5 pixels in from the box's corner at (220, 250) on the screen.
  MouseTo(200 + 25, 150 + 105);
  LeftDown();
  Frame();
  LeftUp();
  EXPECT_TRUE(box.focused);
  box.SetFocus(0);
}

}  // namespace
