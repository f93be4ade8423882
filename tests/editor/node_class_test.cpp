// The node-editor classes: type names and IDs, their handler tables, the
// time trigger's label and dialog, and the mission node's settings dialog.
#include "editor/nodes/edit_mission.h"
#include "editor/nodes/edit_time_trigger.h"
#include "engine/core/format.h"
#include "tests/editor/editor_fixture.h"

namespace {

using NodeClassTest = EditorTest;

// The editor class keeps its own type name but answers with the game class's id, so code that
// compares ids treats both classes as the same type.
TEST_F(NodeClassTest, NodesAnswerWithTheirOwnNameAndTheGameClassesId) {
  qzEditTimeTrigger time;
  qzEditMission mission;
  qzWideString name;
  time.GetTypeName(name);
  EXPECT_EQ(Utf8(name), "qzEditTimeTrigger");
  EXPECT_EQ(time.GetTypeId(), HashTypeName("qzTimeTrigger"));
  mission.GetTypeName(name);
  EXPECT_EQ(Utf8(name), "qzEditMission");
  EXPECT_EQ(mission.GetTypeId(), qzStartTrigger::kType.id);
  EXPECT_EQ(qzEditTimeTrigger::EditorHandlerCount(), 2u) << "load and the node query, once for two nodes";
  // The handler table belongs to the class, not to a node. If each constructor added its two
  // handlers again, the count would be 4 here.
  qzEditTimeTrigger another;
  EXPECT_EQ(qzEditTimeTrigger::EditorHandlerCount(), 2u);
  EXPECT_TRUE(time.GetEntity()->CanHandle(qzGetNodeMessage.id));
  EXPECT_TRUE(time.GetEntity()->CanHandle(qzUpdateMessage.id)) << "the game class's own handlers stay";
  EXPECT_FALSE(time.GetEntity()->CanHandle(qzTriggerSendOrientationMessage.id)) << "not placeable";
}

TEST_F(NodeClassTest, ANewTimeTriggerShowsItsDefaultsAndLinksNormallyToItsTargets) {
  qzEditTimeTrigger node;
  EXPECT_EQ(Utf8(node.title), "Time Trigger");
  EXPECT_EQ(Utf8(node.label.GetLine(0)), "Time: 0.00");
  EXPECT_EQ(node.selectedBodyColour, qzRGB(255, 155, 0));
  EXPECT_EQ(node.bodyColour, qzRGB(255, 155, 155));
  EXPECT_TRUE(node.AcceptsLink(kLinkNormal));
  for (int32_t kind : {kLinkSubject, kLinkTarget, kLinkAlternate}) EXPECT_FALSE(node.AcceptsLink(kind));
  ASSERT_EQ(node.linkListCount[kLinkNormal], 1);
  // Compares addresses: the link list must point at the node's own targets vector, because a link
  // added to a copy would not reach the node.
  EXPECT_EQ(node.linkLists[kLinkNormal][0], &node.targets);
}

TEST_F(NodeClassTest, TheTimeDialogTakesAnyNumberAndRefusesTextUntilANumberComes) {
  qzEditTimeTrigger node;
  node.duration = 20.0f;
  std::string shown;
  // The step runs inside EditSettings, after OnInitDialog has filled the controls, so the text is
  // read before anything is typed over it. Capturing by reference is fine because the call returns
  // before the locals go away.
  ui.steps.push_back([&](qzEditDialog& d) {
    shown = Shown(d, 1011);
    Type(d, 1011, u"soon");
    d.OnOK();
    EXPECT_FALSE(d.Ended()) << "a text that is no number keeps the dialog open";
    // The blanks around the number are part of the case: the second OK must read " -1.25 " as
    // -1.25.
    Type(d, 1011, u" -1.25 ");
    d.OnOK();
  });
  EXPECT_TRUE(node.EditSettings(ui));
  // The dialog shows 20.0f as "20", without the two decimals that the label line prints.
  EXPECT_EQ(shown, "20");
  EXPECT_EQ(ui.dialogs, std::vector<std::string>{"Time Trigger"});
  // Exactly one box: the first OK prompted and the second did not.
  EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Please enter a number.", "VantoralEditor", kBoxIconWarning}}));
  EXPECT_EQ(node.duration, -1.25f) << "negative times are taken as typed";
  EXPECT_EQ(Utf8(node.label.GetLine(0)), "Time: -1.25");

  // Both steps are queued before either dialog runs; each EditSettings call below takes one from
  // the front. The second step ends nothing, so ScriptedUi::RunDialog cancels for it.
  ui.steps.push_back([](qzEditDialog& d) {
    Type(d, 1011, u"99");
    d.OnCancel();
  });
  ui.steps.push_back([](qzEditDialog& d) { Type(d, 1011, u"99"); });  // the close box
  EXPECT_FALSE(node.EditSettings(ui));
  EXPECT_FALSE(node.EditSettings(ui));
  EXPECT_EQ(node.duration, -1.25f);
  EXPECT_EQ(Utf8(node.label.GetLine(0)), "Time: -1.25");
}

// Runs the mission dialog in a game folder with three cars. The dialog lists them sorted, so the
// tests below rely on the indices Bus 0, Scooter1 1 and Van 2; another car file here would shift
// them.
class MissionDialogTest : public EditorTest {
 protected:
  void SetUp() override {
    // Must come first: the base sets up the game folder that Write puts the files in.
    EditorTest::SetUp();
    for (const char* car : {"Scooter1", "Van", "Bus"}) Write(std::string("Vehicles/") + car + ".QZC", "car");
    Write("Vehicles/Notes.txt", "not a car");
  }
  // Hides the fixture's free At(x, y) inside this class and its tests. The control is dereferenced
  // without a check, so the id must exist in the dialog.
  static qzEditControl& At(qzEditDialog& d, int32_t id) { return *d.Control(id); }
  // Turns the selected indices of a list box into car names, in the order GetSelItems gives them.
  static std::vector<std::string> Selected(qzEditDialog& d, int32_t id) {
    std::vector<std::string> out;
    for (int32_t i : At(d, id).GetSelItems()) out.push_back(Utf8(At(d, id).items[static_cast<size_t>(i)]));
    return out;
  }

