// The editor document: a new mission, opening and saving ".qzScript" files
// with the game's serialiser (checked against the construct description),
// what a save leaves out, files from other versions, and files that fail.
#include "editor/edit_selection.h"
#include "editor/editor_document.h"
#include "editor/nodes/edit_mission.h"
#include "editor/nodes/edit_time_trigger.h"
#include "multiplayer/net/net_host_node.h"
#include "script/serialize.h"
#include "tests/editor/editor_fixture.h"

namespace {

class DocumentTest : public EditorTest {
 protected:
  template <class T>
  static T* As(qzEditLabelNode* node) {
    return dynamic_cast<T*>(node);
  }
  static std::string Labels(const CVantoralEditorDoc& document) {
    std::string out;
    for (qzEditLabelNode* node : document.nodes)
      out += Utf8(node->title) + " " + RectText(node->GetRect()) + " '" + Utf8(node->label.GetLine(0)) + "';";
    return out;
  }
  // The python description's file from JSON, written under the game folder.
  void BuildFixture(const std::string& path, const std::string& json) {
    Write("fixture.json", json);
    Run(EditorScript("qzscript_format.py") + " build '" + path + "' < fixture.json");
  }
};

TEST_F(DocumentTest, ANewMissionHoldsTheRootAloneAtOneHundredOneHundred) {
  CVantoralEditorDoc document;
  EXPECT_EQ(qzEditorScene, document.scene.get());
  ASSERT_TRUE(document.OnNewDocument());
  ASSERT_EQ(document.nodes.size(), 1u);
  EXPECT_EQ(document.root, document.nodes[0]);
  EXPECT_NE(As<qzEditMission>(document.root), nullptr);
  EXPECT_EQ(RectText(document.root->GetRect()), "100,100,220,160");
  EXPECT_EQ(Utf8(document.root->title), "Mission");
  EXPECT_EQ(document.root->nodeKind, kMissionNodeKind);
  EXPECT_EQ(document.root->EntityId(), 3) << "the document's scene numbers from 3";
  EXPECT_FALSE(document.IsModified());
}

TEST_F(DocumentTest, SavingWritesTheRootAndWhatItReachesAsGameClasses) {
  CVantoralEditorDoc document;
  document.OnNewDocument();
  auto* mission = As<qzEditMission>(document.root);
  auto* first = new qzEditTimeTrigger;
  first->SetRect({300, 100, 450, 137});
  first->duration = 2.5f;
  document.AddNode(first);
  auto* second = new qzEditTimeTrigger;
  second->SetRect({300, 200, 450, 237});
  document.AddNode(second);
  auto* loose = new qzEditTimeTrigger;
  loose->SetRect({600, 600, 750, 637});
  document.AddNode(loose);
  mission->targets = {first->EntityId(), second->EntityId()};
  first->targets = {second->EntityId()};
  mission->missionName = 77;
  mission->teams = {{1, 5, {u"Scooter1"}}};

  ui.answers = {kIdYes};
  EXPECT_TRUE(document.OnSaveDocument(u"Scripts\\Saved.qzScript"));
  EXPECT_EQ(ui.boxes,
            (std::vector<Box>{{"1 node is not linked from the mission and will not be saved. Save without it?",
                               "Ostravel", kBoxYesNo | kBoxIconWarning},
                              {"Mission saved", "Ostravel", kBoxOk}}));
  EXPECT_EQ(
      Outline("Scripts/Saved.qzScript"),
      "version 35\n"
      "roots #0\n"
      "#0 qzStartTrigger rect=100,100,220,160 targets=#1,#2 aiMode=2 allowStart=0 contacts=0 "
      "forcedCars=[{\"colour\":0,\"name\":\"\"},{\"colour\":0,\"name\":\"\"},{\"colour\":0,\"name\":\"\"},"
      "{\"colour\":0,\"name\":\"\"}] imageName= internalName= missionDescription=0 missionName=77 money=0 "
      "multiplayer=0 pauseOnStart=0 playOnce=1 respect=0 teams=[{\"cars\":[\"Scooter1\"],\"index\":1,\"name\":5}]\n"
      "#1 qzTimeTrigger rect=300,100,450,137 targets=#2 duration=2.5\n"
      "#2 qzTimeTrigger rect=300,200,450,237 targets= duration=0.0\n")
      << "only game classes, and the loose node is left out";

  CVantoralEditorDoc reopened;
  EXPECT_TRUE(reopened.OnOpenDocument(u"Scripts\\Saved.qzScript"));
  EXPECT_EQ(Labels(reopened),
            "Mission 100,100,220,160 '';Time Trigger 300,100,450,137 'Time: 2.50';"
            "Time Trigger 300,200,450,237 'Time: 0.00';")
      << "boxes and labels come back; the unreachable node does not";
  ASSERT_EQ(reopened.nodes.size(), 3u);
  auto* root = As<qzEditMission>(reopened.root);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root, reopened.nodes[0]);
  EXPECT_EQ(root->targets, (std::vector<int32_t>{reopened.nodes[1]->EntityId(), reopened.nodes[2]->EntityId()}));
  EXPECT_EQ(As<qzEditTimeTrigger>(reopened.nodes[1])->targets, std::vector<int32_t>{reopened.nodes[2]->EntityId()});
  EXPECT_EQ(root->missionName, 77);
  qzWideString name;
  root->GetTypeName(name);
  EXPECT_EQ(Utf8(name), "qzEditMission");
}

