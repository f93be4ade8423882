// Every node type of the palette: what a new node shows, what a loaded one
// shows, where its links land and which it refuses, where a placement goes,
// and missions holding every type or the sample content opening and saving
// unchanged.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "editor/edit_selection.h"
#include "editor/editor_document.h"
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
#include "engine/core/scene.h"
#include "multiplayer/net/net_host_node.h"
#include "script/script_loading.h"
#include "script/serialize.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// The text BodyColours builds: the colour of a selected node's body, a space, then the colour of
// the body at rest, each as red,green,blue.
const char* const kOrange = "255,155,0 255,155,155";
const char* const kBlue = "0,155,255 155,155,255";

// Puts the bar between lines, not after them, so "||" is three empty lines and "Mode: 13||" is a
// filled line with two empty ones after it. A label with no lines and a label with one empty line
// both give "".
std::string LabelLines(qzEditLabelNode& node) {
  std::string out;
  for (int32_t i = 0; i < node.label.GetLineCount(); ++i) out += (i ? "|" : "") + Utf8(node.label.GetLine(i));
  return out;
}

// The selected colour comes first. The kOrange and kBlue constants are written in the same order,
// and swapping one without the other breaks each row of the tool table.
std::string BodyColours(const qzEditNode& node) {
  return Colour(node.selectedBodyColour) + " " + Colour(node.bodyColour);
}

// Asks the node's game part for its type name. For an editor node this is the editor class, such
// as qzEditTimeTrigger, while GetTypeId on the same part gives the hash of the game class,
// qzTimeTrigger.
std::string TypeName(qzEditLabelNode& node) {
  qzWideString name;
  node.GetEntity()->GetTypeName(name);
  return Utf8(name);
}

// One node of every class the editor has, each with values of its own (some
// list indexes beyond their lists), all reached from the root. The three
// editor-only classes are left out on request.
std::string EveryClassMission(bool withEditorOnly) {
  // The order of this table matters. Nodes are named n0, n1, n2 and so on by position, and the
  // fields further down refer to those names: the car's "locations n26 n1" means the
  // qzTriggerTarget and the qzDummyTrigger. A row inserted near the top shifts these references.
  // The editor-only classes stand after n26, so leaving them out does not change what the
  // references mean.
  const std::vector<std::pair<std::string, std::string>> nodes = {
      {"qzTextNote", " text \"Remember\""},
      {"qzDummyTrigger", ""},
      {"qzTimeTrigger", " duration 1.5"},
      {"qzCountTrigger", " initialCount 3\n limit 7\n operator 9"},
      {"qzResetTrigger", ""},
      {"qzEnableTrigger", ""},
      {"qzDisableTrigger", ""},
      {"qzVolumeTrigger", " radius 2.5\n autoDestroy 0\n volumeType 2"},
      {"qzKeyTrigger", " mode 1\n keys 30 31"},
      {"qzRandomTrigger", " pickCount 4"},
      {"qzDelayTrigger", ""},
      {"qzCreateCar", " type \"Bus\"\n colour 3"},
      {"qzCreateHumanDriver", ""},
      {"qzCreateAIDriver", " followPath 1\n spawnNearTarget 1"},
      {"qzDestroyAIDriver", " keepCar 1"},
      {"qzCreateCamera", " mode 2"},
      {"qzCreateSound", " sound \"Boom\"\n spatial 1\n looped 1"},
      {"qzDestroySound", ""},
      {"qzCreateTextMessage", " icon \"Skull\"\n key 42\n absolute 0"},
      {"qzDestroyEntity", ""},
      {"qzEnterEvent", " mode 1"},
      {"qzLeaveEvent", " mode 0"},
      {"qzEntityKilledEvent", " referToKiller 2"},
      {"qzCreatePed", " type \"Granny\"\n mode 12"},
      {"qzModifyPed", " mode 3"},
      {"qzScreenImage", " image \"Logo\"\n wait 3"},
      {"qzTriggerTarget", " position 1 2 3"},
      {"qzHUDLink", " image \"Dot\"\n kind 4\n mode 1"},
      {"qzNearEvent", " referToTarget 1"},
      {"qzTimeScalar", " scalar 0.5\n wait 2"},
      {"qzPlayerCarTrigger", ""},
      {"qzScriptClean", " cleanWorld 0"},
      {"qzScriptLink", " scriptName \"Next\""},
      {"qzGiveItem", " kind 5"},
      {"qzControlItem", " item 7\n action 0"},
      {"qzShowModel", " model \"Models\\\\Cone.QZM\"\n collision 1"},
      {"qzCutSceneBars", ""},
      {"qzHurtEntity", " damage 12.5"},
      {"qzCreateCharacter", " name \"Jack\""},
      {"qzModifyCharacter", ""},
      {"qzCreateCharacterAI", ""},
      {"qzEndGame", " silent 1"},
      {"qzCompareTrigger", " mode 1"},
      {"qzSpawnTraffic", " count 20"},
      {"qzSpawnPedestrians", " count 10"},
      {"qzLoadSky", " sky \"Night\""},
      {"qzPlayMusic", " music \"Theme\"\n volume 0.375"},
      {"qzSpawnBoss", " kind \"Tank\""},
      {"qzScriptParameter", " name \"Laps\""},
      {"qzEntityCache", ""},
      {"qzCheckpoint", " position 4 5 6\n model \"Gate.QZM\"\n hidden 1\n time 3.5\n alternates n1"},
      {"qzFinish",
       " laps 3\n loseTargets n1\n lapTargets n2\n racers n3\n bonusModel \"Models\\\\Cup.QZM\"\n bonusText 7"},
      {"qzRushCreatePlayer", " name \"Player 2\"\n allowAI 0\n aiName 7"},
      {"qzRushEndGame", " respect 300\n money -50\n earnCars \"Bus\" \"Scooter1\"\n loseCars \"Van\""},
      {"qzRushStart", " players n1 n2"},
      {"qzMPCreateCar",
       " velocity 1 2 3\n health 5\n maxHealth 6\n horn 1\n driver \"Olvek\"\n randomLocations 1\n locations n26 n1"},
      {"qzMPScoreMenu", " teamNodes n1 n2"},
      {"qzMPAction", " subjects n1 n2\n entitySource n3\n kind 9\n value -4"},
  };
  // Must agree with the types the game's reader does not know. The loading test expects a refusal
  // when these are written and a full load when they are left out.
  const std::set<std::string> editorOnly = {"qzNearEvent", "qzPlayerCarTrigger", "qzCreateCharacterAI"};
  std::string refs, body;
  int32_t n = 0;
  // The counter moves on only for rows that are written, so the names have no gaps when
  // editor-only classes are skipped.
  for (const auto& [cls, fields] : nodes) {
    if (!withEditorOnly && editorOnly.count(cls)) continue;
    const std::string name = "n" + std::to_string(n);
    refs += " " + name;
    // Boxes are 37 high and 60 apart, so they never overlap: n0 runs from 300 to 337 and n1 from
    // 360 to 397. The increment stands here, after the name was taken from the same number.
    const int32_t top = 300 + 60 * n++;
    // The field texts in the table end without a line break, so one is added here. A class without
    // fields adds nothing, not even an empty line.
    body += "node " + name + " " + cls + "\n rect 400 " + std::to_string(top) + " 550 " + std::to_string(top + 37) +
            "\n" + (fields.empty() ? "" : fields + "\n");
  }
  // Each entry of refs brings its own leading space, so the list can follow "targets" directly.
  // Naming the nodes as targets of the root m is what makes them reachable from it.
  return "roots m\nnode m qzStartTrigger\n rect 100 100 220 160\n targets" + refs + "\n" + body;
}

