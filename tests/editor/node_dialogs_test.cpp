// The property dialogs of the node types, run through the scripted person:
// what each shows, what OK stores (with the conversions between shown and
// stored values), and that Cancel, a number that does not parse, or OK with
// nothing typed change nothing.
#include <cmath>
#include <functional>
#include <set>

#include "editor/editor_document.h"
#include "editor/editor_state.h"
#include "editor/nodes/edit_action_nodes.h"
#include "editor/nodes/edit_creation_nodes.h"
#include "editor/nodes/edit_flow_nodes.h"
#include "editor/nodes/edit_hud_nodes.h"
#include "editor/nodes/edit_item_nodes.h"
#include "editor/nodes/edit_media_nodes.h"
#include "editor/nodes/edit_mp_nodes.h"
#include "editor/nodes/edit_parameter_nodes.h"
#include "editor/nodes/edit_ped_nodes.h"
#include "editor/nodes/edit_race_nodes.h"
#include "editor/nodes/edit_rush_nodes.h"
#include "editor/nodes/edit_screen_nodes.h"
#include "editor/nodes/edit_trigger_nodes.h"
#include "editor/tool_table.h"
#include "engine/files/write_stream.h"
#include "multiplayer/net/net_host_node.h"
#include "script/serialize.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// One change a person makes in a dialog: an edit's text, a check box ("0" or
// "1"), a combo entry chosen ("#N") or typed, or a slider position ("@N").
struct Input {
  int32_t id;
  const char16_t* value;
};

void Apply(qzEditDialog& dialog, const std::vector<Input>& inputs) {
  for (const Input& in : inputs) {
    qzEditControl* control = dialog.Control(in.id);
    ASSERT_NE(control, nullptr) << in.id;
    const qzWideString value = in.value;
    if (control->kind == qzEditControlKind::CheckBox) {
      control->check = value == u"1" ? 1 : 0;
    } else if (control->kind == qzEditControlKind::Slider) {
      control->selection = std::stoi(Utf8(value.substr(1)));
    } else if (!value.empty() && value[0] == u'#') {
      control->SetCurSel(std::stoi(Utf8(value.substr(1))));
    } else {
      control->text = value;
      control->selection = -1;
    }
  }
}

std::string LinesOf(qzEditLabelNode& node) {
  std::string out;
  for (int32_t i = 0; i < node.label.GetLineCount(); ++i) out += (i ? "|" : "") + Utf8(node.label.GetLine(i));
  return out;
}

std::string Num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", v);
  return buffer;
}

class NodeDialogTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    BuildToolTable();
    g_editorPedTypes.clear();
  }
  void TearDown() override {
    g_editorPedTypes.clear();
    EditorTest::TearDown();
  }
  // The node alone as a saved mission, in memory: every field the game keeps.
  std::string Saved(qzEditLabelNode* node) {
    qzMemoryWriteStream out;
    qzSerializeSave writer;
    writer.scene = document.scene.get();
    writer.SaveStream(out, {node->EntityId()});
    return std::string(out.Bytes().begin(), out.Bytes().end());
  }
  qzEditLabelNode* Place(int32_t tool) {
    qzEditLabelNode* node = ToolFactory(tool)->CreateNew();
    node->SetRect({0, 0, 150, 40});
    document.AddNode(node);
    return node;
  }
  // Runs the node's dialog with a step, returning what EditSettings said.
  bool Edit(qzEditLabelNode* node, ScriptedUi::Step step) {
    ui.steps.push_back(std::move(step));
    return node->EditSettings(ui);
  }

  CVantoralEditorDoc document;
};

// The tools whose nodes have a property dialog, and those whose dialog holds
// a number field.
const std::vector<int32_t> kDialogTools = {6,  9,  13, 14, 15, 17, 19, 20, 21, 22, 24, 26, 27, 28, 29,
                                           30, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 43, 44, 45, 46,
                                           47, 48, 49, 50, 51, 52, 53, 54, 55, 57, 58, 59, 60, 61, 62};
const std::set<int32_t> kNumberTools = {9,  13, 15, 17, 19, 21, 22, 24, 29, 30, 31, 33,
                                        35, 43, 44, 49, 50, 55, 58, 59, 60, 61, 62};

TEST_F(NodeDialogTest, TypesWithoutADialogSayNoSettingsAndChangeNothing) {
  for (int32_t tool : {7, 10, 11, 12, 16, 18, 23, 25, 32, 42, 56}) {
    SCOPED_TRACE(Utf8(ToolEntry(tool).name));
    qzEditLabelNode* node = Place(tool);
    const std::string before = Saved(node);
    ui.boxes.clear();
    EXPECT_FALSE(node->EditSettings(ui));
    EXPECT_EQ(ui.boxes, (std::vector<Box>{{"No settings available for this object.", "Settings", 0x40}}));
    EXPECT_EQ(Saved(node), before);
  }
}