// Save left out every node no link reaches from the mission and still said
// "Mission saved". It asks now, and No writes nothing: such nodes cannot be
// kept as roots of their own, since the game starts every root.
TEST_F(DocumentTest, SavingAsksBeforeItLeavesOutNodesNoLinkReaches) {
  CVantoralEditorDoc document;
  document.OnNewDocument();
  std::vector<qzEditTimeTrigger*> loose;
  for (int32_t i = 0; i < 3; ++i) {
    loose.push_back(new qzEditTimeTrigger);
    loose.back()->SetRect({300, 100 + 100 * i, 450, 137 + 100 * i});
    document.AddNode(loose.back());
  }
  const Box three{"3 nodes are not linked from the mission and will not be saved. Save without them?", "Ostravel",
                  kBoxYesNo | kBoxIconWarning};
  Write("Scripts/Loose.qzScript", "kept");
  ui.answers = {kIdNo};
  EXPECT_FALSE(document.OnSaveDocument(u"Scripts\\Loose.qzScript"));
  EXPECT_EQ(ui.boxes, std::vector<Box>{three});
  EXPECT_EQ(FileBytes("Scripts/Loose.qzScript"), "kept") << "No writes nothing";

  ui.boxes.clear();
  ui.answers = {kIdYes};
  EXPECT_TRUE(document.OnSaveDocument(u"Scripts\\Loose.qzScript"));
  EXPECT_EQ(ui.boxes, (std::vector<Box>{three, {"Mission saved", "Ostravel", kBoxOk}}));
  CVantoralEditorDoc reopened;
  reopened.OnOpenDocument(u"Scripts\\Loose.qzScript");
  EXPECT_EQ(reopened.nodes.size(), 1u) << "the mission node alone";

  // Linked from the mission, directly or through another node, they go
  // without a question.
  As<qzEditMission>(document.root)->targets = {loose[0]->EntityId()};
  loose[0]->targets = {loose[1]->EntityId(), loose[2]->EntityId()};
  ui.boxes.clear();
  EXPECT_TRUE(document.OnSaveDocument(u"Scripts\\Loose.qzScript"));
  EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Mission saved", "Ostravel", kBoxOk}}));
}