// A scene for the game's own load, which leaves its entities to their scene.
class OwningScene : public qzScene {
 public:
  // Takes the first entity afresh on each round instead of walking the map, because deleting an
  // entity has to take it out of Entities(). The loop ends on that removal, and an iterator kept
  // across the delete would point at an erased entry.
  ~OwningScene() override {
    while (!Entities().empty()) delete Entities().begin()->second;
  }
  int32_t NewId() override { return nextId_++; }
};

// Tests of this fixture work on one document and one selection tied to it, with the tool table
// built beforehand. Nodes are made through the palette's factories by tool number, so the tests
// reach a class the same way as the editor's tools do.
class NodeTypesTest : public EditorTest {
 protected:
  // The table has to be built before a test body runs, since Place and the tests look up their
  // factories in it by tool number.
  void SetUp() override {
    EditorTest::SetUp();
    BuildToolTable();
    selection.SetDocument(&document);
  }
  // Gives the node a box of 150 by 40 and hands it to the document. The returned pointer is for
  // looking at the node while the document holds it, and the tests do not delete it.
  qzEditLabelNode* Place(int32_t tool, int32_t left, int32_t top) {
    qzEditLabelNode* node = ToolFactory(tool)->CreateNew();
    node->SetRect({left, top, left + 150, top + 40});
    document.AddNode(node);
    return node;
  }
  // Makes a link by mouse positions, not by pointers: the press selects what lies under the centre
  // of the source and the release looks for a node under the centre of the target. Boxes placed at
  // (0, 0) and (400, 0) are pressed at (75, 20) and released at (475, 20). Another node covering
  // either point could be hit instead, so the callers give each row its own strip of the canvas.
  void DragLink(qzEditLabelNode* from, qzEditLabelNode* to, int32_t kind) {
    const qzEditPoint a = from->Centre();
    const qzEditPoint b = to->Centre();
    selection.Click(a.x, a.y, true);
    selection.FinishLink(b.x, b.y, kind);
  }

  // Declared before the selection, which keeps a pointer to it. Members are destroyed in reverse
  // order, so the selection goes first and never outlives its document.
  CVantoralEditorDoc document;
  qzEditSelection selection;
};