// A rush start has no dialog and says nothing about it: a double-click shows
// neither a dialog nor the "no settings" box. A new rush player's boxes come
// ticked.
TEST_F(NodeDialogTest, ARushStartShowsNothingAndANewRushPlayerAllowsBoth) {
  qzEditLabelNode* start = Place(63);
  const std::string before = Saved(start);
  ui.boxes.clear();
  ui.dialogs.clear();
  EXPECT_FALSE(start->EditSettings(ui));
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(Saved(start), before);

  Edit(Place(61), [](qzEditDialog& d) {
    EXPECT_EQ(d.Control(1033)->check, 1);
    EXPECT_EQ(d.Control(1034)->check, 1);
    d.OnCancel();
  });
}

// The end game's dialog shows the last name of each car list. OK acts on that
// name alone: an unchanged field keeps every name, a changed one replaces the
// last, an empty one removes it. This changes the rule that after OK a list
// holds at most the one name shown: emptying both lists first lost every
// earlier name of a mission at its first OK, even an OK with nothing typed.
TEST_F(NodeDialogTest, TheEndGameDialogChangesOnlyTheLastCarOfEachList) {
  struct Row {
    const char16_t* earn;
    const char16_t* lose;
    std::vector<std::string> earned, lost;
  };
  const Row rows[] = {
      {nullptr, nullptr, {"Bus", "Scooter1"}, {"Van", "Cab"}},
      {u"Truck", u"", {"Bus", "Truck"}, {"Van"}},
      {u"", u"Jeep", {"Bus"}, {"Van", "Jeep"}},
  };
  for (const Row& row : rows) {
    auto* node = dynamic_cast<qzEditRushEndGame*>(Place(62));
    node->earnCars = {u"Bus", u"Scooter1"};
    node->loseCars = {u"Van", u"Cab"};
    EXPECT_TRUE(Edit(node, [&](qzEditDialog& d) {
      EXPECT_EQ(Shown(d, 1121), "Scooter1");
      EXPECT_EQ(Shown(d, 1122), "Cab");
      if (row.earn) Type(d, 1121, row.earn);
      if (row.lose) Type(d, 1122, row.lose);
      d.OnOK();
    }));
    std::vector<std::string> earned, lost;
    for (const qzWideString& name : node->earnCars) earned.push_back(Utf8(name));
    for (const qzWideString& name : node->loseCars) lost.push_back(Utf8(name));
    EXPECT_EQ(earned, row.earned);
    EXPECT_EQ(lost, row.lost);
    document.RemoveNode(node);
  }
}

// Cancel after typing, and OK on a number that does not parse (the dialog
// stays open with the prompt, then is closed), leave every saved field as it
// was; OK with nothing typed stores back what was shown. The camera is left
// out of the last: its fields of view cross degrees and come back rounded.
TEST_F(NodeDialogTest, CancelAnUnparsableNumberAndOkUntouchedChangeNoField) {
  for (int32_t tool : kDialogTools) {
    SCOPED_TRACE(Utf8(ToolEntry(tool).name));
    qzEditLabelNode* node = Place(tool);
    const std::string before = Saved(node);
    const std::string lines = LinesOf(*node);
    auto everything = [](qzEditDialog& dialog) {
      for (qzEditControl& c : dialog.controls) {
        if (c.kind == qzEditControlKind::Edit || c.kind == qzEditControlKind::MultiLineEdit) c.text = u"9x";
        if (c.kind == qzEditControlKind::CheckBox) c.check = !c.check;
        if (c.kind == qzEditControlKind::DropDownCombo) c.SetCurSel(0);
        if (c.kind == qzEditControlKind::Slider) c.selection = 3;
      }
    };
    EXPECT_FALSE(Edit(node, [&](qzEditDialog& d) {
      everything(d);
      d.OnCancel();
    }));
    EXPECT_EQ(Saved(node), before);
    EXPECT_EQ(LinesOf(*node), lines);

    ui.boxes.clear();
    bool stayedOpen = false;
    const bool numbers = [&] {
      bool any = false;
      Edit(node, [&](qzEditDialog& d) {
        for (qzEditControl& c : d.controls)
          if (c.kind == qzEditControlKind::Edit) {
            c.text = u"abc";
            any = true;
          }
        d.OnOK();
        stayedOpen = !d.Ended();
      });
      return any;
    }();
    (void)numbers;
    if (stayedOpen) {
      EXPECT_EQ(ui.boxes.size(), 1u) << "the standard prompt";
      EXPECT_EQ(Saved(node), before);
    }
    EXPECT_EQ(stayedOpen, kNumberTools.count(tool) == 1) << "only dialogs holding a number refuse the text";

    if (tool == 21) continue;
    node = Place(tool);
    const std::string fresh = Saved(node);
    EXPECT_TRUE(Edit(node, [](qzEditDialog& d) { d.OnOK(); }));
    EXPECT_EQ(Saved(node), fresh);
    document.RemoveNode(node);
  }
}