// A chain of links nested deeper than the reader takes lost its tail while
// the box said "Mission saved". The box now counts the nodes left out.
TEST_F(DocumentTest, SavingSaysHowManyNodesAChainTooDeepForTheFileLeavesOut) {
  CVantoralEditorDoc document;
  document.OnNewDocument();
  std::vector<int32_t>* links = &As<qzEditMission>(document.root)->targets;
  auto lengthen = [&](int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      auto* next = new qzEditTimeTrigger;
      next->SetRect({0, 0, 150, 37});
      document.AddNode(next);
      *links = {next->EntityId()};
      links = &next->targets;
    }
  };
  const struct {
    int32_t more;  // triggers added to the chain
    const char* box;
    uint32_t style;
  } steps[] = {
      {kMaxDefinitionDepth - 1, "Mission saved", kBoxOk},
      {1,
       "Not every node could be saved: 1 node lies deeper in a chain of links than the 4096 levels a mission file "
       "can hold and was left out.",
       kBoxOk | kBoxIconWarning},
      {104,
       "Not every node could be saved: 105 nodes lie deeper in a chain of links than the 4096 levels a mission "
       "file can hold and were left out.",
       kBoxOk | kBoxIconWarning},
  };
  for (const auto& step : steps) {
    lengthen(step.more);
    SCOPED_TRACE(document.nodes.size());
    ui.boxes.clear();
    EXPECT_TRUE(document.OnSaveDocument(u"Deep.qzScript")) << "what fits is written";
    EXPECT_EQ(ui.boxes, (std::vector<Box>{{step.box, "Ostravel", step.style}})) << "and no question: all are linked";
  }
  ui.boxes.clear();
  CVantoralEditorDoc reopened;
  reopened.OnOpenDocument(u"Deep.qzScript");
  EXPECT_EQ(reopened.nodes.size(), static_cast<size_t>(kMaxDefinitionDepth));
  EXPECT_TRUE(ui.boxes.empty()) << "the file is whole";
}

TEST_F(DocumentTest, ASelectionSavesItsNodesAsRootsAndTheFirstRootBecomesTheRoot) {
  CVantoralEditorDoc document;
  document.OnNewDocument();
  auto* a = new qzEditTimeTrigger;
  a->SetRect({0, 0, 150, 37});
  document.AddNode(a);
  auto* b = new qzEditTimeTrigger;
  b->SetRect({0, 100, 150, 137});
  b->duration = 1.0f;
  document.AddNode(b);
  a->targets = {b->EntityId()};
  EXPECT_TRUE(document.SaveSelection(u"Part.qzScript", {b->EntityId(), a->EntityId()}));
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(Outline("Part.qzScript"),
            "version 35\nroots #0 #1\n#0 qzTimeTrigger rect=0,100,150,137 targets= duration=1.0\n"
            "#1 qzTimeTrigger rect=0,0,150,37 targets=#0 duration=0.0\n");

  // The first root, here a time trigger, may be deleted: the next root takes
  // its place, where the document used to keep none and could never be
  // saved again.
  CVantoralEditorDoc reopened;
  reopened.OnOpenDocument(u"Part.qzScript");
  ASSERT_EQ(reopened.nodes.size(), 2u);
  EXPECT_EQ(reopened.root, reopened.nodes[0]);
  qzEditLabelNode* next = reopened.nodes[1];
  qzEditSelection view;
  view.SetDocument(&reopened);
  view.Select(reopened.root, true);
  view.DeleteSelectedNodes();
  EXPECT_TRUE(ui.boxes.empty()) << "an ordinary node goes without a word";
  ASSERT_EQ(reopened.root, next);
  EXPECT_TRUE(reopened.OtherRoots().empty());
  EXPECT_TRUE(reopened.OnSaveDocument(u"Part.qzScript"));
  EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Mission saved", "Ostravel", kBoxOk}}));
  EXPECT_EQ(Outline("Part.qzScript"),
            "version 35\nroots #0\n#0 qzTimeTrigger rect=0,0,150,37 targets=null duration=0.0\n")
      << "its link to the deleted node is a null";

  // The last root deleted: the document has no root, where it used to keep
  // a freed one and crash on saving.
  view.Select(reopened.root, true);
  view.DeleteSelectedNodes();
  EXPECT_EQ(reopened.root, nullptr);
  ui.boxes.clear();
  Write("Part.qzScript", "kept");
  EXPECT_FALSE(reopened.OnSaveDocument(u"Part.qzScript"));
  EXPECT_EQ(ui.boxes, (std::vector<Box>{{"The mission has no root node", "Ostravel", kBoxOk}}));
  EXPECT_EQ(FileBytes("Part.qzScript"), "kept") << "nothing is written";
  EXPECT_FALSE(reopened.SaveMission(u"Part.qzScript"));
  view.SetDocument(nullptr);
}