// Checks nodes fresh from their factories, without a document, so the values shown are the
// defaults of the classes and nothing has been loaded or placed.
TEST_F(NodeTypesTest, EveryToolWithAGameClassMakesItsNodeWithTitleLinesAndColours) {
  // One row for each palette tool. The editor and game names stand side by side because one cannot
  // be derived from the other: tool 17 pairs qzEditCreateCarTrigger with qzCreateCar, and tool 45
  // pairs qzEditModCharacter with qzModifyCharacter. The lines are in the form LabelLines gives,
  // the colours in the form of BodyColours.
  struct Row {
    int32_t tool;
    const char* editorClass;
    const char* gameClass;
    const char* title;
    const char* lines;
    const char* colours;
  };
  const Row rows[] = {
      {6, "qzEditTextNote", "qzTextNote", "", "Text", kOrange},
      {7, "qzEditDummyTrigger", "qzDummyTrigger", "Dummy Trigger", "", kOrange},
      {8, "qzEditTimeTrigger", "qzTimeTrigger", "Time Trigger", "Time: 0.00", kOrange},
      {9, "qzEditCountTrigger", "qzCountTrigger", "Count Trigger", "Operation: <|Initial Count: 0|Max Count: 0",
       kOrange},
      {10, "qzEditResetTrigger", "qzResetTrigger", "Reset Trigger", "", kBlue},
      {11, "qzEditEnableTrigger", "qzEnableTrigger", "Enable Trigger", "", kBlue},
      {12, "qzEditDisableTrigger", "qzDisableTrigger", "Disable Trigger", "", kBlue},
      {13, "qzEditVolumeTrigger", "qzVolumeTrigger", "Volume Trigger", "Radius: 10.00|Auto destroy : True", kOrange},
      {14, "qzEditKeyTrigger", "qzKeyTrigger", "Key Trigger", "Type: ToDo|KeyCount: ToDo", kOrange},
      {15, "qzEditRandomTrigger", "qzRandomTrigger", "Random Trigger", "Count = 1", kOrange},
      {16, "qzEditDelayTrigger", "qzDelayTrigger", "Delay Trigger", "", kOrange},
      {17, "qzEditCreateCarTrigger", "qzCreateCar", "", "Type: ", kBlue},
      {18, "qzEditCreateDriverTrigger", "qzCreateHumanDriver", "Create Driver Trigger", "", kBlue},
      {19, "qzEditCreateAIDriverTrigger", "qzCreateAIDriver", "",
       "Random spawn: False|Random respawn: False|Follow path: False", kBlue},
      {20, "qzEditDestroyAIDriver", "qzDestroyAIDriver", "Destroy AIDriver", "Keep Car : False", kBlue},
      {21, "qzEditCreateCameraTrigger", "qzCreateCamera", "", "Mode: 13||", kBlue},
      {22, "qzEditCreateSound", "qzCreateSound", "Create Sound", "|Spatial = False|Looped = False", kBlue},
      {23, "qzEditDestroySound", "qzDestroySound", "Destroy Sound", "", kBlue},
      {24, "qzEditCreateTextMessage", "qzCreateTextMessage", "", "Icon: |Key: 0|Absolute: True", kBlue},
      {25, "qzEditDestroyEntity", "qzDestroyEntity", "Destroy Entity", "", kBlue},
      {26, "qzEditEnterEvent", "qzEnterEvent", "", "Refer target = False", kBlue},
      {27, "qzEditLeaveEvent", "qzLeaveEvent", "", "Refer target = False", kBlue},
      {28, "qzEditEntityKilledEvent", "qzEntityKilledEvent", "", "Refer killer = False", kBlue},
      {29, "qzEditCreatePed", "qzCreatePed", "", "Type: |Mode: Idle", kBlue},
      {30, "qzEditModifyPed", "qzModifyPed", "", "Mode: Idle", kBlue},
      {31, "qzEditScreenImage", "qzScreenImage", "", "Image: |Wait: 10000.00", kBlue},
      {32, "qzEditTriggerTarget", "qzTriggerTarget", "", "", kBlue},
      {33, "qzEditHUDLink", "qzHUDLink", "", "|Map|Increment", kBlue},
      {34, "qzEditNearEvent", "qzNearEvent", "", "Refer target = False", kBlue},
      {35, "qzEditTimeScalar", "qzTimeScalar", "", "Scalar = 1.00|Wait = 10.00", kBlue},
      {36, "qzEditPlayerCarTrigger", "qzPlayerCarTrigger", "", "", kBlue},
      {37, "qzEditScriptClean", "qzScriptClean", "Script Clean", "CleanWorld = True", kBlue},
      {38, "qzEditScriptLink", "qzScriptLink", "", "", kBlue},
      {39, "qzEditGiveItem", "qzGiveItem", "", "Nothing", kBlue},
      {40, "qzEditControlItem", "qzControlItem", "", "Weapon|Start", kBlue},
      {41, "qzEditShowModel", "qzShowModel", "Show Model", "Models\\Arrow.QZM|Collision = False", kBlue},
      {42, "qzEditCutSceneBars", "qzCutSceneBars", "Cutscene Bars", "", kBlue},
      {43, "qzEditHurtEntity", "qzHurtEntity", "", "Damage = 0.00", kBlue},
      {44, "qzEditCreateCharacter", "qzCreateCharacter", "", "", kBlue},
      {45, "qzEditModCharacter", "qzModifyCharacter", "Modify Character", "", kBlue},
      {46, "qzEditCreateCharacterAI", "qzCreateCharacterAI", "Create AI Character", "", kBlue},
      {47, "qzEditEndGame", "qzEndGame", "End Game Message", "Silent : False|Success : False", kBlue},
      {48, "qzEditCompareTrigger", "qzCompareTrigger", "Compare Trigger", "Operation: ==||", kOrange},
      {49, "qzEditSpawnTraffic", "qzSpawnTraffic", "", "Count = 64", kBlue},
      {50, "qzEditSpawnPedestrians", "qzSpawnPedestrians", "", "Count = 64", kBlue},
      {51, "qzEditLoadSky", "qzLoadSky", "", "", kBlue},
      {52, "qzEditPlayMusic", "qzPlayMusic", "", "", kBlue},
      {53, "qzEditSpawnBoss", "qzSpawnBoss", "", "Chopper", kBlue},
      {54, "qzEditScriptParameter", "qzScriptParameter", "", "", kBlue},
      {55, "qzEditMPCreateCar", "qzMPCreateCar", "", "RandomLocations = False", kBlue},
      {56, "qzEditMPScoreMenu", "qzMPScoreMenu", "", "", kBlue},
      {57, "qzEditEntityCache", "qzEntityCache", "", "|", kBlue},
      {58, "qzEditMPAction", "qzMPAction", "", "Add score", kBlue},
      {59, "qzEditCheckpoint", "qzCheckpoint", "", "Time = 20.00|Hidden = False", kBlue},
      {60, "qzEditFinish", "qzFinish", "", "|", kBlue},
      {61, "qzEditRushCreatePlayer", "qzRushCreatePlayer", "", "|", kBlue},
      {62, "qzEditRushEndGame", "qzRushEndGame", "", "|", kBlue},
      {63, "qzEditRushStart", "qzRushStart", "", "||", kBlue},
  };
  // Collects the tools the rows cover. The loop at the end compares it with the numbers from 6 up
  // to kToolCount, so a new palette tool without a row here fails the test.
  std::set<int32_t> seen;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.editorClass);
    seen.insert(row.tool);
    // An assertion that ends the test, because the next lines call through the factory and would
    // crash on null.
    ASSERT_NE(ToolFactory(row.tool), nullptr);
    // The factory is registered under the hash of the game class, not of the editor class. The
    // same number stands for the node in a mission file, so this is what lets a loaded file find
    // its editor node.
    EXPECT_EQ(ToolFactory(row.tool)->ClassId(), HashTypeName(row.gameClass));
    // These nodes never enter a document, so the test owns them and they are freed at the end of
    // each row.
    std::unique_ptr<qzEditLabelNode> node(ToolFactory(row.tool)->CreateNew());
    ASSERT_NE(node, nullptr);
    // The name and the ID of the same object differ on purpose: the name tells the editor class,
    // and the ID checked next stays that of the game class.
    EXPECT_EQ(TypeName(*node), row.editorClass);
    EXPECT_EQ(node->GetEntity()->GetTypeId(), HashTypeName(row.gameClass)) << "files name the game class";
    EXPECT_EQ(Utf8(node->title), row.title);
    EXPECT_EQ(LabelLines(*node), row.lines);
    EXPECT_EQ(BodyColours(*node), row.colours);
    EXPECT_EQ(node->nodeKind, 0);
  }
  // Every node tool of the palette has its class.
  for (int32_t tool = 6; tool < kToolCount; ++tool) EXPECT_EQ(seen.count(tool), 1u) << Utf8(ToolEntry(tool).name);
}