// A mission file keeps one byte of each character: a text beyond them came
// back from the file as another (Cyrillic letters as Latin ones and signs)
// after "Mission saved".
// Whatever control of whatever dialog it is typed into, OK either refuses it
// with a prompt (naming the characters where the control holds a text) and
// stays open, or stores nothing of it.
TEST_F(NodeDialogTest, NoDialogStoresATextAMissionFileCannotHold) {
  const std::string named =
      "A mission file cannot hold these characters: \u4E2D (U+4E2D), \u6587 (U+6587). Please replace them.";
  int32_t refusedTexts = 0;
  for (int32_t tool : kDialogTools) {
    SCOPED_TRACE(Utf8(ToolEntry(tool).name));
    std::vector<int32_t> typed;
    Edit(Place(tool), [&](qzEditDialog& d) {
      for (const qzEditControl& c : d.controls)
        if (c.kind == qzEditControlKind::Edit || c.kind == qzEditControlKind::MultiLineEdit ||
            c.kind == qzEditControlKind::MultiLineEditWantReturn || c.kind == qzEditControlKind::DropDownCombo)
          typed.push_back(c.id);
    });
    for (int32_t id : typed) {
      SCOPED_TRACE(id);
      qzEditLabelNode* node = Place(tool);
      Edit(node, [](qzEditDialog& d) { d.OnOK(); });
      const std::string before = Saved(node);
      ui.boxes.clear();
      bool ended = true;
      Edit(node, [&](qzEditDialog& d) {
        d.Control(id)->text = u"\u4E2D\u6587";
        d.Control(id)->selection = -1;
        d.OnOK();
        ended = d.Ended();
      });
      EXPECT_EQ(Saved(node), before);
      if (ended) continue;
      ASSERT_EQ(ui.boxes.size(), 1u);
      const std::string& prompt = ui.boxes[0].text;
      if (prompt == named) ++refusedTexts;
      else EXPECT_TRUE(prompt == "Please enter a number." || prompt == "Please enter an integer.") << prompt;
      document.RemoveNode(node);
    }
  }
  EXPECT_GE(refusedTexts, 10) << "the texts of the text note, the mission, the names, ...";
}

// What the file holds comes back as typed: "caf\u00E9" in a text note.
TEST_F(NodeDialogTest, ATextNoteKeepsLatinOneTextThroughTheFile) {
  auto* note = dynamic_cast<qzEditTextNote*>(Place(6));
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(Edit(note, [](qzEditDialog& d) {
    Type(d, 1000, u"\u20AC5 \u041F\u0440\u0438\u0432\u0435\u0442");
    d.OnOK();
    EXPECT_FALSE(d.Ended()) << "refused, and open";
    Type(d, 1000, u"caf\u00E9");
    d.OnOK();
  }));
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(Utf8(note->text), "caf\u00E9");
  ASSERT_TRUE(document.SaveSelection(u"Note.qzScript", {note->EntityId()}));
  CVantoralEditorDoc reopened;
  reopened.OnOpenDocument(u"Note.qzScript");
  auto* back = dynamic_cast<qzEditTextNote*>(reopened.root);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Utf8(back->text), "caf\u00E9");
  EXPECT_EQ(Utf8(back->label.GetLine(0)), "caf\u00E9");
}

// The MP create-car dialog edits only the speed along the car: OK on a node
// loaded with a sideways and upward start velocity keeps only the third part.
TEST_F(NodeDialogTest, OkInTheMPCreateCarDialogKeepsOnlyTheVelocitysThirdPart) {
  auto* node = dynamic_cast<qzEditMPCreateCar*>(Place(55));
  ASSERT_NE(node, nullptr);
  node->velocity = qzVector3(4.0f, 5.0f, 6.0f);
  EXPECT_TRUE(Edit(node, [](qzEditDialog& d) {
    EXPECT_EQ(Shown(d, 1097), "6");
    d.OnOK();
  }));
  EXPECT_EQ(node->velocity.x, 0.0f);
  EXPECT_EQ(node->velocity.y, 0.0f);
  EXPECT_EQ(node->velocity.z, 6.0f);
}