// Save kept only what the mission node reaches: a mission's street spawners,
// started as roots of their own, were dropped without a word. The other
// roots are saved in the file's order, a null root as a null, and a root the
// mission node also links to as the reference it was.
TEST_F(DocumentTest, SavingKeepsTheOtherRootsTheFileWasOpenedWith) {
  WriteMissionFile("Scripts/Roots.qzScript",
                   "roots m w null t\n"
                   "node m qzStartTrigger\n rect 100 100 220 160\n targets a t\n"
                   "node a qzTimeTrigger\n rect 400 100 550 137\n duration 2\n"
                   "node w qzTimeTrigger\n rect 100 300 250 337\n duration 9\n"
                   "node t qzTimeTrigger\n rect 100 500 250 537\n duration 3\n");
  const std::string original = FileBytes("Scripts/Roots.qzScript");
  {
    CVantoralEditorDoc document;
    document.OnOpenDocument(u"Scripts\\Roots.qzScript");
    ASSERT_EQ(document.nodes.size(), 4u);
    EXPECT_TRUE(ui.boxes.empty()) << "read whole";
    EXPECT_TRUE(document.OnSaveDocument(u"Scripts\\Roots.qzScript"));
    EXPECT_EQ(FileBytes("Scripts/Roots.qzScript"), original) << "saved by the menu's Save, byte for byte";
    EXPECT_EQ(Outline("Scripts/Roots.qzScript"),
              "version 35\nroots #0 #3 null #2\n"
              "#0 qzStartTrigger rect=100,100,220,160 targets=#1,#2 aiMode=2 allowStart=0 contacts=0 "
              "forcedCars=[{\"colour\":0,\"name\":\"\"},{\"colour\":0,\"name\":\"\"},{\"colour\":0,\"name\":\"\"},"
              "{\"colour\":0,\"name\":\"\"}] imageName= internalName= missionDescription=0 missionName=0 money=0 "
              "multiplayer=0 pauseOnStart=0 playOnce=1 respect=0 teams=[]\n"
              "#1 qzTimeTrigger rect=400,100,550,137 targets= duration=2.0\n"
              "#2 qzTimeTrigger rect=100,500,250,537 targets= duration=3.0\n"
              "#3 qzTimeTrigger rect=100,300,250,337 targets= duration=9.0\n");

    // A root that is deleted goes; the others stay, in order.
    qzEditSelection view;
    view.SetDocument(&document);
    view.Select(document.nodes[3], true);
    view.DeleteSelectedNodes();
    EXPECT_TRUE(document.SaveMission(u"Scripts\\Fewer.qzScript"));
    const std::string fewer = Outline("Scripts/Fewer.qzScript");
    EXPECT_EQ(fewer.substr(0, fewer.find("\n#0 ") + 1), "version 35\nroots #0 null #2\n");
    EXPECT_EQ(fewer.find("duration=9.0"), std::string::npos) << fewer;
    view.SetDocument(nullptr);
  }
  // A new mission has no other roots.
  CVantoralEditorDoc fresh;
  fresh.OnNewDocument();
  EXPECT_TRUE(fresh.SaveMission(u"Scripts\\New.qzScript"));
  EXPECT_EQ(Outline("Scripts/New.qzScript").substr(0, 20), "version 35\nroots #0\n");
}

// A name no file has yet opened with "the file is missing" and a document
// without a mission node, which no Save could write. It is a new mission,
// as File, New makes it, that Save writes under the name.
TEST_F(DocumentTest, ANameNoFileHasYetOpensAsANewMissionSavedThere) {
  CVantoralEditorDoc fresh;
  fresh.OnNewDocument();
  ASSERT_TRUE(fresh.SaveMission(u"Fresh.qzScript"));
  for (const char* name : {"Scripts/New one.qzScript", "Scripts/Not yet/New.qzScript"}) {
    SCOPED_TRACE(name);
    ui.boxes.clear();
    const qzWideString path = WideFromNarrow(name);
    CVantoralEditorDoc document;
    EXPECT_TRUE(document.OnOpenDocument(path));
    EXPECT_TRUE(ui.boxes.empty());
    ASSERT_EQ(document.nodes.size(), 1u);
    EXPECT_EQ(document.root, document.nodes[0]);
    EXPECT_NE(As<qzEditMission>(document.root), nullptr);
    EXPECT_EQ(RectText(document.root->GetRect()), "100,100,220,160");
    EXPECT_TRUE(document.ReadInPart().empty());
    EXPECT_TRUE(document.OnSaveDocument(path));
    EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Mission saved", "Ostravel", kBoxOk}}));
    EXPECT_EQ(FileBytes(name), FileBytes("Fresh.qzScript"));
  }
}