// Each class shows the values it was loaded with; an index past its list
// shows as its number, and the time scalar and the character rebuild their
// lines too.
TEST_F(NodeTypesTest, AMissionHoldingEveryClassShowsItsValuesAndSavesByteForByte) {
  // Writes the mission, opens it, compares what each node shows, and saves it under a second name
  // to compare the bytes. A value that is read but not written back, or written in another order,
  // shows up in the last comparison even if no label displays it.
  WriteMissionFile("Scripts/Every.qzScript", EveryClassMission(true));
  // The reference is the written file, not the description it was made from, because the saved
  // mission is compared in the file's own format.
  const std::string original = FileBytes("Scripts/Every.qzScript");
  ASSERT_TRUE(document.OnOpenDocument(u"Scripts\\Every.qzScript"));
  // Keyed by editor class, which works because the mission holds one node of each. Some values
  // change on their way to the label: damage 12.5 shows as 12.50, a referToKiller of 2 shows as
  // True, and spawnNearTarget appears under "Random spawn". Ped mode 12, item 7 and action kind 9
  // show as bare numbers, but the count trigger's operator 9 shows as "==".
  const std::map<std::string, std::string> loaded = {
      {"qzEditTextNote", "Remember"},
      {"qzEditDummyTrigger", ""},
      {"qzEditTimeTrigger", "Time: 1.50"},
      {"qzEditCountTrigger", "Operation: ==|Initial Count: 3|Max Count: 7"},
      {"qzEditResetTrigger", ""},
      {"qzEditEnableTrigger", ""},
      {"qzEditDisableTrigger", ""},
      {"qzEditVolumeTrigger", "Radius: 2.50|Auto destroy : False"},
      {"qzEditKeyTrigger", "Type: ToDo|KeyCount: ToDo"},
      {"qzEditRandomTrigger", "Count = 4"},
      {"qzEditDelayTrigger", ""},
      {"qzEditCreateCarTrigger", "Type: Bus"},
      {"qzEditCreateDriverTrigger", ""},
      {"qzEditCreateAIDriverTrigger", "Random spawn: True|Random respawn: False|Follow path: True"},
      {"qzEditDestroyAIDriver", "Keep Car : True"},
      {"qzEditCreateCameraTrigger", "Mode: 2||"},
      {"qzEditCreateSound", "Boom|Spatial = True|Looped = True"},
      {"qzEditDestroySound", ""},
      {"qzEditCreateTextMessage", "Icon: Skull|Key: 42|Absolute: False"},
      {"qzEditDestroyEntity", ""},
      {"qzEditEnterEvent", "Refer target = True"},
      {"qzEditLeaveEvent", "Refer target = False"},
      {"qzEditEntityKilledEvent", "Refer killer = True"},
      {"qzEditCreatePed", "Type: Granny|Mode: 12"},
      {"qzEditModifyPed", "Mode: Dead"},
      {"qzEditScreenImage", "Image: Logo|Wait: 3.00"},
      {"qzEditTriggerTarget", ""},
      {"qzEditHUDLink", "Dot|Arrow|Decrement"},
      {"qzEditNearEvent", "Refer target = True"},
      {"qzEditTimeScalar", "Scalar = 0.50|Wait = 2.00"},
      {"qzEditPlayerCarTrigger", ""},
      {"qzEditScriptClean", "CleanWorld = False"},
      {"qzEditScriptLink", "Next"},
      {"qzEditGiveItem", "Airstrike"},
      {"qzEditControlItem", "7|Stop"},
      {"qzEditShowModel", "Models\\Cone.QZM|Collision = True"},
      {"qzEditCutSceneBars", ""},
      {"qzEditHurtEntity", "Damage = 12.50"},
      {"qzEditCreateCharacter", "Jack"},
      {"qzEditModCharacter", ""},
      {"qzEditCreateCharacterAI", ""},
      {"qzEditEndGame", "Silent : True|Success : False"},
      {"qzEditCompareTrigger", "Operation: !=||"},
      {"qzEditSpawnTraffic", "Count = 20"},
      {"qzEditSpawnPedestrians", "Count = 10"},
      {"qzEditLoadSky", "Night"},
      {"qzEditPlayMusic", "Theme"},
      {"qzEditSpawnBoss", "Tank"},
      {"qzEditScriptParameter", "Laps"},
      {"qzEditEntityCache", "|"},
      {"qzEditCheckpoint", "Time = 3.50|Hidden = True"},
      {"qzEditFinish", "|"},
      {"qzEditRushCreatePlayer", "|"},
      {"qzEditRushEndGame", "|"},
      {"qzEditRushStart", "||"},
      {"qzEditMPCreateCar", "RandomLocations = True"},
      {"qzEditMPScoreMenu", ""},
      {"qzEditMPAction", "9"},
  };
  // The one extra node is the root, a start trigger, which has no entry in the table.
  ASSERT_EQ(document.nodes.size(), loaded.size() + 1);
  std::set<std::string> found;
  // Starts at 1 to pass over the root, which comes first in the document's list.
  for (size_t i = 1; i < document.nodes.size(); ++i) {
    qzEditLabelNode& node = *document.nodes[i];
    const std::string name = TypeName(node);
    found.insert(name);
    // Ends the test on an unknown class, since loaded.at on the next line would throw for a
    // missing key.
    ASSERT_TRUE(loaded.count(name)) << name;
    EXPECT_EQ(LabelLines(node), loaded.at(name)) << name;
    EXPECT_EQ(node.GetRect().left, 400) << name << ": the box comes with the node";
  }
  // The node count already matches the table and each name was found in it, so an equal number of
  // distinct names means that each class turned up exactly once.
  EXPECT_EQ(found.size(), loaded.size());
  // The node was loaded with a count of 10, so an empty pool shows that loading alone does not
  // make it prepare any pedestrians.
  for (qzEditLabelNode* node : document.nodes)
    if (auto* spawner = dynamic_cast<qzEditSpawnPedestrians*>(node))
      EXPECT_EQ(spawner->PoolSize(), 0u) << "a spawner on the canvas builds no pool";

  // Saved under another name, which leaves the first file as it was and makes sure the bytes
  // compared come from this save.
  ASSERT_TRUE(document.SaveMission(u"Scripts\\Again.qzScript"));
  EXPECT_EQ(FileBytes("Scripts/Again.qzScript"), original);
}

// The game loads what the editor saves, but for the three types only the
// editor knows: a file holding one of them stops the game's reader.
TEST_F(NodeTypesTest, TheGameLoadsTheEditorsFileUnlessItHoldsAnEditorOnlyType) {
  // The factories of the game are a separate list from the palette's table, and the list must
  // exist before they are registered with a reader below.
  BuildScriptFactoryList();
  struct Case {
    bool withEditorOnly;
    bool refused;
  };
  // The two missions differ only in the three editor-only nodes, so a refusal in the second case
  // can be put down to them.
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    WriteMissionFile("Scripts/Game.qzScript", EveryClassMission(c.withEditorOnly));
    {
      // The document lives in its own block and is gone before the game's reader starts, so the
      // reader has nothing but the saved file to work from.
      CVantoralEditorDoc edited;
      ASSERT_TRUE(edited.OnOpenDocument(u"Scripts\\Game.qzScript"));
      // The game is given the editor's output, not the file written by the test, because the
      // question is whether the two programs agree on the format.
      ASSERT_TRUE(edited.SaveMission(u"Scripts\\Saved.qzScript"));
    }
    // Declared before the reader that points to it, so it is destroyed after it. Its destructor
    // then frees the entities the load created.
    OwningScene scene;
    qzSerializeLoad reader;
    reader.scene = &scene;
    RegisterScriptFactories(reader);
    std::vector<int32_t> roots;
    // Opened after the editor has finished, so messages from opening and saving in the editor are
    // not counted.
    LogCapture log;
    reader.LoadFile(u"Scripts\\Saved.qzScript", roots, true);
    EXPECT_EQ(reader.Stopped(), c.refused) << log.All();
    // The refused mission holds three unknown types but logs one message, because the reader stops
    // at the first it meets and does not go on to the others.
    EXPECT_EQ(log.Count("Unknown ClassID while reading Scripts\\Saved.qzScript"), c.refused ? 1 : 0) << log.All();
  }
}