// Per type: what the dialog shows for a new node, what is typed, and what the
// node then holds and shows.
TEST_F(NodeDialogTest, EachDialogShowsItsFieldsAndOkStoresWhatWasTyped) {
  struct Row {
    int32_t tool;
    const char* caption;
    std::vector<std::pair<int32_t, const char*>> shown;
    std::vector<Input> typed;
    const char* lines;
    std::function<std::string(qzEditLabelNode*)> fields;
    const char* expected;
  };
  const Row rows[] = {
      {9,
       "Count Trigger",
       {{1081, "<"}, {1012, "0"}, {1013, "0"}},
       {{1081, u"%"}, {1012, u"-2"}, {1013, u"5"}},
       "Operation: %|Initial Count: -2|Max Count: 5",
       [](qzEditLabelNode* n) {
         auto* c = dynamic_cast<qzEditCountTrigger*>(n);
         return std::to_string(c->op);
       },
       "6"},
      {9,
       "Count Trigger",
       {},
       {{1081, u"=<"}},
       "Operation: ==|Initial Count: 0|Max Count: 0",
       [](qzEditLabelNode* n) { return std::to_string(dynamic_cast<qzEditCountTrigger*>(n)->op); },
       "0"},
      {13,
       "Volume Trigger",
       {{1104, "0"}, {1107, "10"}},
       {{1104, u"1.5"}, {1105, u"-2"}, {1106, u"3"}, {1107, u"4"}, {1033, u"0"}},
       "Radius: 4.00|Auto destroy : False",
       [](qzEditLabelNode* n) {
         auto* v = dynamic_cast<qzEditVolumeTrigger*>(n);
         return Num(v->position.x) + "," + Num(v->position.y) + "," + Num(v->position.z) + " " +
                std::to_string(v->autoDestroy);
       },
       "1.5,-2,3 0"},
      {15,
       "Dialog",
       {{1006, "1"}},
       {{1006, u"-3"}},
       "Count = -3",
       [](qzEditLabelNode* n) { return std::to_string(dynamic_cast<qzEditRandomTrigger*>(n)->pickCount); },
       "-3"},
      {17,
       "Create Car",
       {{1097, "0"}, {1100, "1000"}, {1137, "1"}, {1139, "1"}},
       {{1099, u"Hand Typed"}, {1097, u"12"}, {1137, u"1"}, {1036, u"1"}, {1103, u"Bob"}},
       "Type: Hand Typed",
       [](qzEditLabelNode* n) {
         auto* c = dynamic_cast<qzEditCreateCarTrigger*>(n);
         return Num(c->velocity.x) + "," + Num(c->velocity.y) + "," + Num(c->velocity.z) + " " +
                std::to_string(c->colour) + " " + std::to_string(c->horn) + " " + Utf8(c->driverBody);
       },
       "0,0,12 0 1 Bob"},
      {19,
       "Create AI Driver",
       {{1102, "1e+06"}, {1103, "1"}, {1100, "0"}},
       {{1100, u"3"},
        {1101, u"Path7"},
        {1035, u"1"},
        {1037, u"1"},
        {1040, u"0"},
        {1042, u"1"},
        {1105, u"Ann"},
        {1104, u"0.25"}},
       "Random spawn: False|Random respawn: True|Follow path: True",
       [](qzEditLabelNode* n) {
         auto* a = dynamic_cast<qzEditCreateAIDriverTrigger*>(n);
         return std::to_string(a->weaponLevel) + " " + Utf8(a->firstPathNode) + " " + std::to_string(a->allowWeapons) +
                std::to_string(a->allowBoost) + std::to_string(a->crushTraffic) + " " + Utf8(a->driverModel) + " " +
                Num(a->priority);
       },
       "3 Path7 011 Ann 0.25"},
      {21,
       "Create Camera",
       {{1101, "13"}, {1106, "75.0002"}, {1108, "75.0002"}, {1102, "5"}},
       {{1101, u"4"}, {1106, u"90"}, {1108, u"45"}, {1107, u"2"}, {1038, u"1"}, {1039, u"1"}},
       "Mode: 4||",
       [](qzEditLabelNode* n) {
         auto* c = dynamic_cast<qzEditCreateCameraTrigger*>(n);
         return Num(c->startFov) + " " + Num(c->endFov) + " " + Num(c->rotationTime) + " " +
                std::to_string(c->smoothEnd[1]) + std::to_string(c->smoothStart[2]) + std::to_string(c->smoothStart[0]);
       },
       "1.57079649 0.785398245 2 110"},
      {22,
       "Create Sound",
       {{1102, "100"}, {1103, "1000"}},
       {{1101, u"Audio1"}, {1042, u"1"}, {1104, u"7"}, {1102, u"5"}, {1044, u"1"}},
       "Audio1|Spatial = True|Looped = False",
       [](qzEditLabelNode* n) {
         auto* s = dynamic_cast<qzEditCreateSound*>(n);
         return Num(s->position.x) + " " + Num(s->nearDistance) + " " + std::to_string(s->specialVolume);
       },
       "7 5 1"},
      {24,
       "Create Text Message",
       {{1101, "0"}},
       {{1100, u"Star"}, {1101, u"-9"}, {1033, u"0"}},
       "Icon: Star|Key: -9|Absolute: False",
       nullptr,
       ""},
      {26, "Enter/Leave Event", {}, {{1101, u"1"}}, "Refer target = True", nullptr, ""},
      {27, "Enter/Leave Event", {}, {{1101, u"1"}}, "Refer target = True", nullptr, ""},
      {34, "Enter/Leave Event", {}, {{1101, u"1"}}, "Refer target = True", nullptr, ""},
      {28,
       "Entity Killed Event",
       {},
       {{1110, u"1"}, {1101, u"1"}},
       "Refer killer = True",
       [](qzEditLabelNode* n) { return std::to_string(dynamic_cast<qzEditEntityKilledEvent*>(n)->checkForAll); },
       "1"},
      {29,
       "Create Pedestrian",
       {{1100, "25"}, {1102, "25"}, {1105, "0.35"}, {1101, "Idle"}},
       {{1033, u"Nobody Listed"}, {1101, u"#9"}, {1104, u"Wave"}},
       "Type: Nobody Listed|Mode: Pray",
       [](qzEditLabelNode* n) { return Utf8(dynamic_cast<qzEditCreatePed*>(n)->animationName); },
       "Wave"},
      {29, "Create Pedestrian", {}, {{1101, u"Dancing"}}, "Type: |Mode: Idle", nullptr, ""},
      {30,
       "Modify Ped",
       {{1101, "Idle"}},
       {{1033, u"1"}, {1101, u"#10"}, {1035, u"0"}, {1100, u"99"}},
       "Mode: AI Terrorist 1",
       [](qzEditLabelNode* n) {
         auto* m = dynamic_cast<qzEditModifyPed*>(n);
         return std::to_string(m->setMode) + std::to_string(m->setHealth) + " " + Num(m->health);
       },
       "10 99"},
      {31,
       "Screen Image",
       {{1103, "255"}, {1106, "255"}, {1101, "10000"}, {1112, "qzSprite_Alpha.QZS"}},
       {{1103, u"128"}, {1104, u"0"}, {1111, u"Title"}, {1101, u"4"}, {1033, u"0"}},
       "Image: Title|Wait: 4.00",
       [](qzEditLabelNode* n) {
         auto* s = dynamic_cast<qzEditScreenImage*>(n);
         return Num(s->colour.r) + " " + Num(s->colour.g) + " " + Num(s->colour.a) + " " +
                std::to_string(s->linkEffectsVolume);
       },
       "0.501960814 0 1 0"},
      {33,
       "HUD Link",
       {{1033, "Map"}, {1101, "Increment"}, {1103, "255"}},
       {{1033, u"#4"}, {1101, u"Sideways"}, {1103, u"128"}, {1111, u"Pin"}},
       "Pin|Arrow|Increment",
       [](qzEditLabelNode* n) {
         auto* h = dynamic_cast<qzEditHUDLink*>(n);
         return Num(h->colour.r) + " " + Num(h->colour.g) + " " + std::to_string(h->textMode);
       },
       "0.501960814 1 0"},
      {35,
       "Time Scalar",
       {{1103, "1"}, {1101, "10"}},
       {{1103, u"0.25"}, {1101, u"3"}, {1100, u"1"}},
       "Scalar = 0.25|Wait = 3.00",
       [](qzEditLabelNode* n) { return Num(dynamic_cast<qzEditTimeScalar*>(n)->fadeIn); },
       "1"},
      {37, "Script Clean", {}, {{1042, u"0"}}, "CleanWorld = False", nullptr, ""},
      {38, "Script Link", {}, {{1100, u"Chapter2"}}, "Chapter2", nullptr, ""},
      {39, "Give Item", {{1083, "Nothing"}}, {{1083, u"#10"}}, "Rocket", nullptr, ""},
      {40,
       "Control Item",
       {{1083, "Weapon"}, {1084, "Start"}},
       {{1083, u"#3"}, {1084, u"Neither"}},
       "Horn|Start",
       nullptr,
       ""},
      {41,
       "Show Model",
       {{1100, "Models\\Arrow.QZM"}},
       {{1100, u"Models\\Box.QZM"}, {1033, u"1"}},
       "Models\\Box.QZM|Collision = True",
       nullptr,
       ""},
      {43,
       "Hurt Entity",
       {{1100, "0"}, {1033, "Hit"}},
       {{1100, u"7.5"}, {1033, u"#0"}},
       "Damage = 7.50",
       [](qzEditLabelNode* n) { return std::to_string(dynamic_cast<qzEditHurtEntity*>(n)->damageType); },
       "0"},
      {44,
       "Create Character",
       {{1100, "150"}, {1111, "None"}},
       {{1097, u"Rex"}, {1111, u"#2"}, {1112, u"1"}},
       "Rex",
       [](qzEditLabelNode* n) {
         auto* c = dynamic_cast<qzEditCreateCharacter*>(n);
         return std::to_string(c->weaponType) + " " + std::to_string(c->spawn);
       },
       "2 1"},
      {45, "Dialog", {}, {}, "", nullptr, ""},
      {46, "Dialog", {}, {}, "", nullptr, ""},
      {47, "Dialog", {}, {{1034, u"1"}}, "Silent : False|Success : True", nullptr, ""},
      {20, "Dialog", {}, {{1033, u"1"}}, "Keep Car : True", nullptr, ""},
      {48, "Compare Trigger", {{1081, "=="}}, {{1081, u"!="}}, "Operation: !=||", nullptr, ""},
      {48, "Compare Trigger", {}, {{1081, u"<"}}, "Operation: ==||", nullptr, ""},
      {49,
       "Spawn Traffic",
       {{1100, "1500"}, {1101, "1000"}, {1102, "2000"}, {1103, "64"}, {1033, "0"}},
       {{1103, u"10"}, {1034, u"0"}},
       "Count = 10",
       [](qzEditLabelNode* n) { return std::to_string(dynamic_cast<qzEditSpawnTraffic*>(n)->settings.fullStart); },
       "0"},
      {50,
       "Spawn Traffic",
       {{1100, "3000"}, {1101, "1000"}, {1102, "3500"}, {1103, "64"}, {1033, "0"}},
       {{1103, u"12"}, {1102, u"99"}},
       "Count = 12",
       [](qzEditLabelNode* n) { return Num(dynamic_cast<qzEditSpawnPedestrians*>(n)->settings.remove); },
       "99"},
      {51, "Load Sky", {}, {{1097, u"Dusk"}}, "Dusk", nullptr, ""},
      {52,
       "Play Music",
       {},
       {{1097, u"Chase"}, {1113, u"@20"}, {1033, u"1"}},
       "Chase",
       [](qzEditLabelNode* n) {
         auto* m = dynamic_cast<qzEditPlayMusic*>(n);
         return std::to_string(MusicSliderPosition(m->volume)) + " " + std::to_string(m->immediateStop);
       },
       "20 1"},
      {53, "Dialog", {{1097, "Chopper"}}, {{1097, u"tank"}}, "tank", nullptr, ""},
      {54, "Script Parameter", {}, {{1097, u"Rounds"}}, "Rounds", nullptr, ""},
      {6, "Text note:", {{1000, "Text"}}, {{1000, u"Two\r\nlines"}}, "Two\r\nlines", nullptr, ""},
      {57, "Dialog", {}, {}, "|", nullptr, ""},
      // Only the speed along the car is edited: OK clears the other two.
      {55,
       "MP Create Car",
       {{1097, "0"}, {1100, "1000"}, {1102, "1000"}, {1103, ""}, {1104, "0.5"}},
       {{1097, u"-12.5"}, {1100, u"300"}, {1036, u"1"}, {1103, u"Olvek"}, {1104, u"0.25"}, {1039, u"1"}},
       "RandomLocations = True",
       [](qzEditLabelNode* n) {
         auto* c = dynamic_cast<qzEditMPCreateCar*>(n);
         return Num(c->velocity.z) + " " + Num(c->health) + "/" + Num(c->maxHealth) + " " + std::to_string(c->horn) +
                std::to_string(c->lights) + " " + Utf8(c->driverModel) + " " + Num(c->priority);
       },
       "-12.5 300/1000 10 Olvek 0.25"},
      {58,
       "MP Action",
       {{1101, "1"}},
       {{1033, u"#6"}, {1101, u"-3"}},
       "End game",
       [](qzEditLabelNode* n) {
         auto* a = dynamic_cast<qzEditMPAction*>(n);
         return std::to_string(a->kind) + " " + std::to_string(a->value);
       },
       "6 -3"},
      // A typed action that names no entry keeps the stored one.
      {58,
       "MP Action",
       {},
       {{1033, u"Add points"}},
       "Add score",
       [](qzEditLabelNode* n) { return std::to_string(dynamic_cast<qzEditMPAction*>(n)->kind); },
       "0"},
      {36, "Enter/Leave Event", {}, {{1101, u"1"}}, "", nullptr, ""},
      {59,
       "Checkpoint",
       {{1101, "Checkpoint.QZM"}, {1103, "Checkpoint.WAV"}, {1102, "Checkpoint.QZT"}, {1120, "20"}},
       {{1101, u"Gate.QZM"}, {1102, u""}, {1033, u"1"}, {1120, u"-7.25"}, {1034, u"1"}},
       "Time = -7.25|Hidden = True",
       [](qzEditLabelNode* n) {
         auto* c = dynamic_cast<qzEditCheckpoint*>(n);
         return Utf8(c->modelName) + " " + Utf8(c->soundName) + " '" + Utf8(c->hudName) + "' " +
                std::to_string(c->alwaysVisible) + std::to_string(c->silent);
       },
       "Gate.QZM Checkpoint.WAV '' 10"},
      // Lap counts below one are kept as typed; the label never shows a field.
      {60,
       "Finish",
       {{1119, "1"}, {1120, "Models\\Bonus.QZM"}, {1121, "0"}},
       {{1119, u"-2"}, {1120, u"Models\\Cup.QZM"}, {1121, u"60051"}},
       "|",
       [](qzEditLabelNode* n) {
         auto* f = dynamic_cast<qzEditFinish*>(n);
         return std::to_string(f->lapCount) + " " + Utf8(f->bonusModelName) + " " + std::to_string(f->bonusTextKey);
       },
       "-2 Models\\Cup.QZM 60051"},
      {61,
       "Create Rush Player",
       {{1097, "Player 1"}, {1098, "0"}},
       {{1097, u"Player 2"}, {1033, u"0"}, {1098, u"60100"}},
       "|",
       [](qzEditLabelNode* n) {
         auto* p = dynamic_cast<qzEditRushCreatePlayer*>(n);
         return Utf8(p->name) + " " + std::to_string(p->allowAI) + std::to_string(p->allowCarSelect) + " " +
                std::to_string(p->aiNameKey);
       },
       "Player 2 01 60100"},
      // A new end game shows nothing to earn or lose; OK without typing keeps
      // both lists empty.
      {62,
       "Rush end game",
       {{1100, "0"}, {1101, "0"}, {1102, "0"}, {1121, ""}, {1122, ""}},
       {{1100, u"300"}, {1101, u"-50"}},
       "|",
       [](qzEditLabelNode* n) {
         auto* e = dynamic_cast<qzEditRushEndGame*>(n);
         return std::to_string(e->respect) + " " + std::to_string(e->money) + " " + std::to_string(e->contacts) + " " +
                std::to_string(e->earnCars.size()) + std::to_string(e->loseCars.size());
       },
       "300 -50 0 00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Utf8(ToolEntry(row.tool).name) + " typing " + std::to_string(row.typed.size()));
    qzEditLabelNode* node = Place(row.tool);
    ui.dialogs.clear();
    EXPECT_TRUE(Edit(node, [&](qzEditDialog& d) {
      for (const auto& [id, text] : row.shown) EXPECT_EQ(Shown(d, id), text) << id;
      Apply(d, row.typed);
      d.OnOK();
      EXPECT_TRUE(d.Ended());
    }));
    EXPECT_EQ(ui.dialogs, std::vector<std::string>{row.caption});
    EXPECT_EQ(LinesOf(*node), row.lines);
    if (row.fields) EXPECT_EQ(row.fields(node), row.expected);
  }
}

// Values that pass through a conversion, from the numbers a float table
// gives: colours x 255 and back, fields of view in degrees, and every music
// slider position.
TEST_F(NodeDialogTest, ConvertedValuesComeBackAsTheyWereShown) {
  qzEditLabelNode* image = Place(31);
  Edit(image, [](qzEditDialog& d) {
    Type(d, 1103, u"128");
    d.OnOK();
  });
  Edit(image, [](qzEditDialog& d) {
    EXPECT_EQ(Shown(d, 1103), "128") << "0.5019608 shows as it was typed";
    d.OnCancel();
  });

  auto* camera = dynamic_cast<qzEditCreateCameraTrigger*>(Place(21));
  EXPECT_EQ(Num(FovDegrees(1.309f)), "75.0001755");
  EXPECT_EQ(Num(FovRadians(75.0002f)), "1.30900049");
  EXPECT_EQ(Num(FovRadians(180.0f)), "3.14159298");
  Edit(camera, [](qzEditDialog& d) {
    Type(d, 1106, u"75.0002");
    d.OnOK();
  });
  EXPECT_NEAR(camera->startFov, 1.309f, 1e-5f);

  // A position the dialog stored reopens unchanged; 0.375 shows 37.
  for (int32_t position = 0; position <= 100; ++position)
    EXPECT_EQ(MusicSliderPosition(MusicSliderVolume(position)), position);
  EXPECT_EQ(MusicSliderPosition(0.375f), 37);
  EXPECT_EQ(MusicSliderPosition(1.0f), 100);
  auto* music = dynamic_cast<qzEditPlayMusic*>(Place(52));
  music->volume = 0.375f;
  Edit(music, [](qzEditDialog& d) {
    EXPECT_EQ(d.Control(1113)->selection, 37);
    d.OnCancel();
  });
  // The immediate stop lives with the node only: the file does not keep it.
  Edit(music, [](qzEditDialog& d) {
    d.Control(1033)->check = 1;
    d.OnOK();
  });
  EXPECT_EQ(music->immediateStop, 1);
  ASSERT_TRUE(document.SaveSelection(u"Node.qzScript", {music->EntityId()}));
  CVantoralEditorDoc reopened;
  reopened.OnOpenDocument(u"Node.qzScript");
  ASSERT_EQ(reopened.nodes.size(), 1u);
  auto* loaded = dynamic_cast<qzEditPlayMusic*>(reopened.nodes[0]);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->immediateStop, 0);
  EXPECT_EQ(MusicSliderPosition(loaded->volume), 37);
}