TEST_F(DocumentTest, ACurrentFileWhoseRootReachesEveryNodeSavesByteForByte) {
  // One from the construct description, one from the independent writer.
  WriteMissionFile("Written.qzScript",
                   "roots m\nnode m qzStartTrigger\n rect 100 100 220 160\n internalName \"Edited\"\n"
                   " team 0 4 \"Scooter1\" \"Van\"\n forcedCar 3 \"Bus\" 2\n targets a b a\n"
                   "node a qzTimeTrigger\n duration 2.5\n rect 400 100 550 137\n targets b m null\n"
                   "node b qzTimeTrigger\n duration -1\n rect 400 300 550 337\n");
  BuildFixture("Whole.qzScript", R"({"version": 35, "roots": [
    {"index": 0, "class": "qzStartTrigger", "fields": {
      "pauseOnStart": 1, "allowStart": 1, "missionName": 12, "missionDescription": 13, "internalName": "M1",
      "imageName": "Pic", "multiplayer": 1, "respect": 5, "money": 600, "contacts": 2, "aiMode": 7, "playOnce": 0,
      "teams": [{"index": 2, "name": 9, "cars": ["A", "B"]}, {"index": 6, "name": 1, "cars": []}],
      "forcedCars": [{"name": "X", "colour": 3}, {"name": "", "colour": -1}, {"name": "Y", "colour": 0},
                     {"name": "", "colour": 2147483647}],
      "trigger": {"rect": [100, 100, 220, 160], "targets": [
        {"index": 1, "class": "qzTimeTrigger", "fields": {"duration": 3.25, "trigger": {
          "rect": [-40, 300, 110, 337], "targets": [{"ref": 0}, {"index": 2, "null": true}]}}},
        {"ref": 1},
        {"index": 3, "class": "qzTimeTrigger", "fields": {"duration": -1.5, "trigger": {"rect": [5, 6, 7, 8]}}}
      ]}}}]})");
  for (const char* name : {"Written", "Whole"}) {
    const std::string original = FileBytes(std::string(name) + ".qzScript");
    ASSERT_GT(original.size(), 100u) << name;
    CVantoralEditorDoc document;
    document.OnOpenDocument(WideFromNarrow(name) + u".qzScript");
    EXPECT_EQ(document.nodes.size(), 3u) << name;
    EXPECT_TRUE(document.SaveMission(u"Again.qzScript"));
    EXPECT_EQ(FileBytes("Again.qzScript"), original) << name;
  }
}

TEST_F(DocumentTest, AnOlderFileSavesAsTheCurrentVersionWithDefaults) {
  WriteMissionFile("Old.qzScript",
                   "version 12\nroots m\nnode m qzStartTrigger\n rect 100 100 220 160\n targets t\n"
                   "node t qzTimeTrigger\n duration 4\n rect 0 0 150 37\n");
  CVantoralEditorDoc document;
  document.OnOpenDocument(u"Old.qzScript");
  ASSERT_EQ(document.nodes.size(), 2u);
  EXPECT_NE(As<qzEditMission>(document.root), nullptr);
  EXPECT_EQ(Utf8(document.nodes[1]->label.GetLine(0)), "Time: 4.00");
  EXPECT_TRUE(document.SaveMission(u"New.qzScript"));
  EXPECT_EQ(Outline("New.qzScript"),
            "version 35\nroots #0\n"
            "#0 qzStartTrigger rect=100,100,220,160 targets=#1 aiMode=2 allowStart=0 contacts=0 "
            "forcedCars=[{\"colour\":0,\"name\":\"\"},{\"colour\":0,\"name\":\"\"},{\"colour\":0,\"name\":\"\"},"
            "{\"colour\":0,\"name\":\"\"}] imageName= internalName= missionDescription=0 missionName=0 money=0 "
            "multiplayer=0 pauseOnStart=0 playOnce=1 respect=0 teams=[]\n"
            "#1 qzTimeTrigger rect=0,0,150,37 targets= duration=4.0\n");
}