  qzEditMission mission;
};

TEST_F(MissionDialogTest, ANewMissionShowsEqualClassPlayOnceAndColoursFromOne) {
  ui.steps.push_back([](qzEditDialog& d) {
    EXPECT_EQ(Utf8(At(d, kAiModeId).text), "Equal Class");
    EXPECT_EQ(At(d, kAiModeId).selection, 2);
    EXPECT_EQ(At(d, 1120).check, 1) << "play once";
    // Colours are shown one higher than they are stored, so a new mission's stored 0 appears as 1.
    for (int32_t id : kForcedColourIds) EXPECT_EQ(Shown(d, id), "1");
    std::vector<std::string> cars;
    for (const qzWideString& car : At(d, kTeamListIds[0]).items) cars.push_back(Utf8(car));
    EXPECT_EQ(cars, (std::vector<std::string>{"Bus", "Scooter1", "Van"})) << "sorted, without the extension";
    EXPECT_EQ(At(d, kAiModeId).items.size(), 5u);
  });
  // The step neither accepts nor cancels, so RunDialog cancels and EditSettings reports no change.
  EXPECT_FALSE(mission.EditSettings(ui));
  EXPECT_EQ(ui.dialogs, std::vector<std::string>{"Mission"});
}

TEST_F(MissionDialogTest, TeamsComeBackInTeamOrderWithOnlyTheCarsThatExist) {
  // Covers four cases at once: records out of team order, two records for team 2, a car with no
  // file (Gone), and team 7, which the dialog has no check box for.
  mission.teams = {{2, 20, {u"Van", u"Gone"}}, {0, 10, {u"Bus"}}, {2, 21, {u"Scooter1", u"Van"}}, {7, 70, {u"X"}}};
  ui.steps.push_back([](qzEditDialog& d) {
    EXPECT_EQ(At(d, 1033).check, 1);
    EXPECT_EQ(At(d, 1034).check, 0);
    EXPECT_EQ(At(d, 1035).check, 1);
    EXPECT_EQ(Shown(d, 1102), "21") << "the later record of a team stands for it";
    EXPECT_EQ(Selected(d, kTeamListIds[2]), (std::vector<std::string>{"Scooter1", "Van"}));
    EXPECT_EQ(Selected(d, kTeamListIds[0]), std::vector<std::string>{"Bus"});
    At(d, 1034).check = 1;
    Type(d, 1101, u"15");
    // Entries 0 and 2 of the sorted list are Bus and Van.
    At(d, kTeamListIds[1]).SetSel(0, true);
    At(d, kTeamListIds[1]).SetSel(2, true);
    d.OnOK();
  });
  ASSERT_TRUE(mission.EditSettings(ui));
  // Four records went in and four come out, but not the same ones: the two of team 2 become one,
  // team 1 is added, and team 7 is carried through untouched, even with its car X that has no
  // file.
  ASSERT_EQ(mission.teams.size(), 4u);
  const struct {
    int32_t index, name;
    std::vector<qzWideString> cars;
  } expected[] = {{0, 10, {u"Bus"}}, {1, 15, {u"Bus", u"Van"}}, {2, 21, {u"Scooter1", u"Van"}}, {7, 70, {u"X"}}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(mission.teams[i].index, expected[i].index) << i;
    EXPECT_EQ(mission.teams[i].name, expected[i].name) << i;
    EXPECT_EQ(mission.teams[i].names, expected[i].cars) << i << ": the missing car is gone";
  }

  // Puts a missing car back by hand, so that a Cancel which wrote the lists back would show up as
  // the loss of Gone.
  mission.teams[0].names.push_back(u"Gone");
  ui.steps.push_back([](qzEditDialog& d) {
    At(d, 1033).check = 0;
    d.OnCancel();
  });
  EXPECT_FALSE(mission.EditSettings(ui));
  EXPECT_EQ(mission.teams[0].names, (std::vector<qzWideString>{u"Bus", u"Gone"})) << "Cancel keeps every car";
  ui.steps.push_back([](qzEditDialog& d) {
    At(d, 1033).check = 0;
    d.OnOK();
  });
  EXPECT_TRUE(mission.EditSettings(ui));
  EXPECT_EQ(mission.teams.size(), 3u) << "an unchecked team loses its record";
  EXPECT_EQ(mission.teams[0].index, 1);
}

TEST_F(MissionDialogTest, EveryFieldCrossesTheDialogBothWays) {
  mission.pauseOnStart = 5;
  mission.internalName = u"M7";
  mission.forcedCars[1] = {u"Van", 4};
  // The largest int32 is the edge of the shown-plus-one rule: it wraps to -2147483648 on the way
  // in, and taking one off wraps it back on OK.
  mission.forcedCars[3].colour = 2147483647;
  // The mode list has five entries, 0 to 4, so 9 matches none of them.
  mission.aiMode = 9;
  mission.playOnce = 0;
  ui.steps.push_back([](qzEditDialog& d) {
    EXPECT_EQ(At(d, 1119).check, 1);
    EXPECT_EQ(Shown(d, 1116), "M7");
    EXPECT_EQ(Shown(d, 1110), "Van");
    EXPECT_EQ(Shown(d, 1112), "5") << "shown one higher";
    EXPECT_EQ(Shown(d, 1124), "-2147483648") << "the sum wraps instead of overflowing";
    EXPECT_EQ(At(d, kAiModeId).selection, -1) << "a stored mode with no entry";
    Type(d, 1097, u"555");
    Type(d, 1103, u"556");
    Type(d, 1111, u"Picture");
    At(d, 1115).check = 1;
    At(d, 1117).check = 1;
    Type(d, 1105, u"10");
    Type(d, 1106, u"20000");
    Type(d, 1107, u"3");
    Type(d, 1108, u"Bus");
    Type(d, 1109, u"0");
    // Overwrites the valid 20000 typed above, so the first OK meets one bad field among good ones
    // and must keep the dialog open.
    Type(d, 1106, u"lots");
    d.OnOK();
    EXPECT_FALSE(d.Ended());
    Type(d, 1106, u"20000");
    d.OnOK();
  });
  ASSERT_TRUE(mission.EditSettings(ui));
  EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Please enter an integer.", "VantoralEditor", kBoxIconWarning}}));
  EXPECT_EQ(mission.pauseOnStart, 1) << "stored 0 or 1";
  EXPECT_EQ(mission.allowStart, 1);
  EXPECT_EQ(mission.multiplayer, 1);
  EXPECT_EQ(mission.missionName, 555);
  EXPECT_EQ(mission.missionDescription, 556);
  EXPECT_EQ(Utf8(mission.imageName), "Picture");
  EXPECT_EQ(mission.respect, 10);
  EXPECT_EQ(mission.money, 20000);
  EXPECT_EQ(mission.contacts, 3);
  EXPECT_EQ(mission.aiMode, 9) << "no entry chosen: the stored mode stays";
  EXPECT_EQ(mission.playOnce, 0);
  EXPECT_EQ(Utf8(mission.forcedCars[0].name), "Bus");
  EXPECT_EQ(mission.forcedCars[0].colour, -1) << "typed 0, stored one lower";
  EXPECT_EQ(mission.forcedCars[1].colour, 4);
  EXPECT_EQ(mission.forcedCars[3].colour, 2147483647) << "the largest colour comes back unchanged";

  // With no entry selected, OK falls back to the typed text and looks it up among the entries.
  // "Higher Class" is entry 3, and the entry's index is what gets stored.
  ui.steps.push_back([](qzEditDialog& d) {
    At(d, kAiModeId).selection = -1;
    At(d, kAiModeId).text = u"Higher Class";
    d.OnOK();
  });
  ASSERT_TRUE(mission.EditSettings(ui));
  EXPECT_EQ(mission.aiMode, 3) << "a typed text that names an entry";
}

TEST_F(MissionDialogTest, EverySelectedCarIsKept) {
  // Names run from Car100 to Car169; with the three cars from SetUp the list holds 73.
  for (int i = 0; i < 70; ++i) Write("Vehicles/Car" + std::to_string(100 + i) + ".QZC", "car");
  ui.steps.push_back([](qzEditDialog& d) {
    // The team must be ticked too, since OK drops the record of an unchecked team whatever its
    // list has selected.
    At(d, 1033).check = 1;
    qzEditControl& list = At(d, kTeamListIds[0]);
    for (size_t i = 0; i < list.items.size(); ++i) list.SetSel(static_cast<int32_t>(i), true);
    d.OnOK();
  });
  ASSERT_TRUE(mission.EditSettings(ui));
  ASSERT_EQ(mission.teams.size(), 1u);
  EXPECT_EQ(mission.teams[0].names.size(), 73u);
}

TEST_F(MissionDialogTest, ARootRefusesEveryLinkButANormalOneToAnOrdinaryNode) {
  qzEditTimeTrigger time;
  qzEditMission other;
  EXPECT_TRUE(mission.CanLinkTo(&time, kLinkNormal));
  // The link kind is allowed here, so it is the other end, itself a root, that makes this one
  // fail.
  EXPECT_FALSE(mission.CanLinkTo(&other, kLinkNormal));
  EXPECT_FALSE(mission.CanLinkTo(&time, kLinkTarget));
  EXPECT_TRUE(mission.AcceptsLinkFrom(&time, kLinkNormal));
  EXPECT_EQ(mission.selectedBodyColour, qzRGB(255, 0, 0));
  EXPECT_EQ(mission.bodyColour, qzRGB(128, 0, 0));
  EXPECT_EQ(mission.labelColour, qzRGB(255, 255, 255));
  EXPECT_EQ(mission.titleColour, qzRGB(255, 255, 255));
  EXPECT_EQ(mission.titleBarColour, qzRGB(0, 0, 100)) << "the title bar keeps the base colours";
  EXPECT_EQ(mission.label.GetLineCount(), 0);
}

}  // namespace