// Drags a link for each row and checks three things: which list or field received it, that no
// other kind received it as well, and whether there was a beep. A link that was made is then
// deleted again, so adding and removing are shown to agree on the same place.
TEST_F(NodeTypesTest, LinksLandInTheirOwnListsAndTheRulesRefuseWithABeep) {
  // kMade is a link without a beep, kIgnored is no link and no beep, as for a kind with nowhere to
  // land, and kBeeps is no link and exactly one warning.
  enum Outcome { kMade, kIgnored, kBeeps };
  struct Row {
    const char* why;
    int32_t sourceTool;
    int32_t kind;
    int32_t targetTool;
    Outcome outcome;
    // The game list or field the link lands in.
    std::function<std::vector<int32_t>(qzEditLabelNode*)> where;
  };
  // Wraps a lambda that reads one member of a concrete node type into the form the rows need. The
  // result is a copy of the list, so it does not follow later changes and has to be read again
  // after a deletion.
  auto list = [](auto member) { return [member](qzEditLabelNode* node) { return member(node); }; };
  auto none = [](qzEditLabelNode*) { return std::vector<int32_t>{}; };
  // The kind alone does not tell where a link lands. A volume's normal link goes into enterEvents
  // or leaveEvents depending on the type of its target. The hurt node keeps its subject link in
  // damageSource and its target links in the list called subjects, and the player-car trigger
  // keeps its subject links in targets.
  const Row rows[] = {
      {"volume normal to an enter event", 13, kLinkNormal, 26, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditVolumeTrigger*>(n)->enterEvents; })},
      {"volume normal to a leave event", 13, kLinkNormal, 27, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditVolumeTrigger*>(n)->leaveEvents; })},
      {"volume normal to a time trigger", 13, kLinkNormal, 8, kBeeps, none},
      {"volume subject to anything", 13, kLinkSubject, 8, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditVolumeTrigger*>(n)->carriers; })},
      {"volume target to anything", 13, kLinkTarget, 8, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditVolumeTrigger*>(n)->watchedSources; })},
      {"volume has no alternate kind", 13, kLinkAlternate, 26, kIgnored, none},
      {"a time trigger's normal link to an enter event", 8, kLinkNormal, 26, kBeeps, none},
      {"a dummy trigger's to a near event", 7, kLinkNormal, 34, kBeeps, none},
      {"volume normal to a near event is no enter or leave", 13, kLinkNormal, 34, kBeeps, none},
      {"a reset trigger skips the event's check", 10, kLinkNormal, 26, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditResetTrigger*>(n)->targets; })},
      {"so does an enable trigger", 11, kLinkNormal, 27, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditEnableTrigger*>(n)->targets; })},
      {"and a disable trigger", 12, kLinkNormal, 34, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditDisableTrigger*>(n)->targets; })},
      {"a subject link into an event from any node", 19, kLinkSubject, 26, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditCreateAIDriverTrigger*>(n)->carSources; })},
      // The events take the player-car trigger's normal links as a volume's:
      // refused, it could reach none of the events it exists to pass on to.
      {"player-car normal to an enter event", 36, kLinkNormal, 26, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditPlayerCarTrigger*>(n)->enterList; })},
      {"player-car normal to a leave event", 36, kLinkNormal, 27, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditPlayerCarTrigger*>(n)->leaveList; })},
      {"player-car normal elsewhere", 36, kLinkNormal, 7, kBeeps, none},
      {"player-car subject", 36, kLinkSubject, 7, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditPlayerCarTrigger*>(n)->targets; })},
      {"player-car target", 36, kLinkTarget, 7, kIgnored, none},
      {"AI driver subject", 19, kLinkSubject, 17, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditCreateAIDriverTrigger*>(n)->carSources; })},
      {"AI driver target", 19, kLinkTarget, 17, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditCreateAIDriverTrigger*>(n)->aiTargets; })},
      {"AI driver alternate passes and lands nowhere", 19, kLinkAlternate, 17, kIgnored, none},
      {"human driver subject to its cars", 18, kLinkSubject, 17, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditCreateDriverTrigger*>(n)->subjects; })},
      {"human driver target", 18, kLinkTarget, 17, kIgnored, none},
      {"human driver alternate", 18, kLinkAlternate, 17, kIgnored, none},
      {"camera subject to its path", 21, kLinkSubject, 32, kMade, list([](qzEditLabelNode* n) {
         // A field holds a single ID, so it is put into a vector of one and can be counted like a
         // list.
         return std::vector<int32_t>{dynamic_cast<qzEditCreateCameraTrigger*>(n)->targetSource};
       })},
      {"sound subject to its attachment", 22, kLinkSubject, 17, kMade, list([](qzEditLabelNode* n) {
         // Another field put into a vector of one. With nothing linked it gives one entry that
         // matches no target, not an empty vector.
         return std::vector<int32_t>{dynamic_cast<qzEditCreateSound*>(n)->attachSource};
       })},
      {"create ped target", 29, kLinkTarget, 17, kMade,
       list([](qzEditLabelNode* n) { return std::vector<int32_t>{dynamic_cast<qzEditCreatePed*>(n)->targetSource}; })},
      {"create ped subject", 29, kLinkSubject, 17, kIgnored, none},
      {"modify ped subject", 30, kLinkSubject, 29, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditModifyPed*>(n)->subjects; })},
      {"modify ped target", 30, kLinkTarget, 29, kMade,
       list([](qzEditLabelNode* n) { return std::vector<int32_t>{dynamic_cast<qzEditModifyPed*>(n)->targetSource}; })},
      {"modify ped alternate lands nowhere", 30, kLinkAlternate, 29, kIgnored, none},
      {"trigger target subject to its parent", 32, kLinkSubject, 17, kMade,
       list([](qzEditLabelNode* n) { return std::vector<int32_t>{dynamic_cast<qzEditTriggerTarget*>(n)->parent}; })},
      {"trigger target target", 32, kLinkTarget, 17, kIgnored, none},
      {"HUD subject", 33, kLinkSubject, 17, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditHUDLink*>(n)->sources; })},
      {"HUD target", 33, kLinkTarget, 17, kIgnored, none},
      {"give item subject", 39, kLinkSubject, 17, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditGiveItem*>(n)->subjects; })},
      {"give item target", 39, kLinkTarget, 17, kIgnored, none},
      {"control item target", 40, kLinkTarget, 17, kMade, list([](qzEditLabelNode* n) {
         // The control item holds its target link in a field but its subject links in a list, so
         // its two rows read their results differently.
         return std::vector<int32_t>{dynamic_cast<qzEditControlItem*>(n)->driverTargetSource};
       })},
      {"control item subject", 40, kLinkSubject, 17, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditControlItem*>(n)->subjects; })},
      {"control item alternate", 40, kLinkAlternate, 17, kIgnored, none},
      {"show model subject", 41, kLinkSubject, 17, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditShowModel*>(n)->subjects; })},
      {"show model target", 41, kLinkTarget, 17, kIgnored, none},
      {"hurt subject to the damage source", 43, kLinkSubject, 17, kMade,
       list([](qzEditLabelNode* n) { return std::vector<int32_t>{dynamic_cast<qzEditHurtEntity*>(n)->damageSource}; })},
      {"hurt target to its victims", 43, kLinkTarget, 17, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditHurtEntity*>(n)->subjects; })},
      {"hurt alternate lands nowhere", 43, kLinkAlternate, 17, kIgnored, none},
      {"compare subject", 48, kLinkSubject, 17, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditCompareTrigger*>(n)->firstSources; })},
      {"compare target", 48, kLinkTarget, 17, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditCompareTrigger*>(n)->secondSources; })},
      {"compare alternate", 48, kLinkAlternate, 17, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditCompareTrigger*>(n)->alternateTargets; })},
      {"spawn boss subject", 53, kLinkSubject, 17, kMade,
       list([](qzEditLabelNode* n) { return std::vector<int32_t>{dynamic_cast<qzEditSpawnBoss*>(n)->subject}; })},
      {"spawn boss target", 53, kLinkTarget, 17, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditSpawnBoss*>(n)->bossTargets; })},
      {"spawn boss alternate", 53, kLinkAlternate, 17, kIgnored, none},
      {"entity cache subject", 57, kLinkSubject, 17, kIgnored, none},
      {"entity cache target", 57, kLinkTarget, 17, kIgnored, none},
      {"checkpoint alternate to the gates it closes", 59, kLinkAlternate, 59, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditCheckpoint*>(n)->alternates; })},
      {"checkpoint subject", 59, kLinkSubject, 17, kIgnored, none},
      {"checkpoint target", 59, kLinkTarget, 17, kIgnored, none},
      {"finish subject to its racers", 60, kLinkSubject, 19, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditFinish*>(n)->racerSources; })},
      {"finish target to what a lap fires", 60, kLinkTarget, 59, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditFinish*>(n)->lapTargets; })},
      {"finish alternate to what a lost race fires", 60, kLinkAlternate, 47, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditFinish*>(n)->loseTargets; })},
      {"finish normal to an enter event skips its check", 60, kLinkNormal, 26, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditFinish*>(n)->targets; })},
      {"rush player normal to an enter event skips its check", 61, kLinkNormal, 26, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditRushCreatePlayer*>(n)->targets; })},
      {"rush end game normal to an enter event skips its check", 62, kLinkNormal, 26, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditRushEndGame*>(n)->targets; })},
      {"rush start normal", 63, kLinkNormal, 16, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditRushStart*>(n)->targets; })},
      {"rush start target to the players' car nodes", 63, kLinkTarget, 61, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditRushStart*>(n)->players; })},
      {"rush start subject cannot start at it", 63, kLinkSubject, 61, kIgnored, none},
      {"rush start alternate", 63, kLinkAlternate, 61, kIgnored, none},
      {"rush start normal to an enter event is checked", 63, kLinkNormal, 26, kBeeps, none},
      {"MP create car subject to its start locations", 55, kLinkSubject, 32, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditMPCreateCar*>(n)->locations; })},
      {"MP create car normal", 55, kLinkNormal, 16, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditMPCreateCar*>(n)->targets; })},
      {"MP create car target", 55, kLinkTarget, 32, kIgnored, none},
      {"MP create car alternate", 55, kLinkAlternate, 32, kIgnored, none},
      {"MP create car normal to an enter event is checked", 55, kLinkNormal, 26, kBeeps, none},
      {"score menu subject to its teams", 56, kLinkSubject, 55, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditMPScoreMenu*>(n)->teams; })},
      {"score menu target", 56, kLinkTarget, 55, kIgnored, none},
      {"score menu alternate", 56, kLinkAlternate, 55, kIgnored, none},
      {"MP action subject to its receivers", 58, kLinkSubject, 55, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditMPAction*>(n)->subjects; })},
      {"MP action target to its entity source", 58, kLinkTarget, 17, kMade,
       list([](qzEditLabelNode* n) { return std::vector<int32_t>{dynamic_cast<qzEditMPAction*>(n)->entitySource}; })},
      {"MP action alternate", 58, kLinkAlternate, 55, kIgnored, none},
      {"MP action normal to an enter event skips its check", 58, kLinkNormal, 26, kMade,
       list([](qzEditLabelNode* n) { return dynamic_cast<qzEditMPAction*>(n)->targets; })},
  };
  // Nodes of earlier rows stay in the document. Rows are 100 apart and boxes 40 high, so row 0
  // uses y from 0 to 40 and row 1 from 100 to 140, and a drag cannot hit a neighbour's node.
  int32_t y = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    qzEditLabelNode* source = Place(row.sourceTool, 0, y);
    qzEditLabelNode* target = Place(row.targetTool, 400, y);
    y += 100;
    // Cleared for each row, since the beeps add up over the whole test and the count below is
    // meant for this drag alone.
    ui.beeps.clear();
    DragLink(source, target, row.kind);
    const std::vector<int32_t> landed = row.where(source);
    // Counts the target's ID over all kinds, adding 1 for each match. Together with the count in
    // the expected place this finds a link that landed under a wrong kind, or one that was stored
    // twice.
    int32_t anywhere = 0;
    for (int32_t kind = 0; kind < kLinkKinds; ++kind)
      source->ForEachLinkId(kind, [&](int32_t id) { anywhere += id == target->EntityId(); });
    if (row.outcome == kMade) {
      // The target must be in the place the row names, once. The count over all kinds below then
      // leaves no room for a second copy elsewhere.
      EXPECT_EQ(std::count(landed.begin(), landed.end(), target->EntityId()), 1);
      EXPECT_EQ(anywhere, 1) << "one link, drawn and picked where it lands";
    } else {
      // An ignored and a refused link look the same here, as neither may leave anything behind.
      // Only the beep tells them apart.
      EXPECT_EQ(anywhere, 0);
    }
    EXPECT_EQ(ui.beeps.size(), row.outcome == kBeeps ? 1u : 0u);
    if (row.outcome == kMade) {
      // The link is selected by writing it directly instead of clicking on its line, so this part
      // does not depend on which line the mouse would pick.
      selection.selectedLinks = {{source->EntityId(), target->EntityId(), row.kind}};
      selection.DeleteSelectedLinks();
      // Reads the list again, because the earlier vector is a copy and still holds the deleted
      // link.
      const std::vector<int32_t> after = row.where(source);
      EXPECT_EQ(std::count(after.begin(), after.end(), target->EntityId()), 0) << "deleting removes it again";
    }
  }
}

