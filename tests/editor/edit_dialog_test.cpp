// The dialogs' standard exchanges: numbers shown and read back, texts that
// do not parse (the dialog stays open with the standard prompt), check
// boxes, and combo boxes by text and by entry.
#include "editor/edit_dialog.h"

#include "tests/editor/editor_fixture.h"

namespace {

// Describes one small dialog of edit boxes, a check box and two combo boxes, and tests how values
// pass between its controls and a dialog object's fields. UpdateData(false) fills the controls
// from the fields, while UpdateData(true) and OnOK read them back through the same DoDataExchange.
// Some tests change controls directly without running the dialog; others queue a step in
// ScriptedUi that DoModal plays. Only the IDs 10 to 15 tie controls, exchange calls and tests
// together, so a renumbering must reach all three.
const qzEditDialogSpec kSpec = {
    1,
    u"Test",
    u"MS Shell Dlg",
    8,
    100,
    100,
    {{10, qzEditControlKind::Edit, u"Float"},
     {11, qzEditControlKind::Edit, u"Integer"},
     {12, qzEditControlKind::CheckBox, u"Check"},
     {13, qzEditControlKind::DropDownCombo, u"Mode", {u"Alpha", u"Beta", u"Gamma"}},
     {14, qzEditControlKind::DropListCombo, u"Kind", {u"Red", u"Green"}},
     {15, qzEditControlKind::Edit, u"Text"}},
};

class ValuesDialog : public qzEditDialog {
 public:
  ValuesDialog() : qzEditDialog(kSpec) {}
  float number = 0;
  int32_t integer = 0;
  int32_t check = 0;
  int32_t mode = 0;
  qzWideString kind;
  qzWideString text;