// A volume read from a file went to the slider as volume x 100 cast to an
// integer: 1e10 or NaN was undefined. Reading holds it to 0 to 1 (NaN to
// the default) with a warning, and the slider shows it within its range.
TEST_F(NodeDialogTest, AMusicVolumeFromAFileIsHeldToTheSlidersRange) {
  WriteMissionFile("Music.qzScript",
                   "roots a b c d\n"
                   "node a qzPlayMusic\n volume 1e10\n"
                   "node b qzPlayMusic\n volume raw 00 00 c0 7f\n"
                   "node c qzPlayMusic\n volume -3\n"
                   "node d qzPlayMusic\n volume 0.5\n");
  LogCapture log;
  CVantoralEditorDoc opened;
  opened.OnOpenDocument(u"Music.qzScript");
  ASSERT_EQ(opened.nodes.size(), 4u);
  EXPECT_EQ(log.Count("Music.qzScript: a qzPlayMusic record holds the volume"), 3) << log.All();
  const float volumes[] = {1.0f, 1.0f, 0.0f, 0.5f};
  const int32_t positions[] = {100, 100, 0, 50};
  for (size_t i = 0; i < 4; ++i) {
    auto* music = dynamic_cast<qzEditPlayMusic*>(opened.nodes[i]);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->volume, volumes[i]) << i;
    int32_t shown = -1;
    Edit(music, [&](qzEditDialog& d) {
      shown = d.Control(1113)->selection;
      d.OnCancel();
    });
    EXPECT_EQ(shown, positions[i]) << i;
  }
  // The slider's own conversion, for a volume set by other means.
  EXPECT_EQ(MusicSliderPosition(1e10f), 100);
  EXPECT_EQ(MusicSliderPosition(std::nanf("")), 0);
  EXPECT_EQ(MusicSliderPosition(-1e10f), 0);
}