// An enter event takes normal links only from volume and player-car
// triggers; the types whose links skip the target's check reach it too, and
// every other type's normal link is refused with the beep.
TEST_F(NodeTypesTest, OnlyTheSkippingTypesAndTheVolumesLinkNormallyToAnEvent) {
  // Tools 13 and 36 are the volume and player-car triggers, which the event itself accepts. The
  // others are here because their links skip its check. Tool 10 is listed, so its link is made in
  // silence, while tool 63 is not, so its link must fail with a beep. A new type that sets or
  // drops the skipping has to be entered or removed here.
  const std::set<int32_t> reaching = {10, 11, 12, 13, 25, 30, 35, 36, 37, 38, 39, 40,
                                      41, 42, 43, 44, 45, 46, 57, 58, 59, 60, 61, 62};
  int32_t y = 0;
  for (int32_t tool = 6; tool < kToolCount; ++tool) {
    // Tools without a factory have no node to place and are passed over.
    if (!ToolFactory(tool)) continue;
    SCOPED_TRACE(Utf8(ToolEntry(tool).name));
    qzEditLabelNode* source = Place(tool, 0, y);
    // Each source gets an enter event of its own. When the loop comes to tool 26 the source is an
    // enter event as well, and a link between two of them is refused like the rest.
    qzEditLabelNode* event = Place(26, 400, y);
    y += 100;
    ui.beeps.clear();
    DragLink(source, event, kLinkNormal);
    bool made = false;
    source->ForEachLinkId(kLinkNormal, [&](int32_t id) { made = made || id == event->EntityId(); });
    EXPECT_EQ(made, reaching.count(tool) == 1);
    // A kind that a node does not bind is ignored without a sound, so the beep asked for here also
    // shows that the refused types do bind the normal kind and are stopped by a rule.
    EXPECT_EQ(ui.beeps.size(), made ? 0u : 1u);
  }
}