 protected:
  // The direction lies in dx, so one list of calls serves both showing and reading. Its order
  // matters: a control that fails keeps those after it from being read, which a test below relies
  // on.
  void DoDataExchange(qzDataExchange& dx) override {
    DDX_Text(dx, 10, number);
    DDX_Text(dx, 11, integer);
    DDX_Check(dx, 12, check);
    // This combo crosses as an entry's position, so Beta is 1, whereas the next crosses as the
    // entry's text.
    DDX_CBIndex(dx, 13, mode);
    DDX_CBString(dx, 14, kind);
    DDX_Text(dx, 15, text);
  }
};

TEST(EditDialog, FloatsShowSixSignificantDigitsAndIntegersInDecimal) {
  const struct {
    float value;
    const char* shown;
  } floats[] = {{0.0f, "0"},
                {2.5f, "2.5"},
                {0.1f, "0.1"},
                {-0.001f, "-0.001"},
                {1234567.0f, "1.23457e+06"},
                {20.0f, "20"},
                {1.0f / 3.0f, "0.333333"}};
  for (const auto& f : floats) {
    ValuesDialog d;
    d.number = f.value;
    d.UpdateData(false);
    EXPECT_EQ(Shown(d, 10), f.shown);
  }
  ValuesDialog d;
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, and the minus sign
  // would apply only after the literal is typed.
  d.integer = -2147483647 - 1;
  d.UpdateData(false);
  EXPECT_EQ(Shown(d, 11), "-2147483648");
}

TEST(EditDialog, OnlyWholeNumbersReadBack) {
  const struct {
    const char16_t* text;
    // number and integer are compared only where their flag is true; the zeros elsewhere are
    // fillers. The edges are 2147483648, one past the largest int32_t but still a float, and 1e39,
    // beyond a float's range of about 3.4e38.
    bool isFloat, isInteger;
    float number;
    int32_t integer;
  } cases[] = {
      {u"3", true, true, 3.0f, 3},
      {u" 7\t", true, true, 7.0f, 7},
      {u"-12", true, true, -12.0f, -12},
      {u"+5", true, true, 5.0f, 5},
      {u"2.5", true, false, 2.5f, 0},
      {u".5", true, false, 0.5f, 0},
      {u"3.", true, false, 3.0f, 0},
      {u"1e3", true, false, 1000.0f, 0},
      {u"2147483647", true, true, 2147483647.0f, 2147483647},
      {u"2147483648", true, false, 2147483648.0f, 0},
      {u"", false, false, 0, 0},
      {u"  ", false, false, 0, 0},
      {u"abc", false, false, 0, 0},
      {u"1 2", false, false, 0, 0},
      {u"4x", false, false, 0, 0},
      {u"inf", false, false, 0, 0},
      {u"nan", false, false, 0, 0},
      {u"1e39", false, false, 0, 0},
      {u"0x10", false, false, 0, 0},
      {u"\u0663", false, false, 0, 0},
  };
  for (const auto& c : cases) {
    ValuesDialog d;
    d.UpdateData(false);
    Type(d, 10, c.text);
    qzDataExchange floats(d, true);
    // No case expects -99, so an exchange that reports success without storing a number is caught.
    float number = -99;
    DDX_Text(floats, 10, number);
    EXPECT_EQ(!floats.Failed(), c.isFloat) << Utf8(c.text);
    if (c.isFloat) {
      EXPECT_EQ(number, c.number) << Utf8(c.text);
    } else {
      EXPECT_EQ(Utf8(floats.prompt), "Please enter a number.");
    }
    Type(d, 11, c.text);
    // A second exchange, since the first may already have failed and a failed one reads nothing
    // further.
    qzDataExchange integers(d, true);
    int32_t integer = -99;
    DDX_Text(integers, 11, integer);
    EXPECT_EQ(!integers.Failed(), c.isInteger) << Utf8(c.text);
    if (c.isInteger) {
      EXPECT_EQ(integer, c.integer) << Utf8(c.text);
    }
  }
}

TEST(EditDialog, AFailedExchangeStopsAtItsControlAndPromptsOnce) {
  ScriptedUi ui;
  ValuesDialog d;
  // Differs from the default 0, so a field left alone can be told from one that was reset.
  d.integer = 4;
  ui.steps.push_back([](qzEditDialog& dialog) {
    Type(dialog, 10, u"x");
    Type(dialog, 11, u"y");
    Type(dialog, 15, u"typed");
    dialog.OnOK();
  });
  EXPECT_EQ(d.DoModal(ui), kIdCancel) << "closed after the failed OK";
  EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Please enter a number.", "VantoralEditor", kBoxIconWarning}}));
  EXPECT_EQ(d.integer, 4) << "the exchange stopped before the integer";
  EXPECT_EQ(Utf8(d.text), "") << "and before the text";
}

TEST(EditDialog, ChecksAndCombosCrossBothWays) {
  ValuesDialog d;
  // Any nonzero value shows as a ticked box, so 7 becomes 1.
  d.check = 7;
  d.mode = 1;
  // Lower case on purpose: the match with Green ignores case as well as needing only the start of
  // the entry.
  d.kind = u"gr";
  d.UpdateData(false);
  EXPECT_EQ(d.Control(12)->check, 1);
  EXPECT_EQ(Shown(d, 13), "Beta");
  EXPECT_EQ(Shown(d, 14), "Green") << "shown by the first entry that starts with the text";
  // Imitates typing in the combo's edit part: with no entry selected, the index can come only from
  // comparing the text, and Gamma gives 2.
  d.Control(13)->selection = -1;
  d.Control(13)->text = u"Gamma";
  d.Control(12)->check = 0;
  ASSERT_TRUE(d.UpdateData(true));
  EXPECT_EQ(d.mode, 2) << "typed text that equals an entry";
  EXPECT_EQ(d.check, 0);
  // The round trip replaces the shortened "gr" with the full entry.
  EXPECT_EQ(Utf8(d.kind), "Green");
  d.Control(13)->text = u"Delta";
  ASSERT_TRUE(d.UpdateData(true));
  EXPECT_EQ(d.mode, -1) << "text that names no entry";
  d.mode = 17;
  d.kind = u"Blue";
  d.UpdateData(false);
  EXPECT_EQ(d.Control(13)->selection, -1) << "an index with no entry chooses none";
  EXPECT_EQ(Shown(d, 14), "") << "a drop list shows no text of its own";
}

// A mission file keeps one byte of each character, so a text beyond the 256
// it holds came back as another text (a euro sign as a negation sign) after
// "Mission saved".
// The exchange refuses it, naming the characters, and the dialog stays open.
TEST(EditDialog, TextsAMissionFileCannotHoldAreRefusedNamingTheirCharacters) {
  // The limit is U+00FF, and each refused character is named once, in order of first appearance.
  // In the last case U+0100 occurs twice, leaving ten different characters: eight are named and
  // two counted.
  const struct {
    const char16_t* text;
    const char* prompt;  // empty: taken
  } cases[] = {
      {u"caf\u00E9 \u00FF", ""},
      {u"", ""},
      {u"\u20AC5 \u041F\u0440\u0438\u0432\u0435\u0442",
       "A mission file cannot hold these characters: \u20AC (U+20AC), \u041F (U+041F), \u0440 (U+0440), "
       "\u0438 (U+0438), \u0432 (U+0432), \u0435 (U+0435), \u0442 (U+0442). Please replace them."},
      {u"\u4E2D\u6587\u4E2D",
       "A mission file cannot hold these characters: \u4E2D (U+4E2D), \u6587 (U+6587). Please replace them."},
      // Two surrogates are one character; a lone one is named by its number.
      {u"a\U0001F600b\xD800",
       "A mission file cannot hold these characters: \U0001F600 (U+1F600), (U+D800). Please replace them."},
      // An invisible one shows only as its number; past eight, a count.
      {u"\u200B\u0100\u0101\u0102\u0103\u0104\u0105\u0106\u0107\u0108\u0100",
       "A mission file cannot hold these characters: \u200B (U+200B), \u0100 (U+0100), \u0101 (U+0101), "
       "\u0102 (U+0102), \u0103 (U+0103), \u0104 (U+0104), \u0105 (U+0105), \u0106 (U+0106) and 2 more. "
       "Please replace them."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    ValuesDialog d;
    d.UpdateData(false);
    for (int32_t id : {14, 15}) {
      // Both fields are reset on each pass, so a refusal can be seen to leave the old value in
      // place.
      d.text = d.kind = u"before";
      Type(d, id, c.text);
      qzDataExchange dx(d, true);
      DDX_CBString(dx, 14, d.kind);
      DDX_Text(dx, 15, d.text);
      EXPECT_EQ(Utf8(dx.prompt), c.prompt) << id;
      EXPECT_EQ(Utf8(id == 14 ? d.kind : d.text), *c.prompt ? "before" : Utf8(c.text)) << id;
      // Emptied so that a refused text in control 14 does not stop the next pass before it reaches
      // control 15.
      Type(d, id, u"");
    }
  }
  // Run as a person would: the refused OK keeps the dialog open, and the
  // text then typed is taken.
  ScriptedUi ui;
  ValuesDialog d;
  // Both OKs happen in one step, so the check between them shows that the first did not end the
  // dialog. The single box expected afterwards shows that the second raised no prompt.
  ui.steps.push_back([](qzEditDialog& dialog) {
    Type(dialog, 15, u"\u4E2D\u6587");
    dialog.OnOK();
    EXPECT_FALSE(dialog.Ended());
    Type(dialog, 15, u"caf\u00E9");
    dialog.OnOK();
  });
  EXPECT_EQ(d.DoModal(ui), kIdOk);
  EXPECT_EQ(ui.boxes, (std::vector<Box>{{"A mission file cannot hold these characters: \u4E2D (U+4E2D), \u6587 "
                                         "(U+6587). Please replace them.",
                                         "VantoralEditor", kBoxIconWarning}}));
  EXPECT_EQ(Utf8(d.text), "caf\u00E9");
}

}  // namespace