// The car and walker lists come from the game folder, sorted; a name that is
// not among them is kept as typed.
TEST_F(NodeDialogTest, CarAndWalkerListsComeFromTheGameFolder) {
  for (const char* car : {"Vehicles/van.QZC", "Vehicles/Bus.QZC", "Vehicles/Scooter1.QZC"}) Write(car, "x");
  auto* car = dynamic_cast<qzEditCreateCarTrigger*>(Place(17));
  car->typeName = u"Scooter1";
  Edit(car, [](qzEditDialog& d) {
    const qzEditControl* combo = d.Control(1099);
    std::vector<std::string> items;
    for (const qzWideString& item : combo->items) items.push_back(Utf8(item));
    EXPECT_EQ(items, (std::vector<std::string>{"Bus", "Scooter1", "van"}));
    EXPECT_EQ(combo->selection, 1);
    d.OnOK();
  });
  EXPECT_EQ(Utf8(car->typeName), "Scooter1");
  // Only the forward speed is shown; OK sets the other two to 0.
  car->velocity = qzVector3(1.0f, 2.0f, 3.0f);
  Edit(car, [](qzEditDialog& d) {
    EXPECT_EQ(Shown(d, 1097), "3");
    d.OnOK();
  });
  EXPECT_EQ(Num(car->velocity.x) + "," + Num(car->velocity.y) + "," + Num(car->velocity.z), "0,0,3");

  g_editorPedTypes = {u"Zed", u"Granny", u"Cop"};
  auto* ped = dynamic_cast<qzEditCreatePed*>(Place(29));
  ped->typeName = u"Ghost";
  ped->mode = 14;
  Edit(ped, [](qzEditDialog& d) {
    std::vector<std::string> items;
    for (const qzWideString& item : d.Control(1033)->items) items.push_back(Utf8(item));
    EXPECT_EQ(items, (std::vector<std::string>{"Cop", "Granny", "Zed"}));
    EXPECT_EQ(Shown(d, 1033), "Ghost");
    EXPECT_EQ(d.Control(1101)->items.size(), 11u);
    EXPECT_EQ(d.Control(1101)->selection, -1) << "a mode past the list chooses no entry";
    d.OnOK();
  });
  EXPECT_EQ(Utf8(ped->typeName), "Ghost");
  EXPECT_EQ(ped->mode, 14) << "kept as loaded";
  EXPECT_EQ(LinesOf(*ped), "Type: Ghost|Mode: 14");
}

// The key trigger's dialog is shown only: OK keeps the loaded mode and keys.
TEST_F(NodeDialogTest, TheKeyDialogKeepsTheKeysAndTheVolumeCarriesItsType) {
  auto* key = dynamic_cast<qzEditKeyTrigger*>(Place(14));
  key->mode = 2;
  key->keys = {1, 2};
  EXPECT_TRUE(Edit(key, [](qzEditDialog& d) {
    d.Control(1085)->check = 1;
    Type(d, 1084, u"44");
    d.OnOK();
  }));
  EXPECT_EQ(ui.dialogs.back(), "Dialog");
  EXPECT_EQ(key->mode, 2);
  EXPECT_EQ(key->keys, (std::vector<int32_t>{1, 2}));

  auto* volume = dynamic_cast<qzEditVolumeTrigger*>(Place(13));
  volume->volumeType = 5;
  EXPECT_TRUE(Edit(volume, [](qzEditDialog& d) { d.OnOK(); }));
  EXPECT_EQ(volume->volumeType, 5);
}

}  // namespace