// A file read only in part opened without a word, and Save then wrote the
// part over the whole. Now a box says where reading stopped, and the
// document remembers it: Save over that file asks first, No writes nothing.
TEST_F(DocumentTest, FilesThatFailOpenWithWhatWasReadBeforeTheFaultAndSayWhere) {
  std::vector<uint8_t> second;
  std::string error;
  ASSERT_TRUE(WriteMission("roots m\nnode m qzStartTrigger\n", second, error)) << error;
  const std::string whole = "roots m\nnode m qzStartTrigger\n targets t\nnode t qzTimeTrigger\n";
  const struct {
    const char* why;
    std::string description;  // empty: a folder of the file's name
    size_t nodes;
    bool root;
    const char* stopped;     // the box's reason and place
    std::string after = {};  // bytes after the description's
  } cases[] = {
      {"a folder of the file's name", "", 0, false, ": the file cannot be read"},
      {"a file too short for its header", "version 35\nroots\ntruncate 8\n", 0, false,
       ": the file holds 8 bytes, fewer than a mission's header"},
      {"another format", "format 4\nroots m\nnode m qzStartTrigger\n", 0, false,
       ": the file's format is 4, not a serialisation dump's (at byte 7)"},
      {"a class the editor does not know, after the root",
       "roots m\nnode m qzStartTrigger\n targets t u\nnode t qzTimeTrigger\nnode u ?qzNoSuchNode\n", 2, true,
       ": the class ID 1171560763 names no node class (at byte 155)"},
      {"a count that lies", "roots m\nnode m qzStartTrigger\n targets !count 1000 t\nnode t qzTimeTrigger\n", 1, true,
       ": a count of 1000 cannot fit in the 32 bytes left (at byte 115)"},
      {"a reference to an index never defined", "roots m\nnode m qzStartTrigger\n targets t @7\nnode t qzTimeTrigger\n",
       2, true, ": the file ends early (at byte 155)"},
      {"an early end", "roots m\nnode m qzStartTrigger\n targets t\nnode t qzTimeTrigger\ntruncate 140\n", 2, true,
       ": the file ends early (at byte 139)"},
      // The game reads the mission and leaves the rest; Save would drop it.
      {"a second mission after the first", whole, 2, true, ": 119 bytes after the mission's end (at byte 151)",
       std::string(second.begin(), second.end())},
      {"a line break after the mission", whole, 2, true, ": 1 byte after the mission's end (at byte 151)", "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ui.boxes.clear();
    std::filesystem::remove(std::filesystem::path(dir_.Path()) / "Bad.qzScript");
    if (c.description.empty()) std::filesystem::create_directory(std::filesystem::path(dir_.Path()) / "Bad.qzScript");
    else WriteMissionFile("Bad.qzScript", c.description);
    if (!c.after.empty()) Write("Bad.qzScript", FileBytes("Bad.qzScript") + c.after);
    const std::string original = c.description.empty() ? "" : FileBytes("Bad.qzScript");
    CVantoralEditorDoc document;
    EXPECT_TRUE(document.OnOpenDocument(u"Bad.qzScript"));
    EXPECT_EQ(document.nodes.size(), c.nodes);
    EXPECT_EQ(document.root != nullptr, c.root);
    EXPECT_EQ(ui.boxes, (std::vector<Box>{{std::string("Reading Bad.qzScript stopped") + c.stopped +
                                               ".\nOnly what was read before is open; Save asks before it writes "
                                               "over the file.",
                                           "Ostravel", kBoxOk | kBoxIconWarning}}));
    EXPECT_EQ(Utf8(document.ReadInPart()), "Bad.qzScript");
    if (!c.root) continue;
    // Save over the file asks; No leaves it as it was.
    const Box question{
        "Bad.qzScript was read only in part. Saving writes what was read over the whole file.\n"
        "Save over it anyway?",
        "Ostravel", kBoxYesNo | kBoxIconWarning};
    ui.boxes.clear();
    ui.answers = {kIdNo};
    EXPECT_FALSE(document.OnSaveDocument(u"Bad.qzScript"));
    EXPECT_EQ(ui.boxes, std::vector<Box>{question});
    EXPECT_EQ(FileBytes("Bad.qzScript"), original);
    // Elsewhere it saves freely.
    ui.boxes.clear();
    EXPECT_TRUE(document.OnSaveDocument(u"Elsewhere.qzScript"));
    EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Mission saved", "Ostravel", kBoxOk}}));
    // Yes writes it, and the file then holds what the document does.
    ui.boxes.clear();
    ui.answers = {kIdYes};
    EXPECT_TRUE(document.OnSaveDocument(u"Bad.qzScript"));
    EXPECT_EQ(ui.boxes, (std::vector<Box>{question, {"Mission saved", "Ostravel", kBoxOk}}));
    EXPECT_EQ(FileBytes("Bad.qzScript"), FileBytes("Elsewhere.qzScript"));
    EXPECT_TRUE(document.ReadInPart().empty());
    ui.boxes.clear();
    EXPECT_TRUE(document.OnSaveDocument(u"Bad.qzScript"));
    EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Mission saved", "Ostravel", kBoxOk}})) << "no question once it is saved";
  }
  // A file read whole is not marked.
  ui.boxes.clear();
  WriteMissionFile("Good.qzScript", "roots m\nnode m qzStartTrigger\n");
  CVantoralEditorDoc good;
  good.OnOpenDocument(u"Good.qzScript");
  EXPECT_TRUE(good.ReadInPart().empty());
  EXPECT_TRUE(ui.boxes.empty());
}

// The changed mark is what closing asks about, so only a save that wrote the
// mission's own file clears it: a save that failed or was refused, and Run
// mission's copy, leave the work counted as unsaved. A mission just opened
// counts as unchanged.
TEST_F(DocumentTest, OnlyASaveThatWroteTheFileClearsTheChangedMark) {
  Write("Blocked", "a file where a folder should be");
  WriteMissionFile("Cut.qzScript", "roots m\nnode m qzStartTrigger\n targets t\nnode t qzTimeTrigger\ntruncate 140\n");
  CVantoralEditorDoc document;
  document.OnOpenDocument(u"Cut.qzScript");
  ASSERT_NE(document.root, nullptr);
  EXPECT_FALSE(document.IsModified()) << "opened";
  const struct {
    const char* what;
    const char16_t* path;
    int32_t answer;  // to the question a file read in part asks
    bool marked;
  } saves[] = {
      {"Run mission's copy", nullptr, kIdOk, true},
      {"a file that cannot be written", u"Blocked\\Mission.qzScript", kIdOk, true},
      {"over the file read in part, answered No", u"Cut.qzScript", kIdNo, true},
      {"elsewhere", u"Elsewhere.qzScript", kIdOk, false},
  };
  for (const auto& save : saves) {
    SCOPED_TRACE(save.what);
    document.SetModifiedFlag();
    ui.answers = {save.answer};
    if (save.path) document.OnSaveDocument(save.path);
    else EXPECT_TRUE(document.SaveMission(u"Temp.qzScript"));
    EXPECT_EQ(document.IsModified(), save.marked);
  }
}

// Saving reported "Mission saved" although nothing could be written.
TEST_F(DocumentTest, AFileThatCannotBeWrittenIsReportedNotSaved) {
  Write("Blocked", "a file where a folder should be");
  CVantoralEditorDoc document;
  document.OnNewDocument();
  EXPECT_FALSE(document.OnSaveDocument(u"Blocked\\Mission.qzScript"));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0], (Box{"Mission not saved: Blocked\\Mission.qzScript cannot be written", "Ostravel",
                              kBoxOk | kBoxIconError}));
}

}  // namespace