// Field-bound kinds that hold one link: some refuse a second while the first
// stands, others take the newest.
TEST_F(NodeTypesTest, SingleLinksAreRefusedOrReplacedWhileOneStands) {
  // The replaces flag tells which of two drags wins: false keeps the first link, true keeps the
  // second.
  struct Row {
    int32_t tool;
    int32_t kind;
    bool replaces;
  };
  // Only the hurt node's damage source and the boss's subject, tools 43 and 53, take the newest
  // link. For the others the user has to remove the old link first.
  const Row rows[] = {{21, kLinkSubject, false}, {22, kLinkSubject, false}, {29, kLinkTarget, false},
                      {32, kLinkSubject, false}, {40, kLinkTarget, false},  {43, kLinkSubject, true},
                      {53, kLinkSubject, true},  {58, kLinkTarget, false}};
  int32_t y = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(Utf8(ToolEntry(row.tool).name));
    qzEditLabelNode* source = Place(row.tool, 0, y);
    qzEditLabelNode* first = Place(7, 300, y);
    qzEditLabelNode* second = Place(7, 600, y);
    y += 100;
    DragLink(source, first, row.kind);
    DragLink(source, second, row.kind);
    std::vector<int32_t> ids;
    source->ForEachLinkId(row.kind, [&](int32_t id) { ids.push_back(id); });
    // Comparing the whole vector also checks that there is one ID and not two. For tool 21 it must
    // be the first node's, for tool 43 the second's.
    EXPECT_EQ(ids, std::vector<int32_t>{row.replaces ? second->EntityId() : first->EntityId()});
    // A refusal must last no longer than the link that causes it. The standing link is deleted and
    // the same drag that failed before is repeated.
    if (!row.replaces) {
      selection.selectedLinks = {{source->EntityId(), first->EntityId(), row.kind}};
      selection.DeleteSelectedLinks();
      DragLink(source, second, row.kind);
      // The IDs are appended by the lambda, so without clearing, the ones from the first reading
      // would still be in front.
      ids.clear();
      source->ForEachLinkId(row.kind, [&](int32_t id) { ids.push_back(id); });
      EXPECT_EQ(ids, std::vector<int32_t>{second->EntityId()}) << "free again once the first is removed";
    }
  }
}

// What a placement in the game's view writes into each placeable type.
TEST_F(NodeTypesTest, APlacementGoesIntoEachTypesOwnFields) {
  // Sends the same orientation message to a new node of each placeable type and turns the fields
  // it wrote into text, so one comparison covers position and rotation and, for several types, the
  // label.
  qzTriggerSendOrientation sent;
  sent.position = qzVector3(1.0f, 2.0f, 3.0f);
  // Its length is not 1, as the squares add up to 0.95. A type that normalised the rotation before
  // storing it would show 0.1026 instead of 0.1, so the exact rows also show that it is kept as
  // sent.
  sent.rotation = qzQuaternion(0.1f, 0.2f, 0.3f, 0.9f);
  // Four significant digits hide the rounding of floats, so 0.1f prints as 0.1. Rows for types
  // without a rotation pass {}, which prints as 0,0,0,1 and is just a filler in the expected text.
  auto text = [](const qzVector3& p, const qzQuaternion& q) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%g,%g,%g %.4g,%.4g,%.4g,%.4g", p.x, p.y, p.z, q.x, q.y, q.z, q.w);
    return std::string(buffer);
  };
  const std::string exact = "1,2,3 0.1,0.2,0.3,0.9";
  // The flag is copied into the message. In these rows it matters for the camera, where it selects
  // which of its two placements is written.
  struct Row {
    int32_t tool;
    uint8_t flag;
    std::function<std::string(qzEditLabelNode*)> placed;
    std::string expected;
  };
  const Row rows[] = {
      {13, 0,
       [&](qzEditLabelNode* n) {
         // The radius is read as well to show that a placement leaves it at its default.
         // std::to_string always writes six decimals, hence 10.000000.
         auto* v = dynamic_cast<qzEditVolumeTrigger*>(n);
         return text(v->position, {}) + " r" + std::to_string(v->radius);
       },
       "1,2,3 0,0,0,1 r10.000000"},
      {17, 0,
       [&](qzEditLabelNode* n) {
         auto* c = dynamic_cast<qzEditCreateCarTrigger*>(n);
         return text(c->position, c->rotation);
       },
       exact},
      {21, 0,
       [&](qzEditLabelNode* n) {
         // The camera stores the rotation with x, y and z negated and w kept, the conjugate of
         // what was sent, unlike the types that store it as it is. With flag 0 it goes to the
         // start, and the end stays at its defaults.
         auto* c = dynamic_cast<qzEditCreateCameraTrigger*>(n);
         return text(c->startPosition, c->startRotation) + " " + text(c->endPosition, c->endRotation);
       },
       "1,2,3 -0.1,-0.2,-0.3,0.9 0,0,0 0,0,0,1"},
      {21, 1,
       [&](qzEditLabelNode* n) {
         // The same text with flag 1: now the end holds the placement and the start is untouched,
         // so the two can be set one after the other without one overwriting the other.
         auto* c = dynamic_cast<qzEditCreateCameraTrigger*>(n);
         return text(c->startPosition, c->startRotation) + " " + text(c->endPosition, c->endRotation);
       },
       "0,0,0 0,0,0,1 1,2,3 -0.1,-0.2,-0.3,0.9"},
      {22, 0, [&](qzEditLabelNode* n) { return text(dynamic_cast<qzEditCreateSound*>(n)->position, {}); },
       "1,2,3 0,0,0,1"},
      {32, 0,
       [&](qzEditLabelNode* n) {
         auto* t = dynamic_cast<qzEditTriggerTarget*>(n);
         return text(t->position, t->rotation);
       },
       exact},
      {44, 0,
       [&](qzEditLabelNode* n) {
         auto* c = dynamic_cast<qzEditCreateCharacter*>(n);
         return text(c->position, c->rotation);
       },
       exact},
      {41, 0,
       [&](qzEditLabelNode* n) {
         auto* m = dynamic_cast<qzEditShowModel*>(n);
         return text(m->position, m->rotation);
       },
       exact},
      {53, 0,
       [&](qzEditLabelNode* n) {
         auto* b = dynamic_cast<qzEditSpawnBoss*>(n);
         // The label is added to show that being placed does not change the lines, which still
         // read as on a new node.
         return text(b->position, b->rotation) + " " + LabelLines(*n);
       },
       exact + " Chopper"},
      {33, 0, [&](qzEditLabelNode* n) { return LabelLines(*n); }, "|Map|Increment"},
      {59, 0,
       [&](qzEditLabelNode* n) {
         // A checkpoint takes both position and rotation, and its time of 20.00 and its hidden
         // flag keep their defaults.
         auto* c = dynamic_cast<qzEditCheckpoint*>(n);
         return text(c->position, c->rotation) + " " + LabelLines(*n);
       },
       exact + " Time = 20.00|Hidden = False"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Utf8(ToolEntry(row.tool).name));
    // A new node for each row, so the camera's second row does not find the start that its first
    // row wrote.
    std::unique_ptr<qzEditLabelNode> node(ToolFactory(row.tool)->CreateNew());
    sent.flag = row.flag;
    // Asks first whether the type handles the message at all. Otherwise a type that ignored it
    // would be reported only as having wrong values.
    EXPECT_TRUE(node->GetEntity()->CanHandle(qzTriggerSendOrientationMessage.id));
    node->GetEntity()->HandleMessage(qzTriggerSendOrientationMessage.id, &sent, sizeof sent, 0);
    EXPECT_EQ(row.placed(node.get()), row.expected);
  }
  // The walker faces the view it was placed from: half a turn about the up axis.
  std::unique_ptr<qzEditLabelNode> node(ToolFactory(29)->CreateNew());
  // With no rotation in the view, what the ped ends up with is the turn it adds by itself. The
  // position is still the 1,2,3 set at the top.
  sent.rotation = qzQuaternion::Identity;
  node->GetEntity()->HandleMessage(qzTriggerSendOrientationMessage.id, &sent, sizeof sent, 0);
  auto* ped = dynamic_cast<qzEditCreatePed*>(node.get());
  EXPECT_EQ(text(ped->position, {}), "1,2,3 0,0,0,1");
  // Half a turn about y has the quaternion (0, sin 90°, 0, cos 90°), which is y = 1 and w = 0. The
  // sign is dropped because a quaternion and its negative stand for the same rotation, and a small
  // tolerance is left because the cosine need not come out as exactly 0 in floats.
  EXPECT_NEAR(std::fabs(ped->rotation.y), 1.0f, 1e-6f);
  EXPECT_NEAR(ped->rotation.w, 0.0f, 1e-6f);
  // Types that are not placed ignore the message.
  std::unique_ptr<qzEditLabelNode> time(ToolFactory(8)->CreateNew());
  // Asks the type whether it handles the message instead of sending it, as a time trigger has no
  // position that could be compared afterwards.
  EXPECT_FALSE(time->GetEntity()->CanHandle(qzTriggerSendOrientationMessage.id));
}

// Every sample mission the build puts in the game folder (written here from
// the same descriptions) opens with each node in its editor class and saves
// byte for byte.
TEST_F(NodeTypesTest, EverySampleMissionOpensAndSavesUnchanged) {
  // The folder of the sources comes from the environment, and the test fails at once when the
  // variable is not set instead of passing without having looked at a mission.
  const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::filesystem::path folder = std::filesystem::path(source) / "content" / "scripts";
  std::vector<std::string> names;
  // Looks into the scripts folder and its MP subfolder, and no deeper. A build file there has the
  // same .txt extension as the descriptions and is left out by its stem. Names from the subfolder
  // keep their "MP/" in front, so the files are written to the matching place.
  for (const char* sub : {"", "MP"})
    for (const auto& entry : std::filesystem::directory_iterator(folder / sub))
      if (entry.path().extension() == ".txt" && entry.path().stem() != "CMakeLists")
        names.push_back((std::string(sub).empty() ? "" : std::string(sub) + "/") + entry.path().stem().string());
  // A directory is listed in no fixed order, so the names are sorted to make runs and their
  // messages comparable.
  std::sort(names.begin(), names.end());
  // A lower bound, not the exact number, so that missions can be added freely while an empty or
  // wrong folder still fails.
  ASSERT_GE(names.size(), 12u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::ifstream in(folder / (name + ".txt"));
    // Reads the file character by character with its spaces and line breaks intact. The extra
    // parentheses around the first argument are needed, as without them the line would declare a
    // function.
    const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string path = "Scripts/" + name + ".qzScript";
    WriteMissionFile(path, description);
    qzWideString wide = WideFromNarrow(path.c_str());
    // The file helpers of the tests take forward slashes, while the document is given backslashes,
    // so "Scripts/MP/X.qzScript" is opened as "Scripts\MP\X.qzScript".
    std::replace(wide.begin(), wide.end(), u'/', u'\\');
    // A new document for each sample, so no nodes or roots of the previous mission can end up in
    // the next file.
    CVantoralEditorDoc sample;
    LogCapture log;
    ASSERT_TRUE(sample.OnOpenDocument(wide));
    EXPECT_EQ(log.Count("Unknown ClassID"), 0) << log.All();
    // rfind with position 0 can match only at the very start, so this is a test for the prefix. A
    // node that was loaded without an editor class would show a name that does not begin with
    // qzEdit.
    for (qzEditLabelNode* node : sample.nodes) EXPECT_EQ(TypeName(*node).rfind("qzEdit", 0), 0u) << TypeName(*node);
    // Saved over itself as the menu's Save does: a sample's other roots
    // (the street spawners, started on their own) stay with its mission.
    const std::string original = FileBytes(path);
    // Drops messages from earlier steps, so the list compared below holds nothing but what the
    // save puts up.
    ui.boxes.clear();
    ASSERT_TRUE(sample.OnSaveDocument(wide));
    // Exactly one box, the confirmation with a single OK button. A warning or a question asked
    // during the save would make the list longer and fail here.
    EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Mission saved", "Ostravel", kBoxOk}}));
    // The bytes were read before the save, which writes over the same path. Reading them
    // afterwards would compare the new file with itself.
    EXPECT_EQ(FileBytes(path), original);
  }
}

}  // namespace
