// A race on the canvas: the finish's four kinds of links stand in the race's
// own lists and come back from a file unchanged; what the checkpoint's and
// the finish's dialogs store is what an independent reading of the saved
// file finds; and over a game with a video a finish in a document is no race
// of the game's and builds no bonus model, while the game's own load of the
// same file still does both.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_document.h"
#include "editor/nodes/edit_action_nodes.h"
#include "editor/nodes/edit_flow_nodes.h"
#include "editor/nodes/edit_race_nodes.h"
#include "editor/nodes/edit_trigger_nodes.h"
#include "editor/tool_table.h"
#include "engine/core/scene.h"
#include "multiplayer/net/net_host_node.h"
#include "script/script_loading.h"
#include "script/serialize.h"
#include "tests/editor/editor_fixture.h"
#include "tests/engine/gui/gui_fixture.h"

namespace {

// A race of one lap gate: the finish takes its racers from a car, fires the
// gate after each lap, the end of the game when a human won and a dummy when
// none did; the gate closes a second one.
const char* const kRaceMission =
    "roots m\n"
    "node m qzStartTrigger\n rect 100 100 220 160\n targets f\n"
    "node f qzFinish\n rect 400 100 550 137\n laps 3\n loseTargets lose\n lapTargets gate\n racers car\n"
    " bonusModel \"Models\\\\Cup.QZM\"\n bonusText 60051\n targets win\n"
    "node lose qzDummyTrigger\n rect 700 100 850 137\n"
    "node gate qzCheckpoint\n rect 700 200 850 237\n position 1 2 3\n hidden 1\n time 4.5\n alternates other\n"
    "node other qzCheckpoint\n rect 700 300 850 337\n"
    "node car qzCreateCar\n rect 700 400 850 437\n"
    "node win qzEndGame\n rect 700 500 850 537\n success 1\n";

template <class T>
T* FindNode(CVantoralEditorDoc& document, int skip = 0) {
  for (qzEditLabelNode* node : document.nodes)
    if (auto* found = dynamic_cast<T*>(node))
      if (skip-- == 0) return found;
  return nullptr;
}

std::vector<int32_t> RaceLinkIds(qzEditNode& node, int32_t kind) {
  std::vector<int32_t> ids;
  node.ForEachLinkId(kind, [&](int32_t id) { ids.push_back(id); });
  return ids;
}

// A scene for the game's own load, which leaves its entities to their scene.
class RaceGameScene : public qzScene {
 public:
  ~RaceGameScene() override {
    while (!Entities().empty()) delete Entities().begin()->second;
  }
  int32_t NewId() override { return nextId_++; }
};

class RaceNodesTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    BuildToolTable();
  }
};

TEST_F(RaceNodesTest, TheFinishKeepsEachKindOfLinkInItsOwnListThroughAFile) {
  WriteMissionFile("Scripts/Race.qzScript", kRaceMission);
  CVantoralEditorDoc document;
  ASSERT_TRUE(document.OnOpenDocument(u"Scripts\\Race.qzScript"));
  auto* finish = FindNode<qzEditFinish>(document);
  auto* gate = FindNode<qzEditCheckpoint>(document);
  auto* other = FindNode<qzEditCheckpoint>(document, 1);
  ASSERT_TRUE(finish && gate && other);
  const int32_t win = FindNode<qzEditEndGame>(document)->EntityId();
  const int32_t lose = FindNode<qzEditDummyTrigger>(document)->EntityId();
  const int32_t car = FindNode<qzEditCreateCarTrigger>(document)->EntityId();

  EXPECT_EQ(RaceLinkIds(*finish, kLinkNormal), std::vector<int32_t>{win});
  EXPECT_EQ(RaceLinkIds(*finish, kLinkSubject), std::vector<int32_t>{car}) << "the racers";
  EXPECT_EQ(RaceLinkIds(*finish, kLinkTarget), std::vector<int32_t>{gate->EntityId()}) << "fired after each lap";
  EXPECT_EQ(RaceLinkIds(*finish, kLinkAlternate), std::vector<int32_t>{lose}) << "fired when no human won";
  EXPECT_EQ(RaceLinkIds(*gate, kLinkAlternate), std::vector<int32_t>{other->EntityId()});
  EXPECT_EQ(finish->label.GetLine(0), u"");
  EXPECT_EQ(finish->label.GetLine(1), u"") << "loading fills no line";
  EXPECT_EQ(Utf8(gate->label.GetLine(0)) + "|" + Utf8(gate->label.GetLine(1)), "Time = 4.50|Hidden = True");

  ASSERT_TRUE(document.SaveMission(u"Scripts\\Again.qzScript"));
  EXPECT_EQ(FileBytes("Scripts/Again.qzScript"), FileBytes("Scripts/Race.qzScript"));
}

// The checkpoint's and the finish's dialog results, read back from the saved
// file by the construct description rather than by the game's own Load.
TEST_F(RaceNodesTest, DialogResultsAreWhatTheSavedFileHolds) {
  CVantoralEditorDoc document;
  document.OnNewDocument();
  qzEditLabelNode* finish = ToolFactory(60)->CreateNew();
  finish->SetRect({400, 100, 550, 137});
  document.AddNode(finish);
  qzEditLabelNode* gate = ToolFactory(59)->CreateNew();
  gate->SetRect({700, 100, 850, 137});
  document.AddNode(gate);
  document.root->AddLink(finish, kLinkNormal);
  finish->AddLink(gate, kLinkNormal);

  ui.steps.push_back([](qzEditDialog& d) {
    Type(d, 1119, u"0");
    Type(d, 1120, u"Models\\Cup.QZM");
    Type(d, 1121, u"-3");
    d.OnOK();
  });
  EXPECT_TRUE(finish->EditSettings(ui));
  ui.steps.push_back([](qzEditDialog& d) {
    Type(d, 1101, u"Arch.QZM");
    Type(d, 1103, u"Ding.WAV");
    Type(d, 1102, u"Dot.QZT");
    Type(d, 1120, u"12.5");
    d.Control(1033)->check = 1;
    d.Control(1035)->check = 1;
    d.OnOK();
  });
  EXPECT_TRUE(gate->EditSettings(ui));
  ASSERT_TRUE(document.SaveMission(u"Scripts\\Dialogs.qzScript"));
  const std::string outline = Outline("Scripts/Dialogs.qzScript");
  EXPECT_NE(outline.find("qzFinish rect=400,100,550,137 targets=#2 bonusModel=Models\\Cup.QZM bonusText=-3 "
                         "lapTargets=[] laps=0 loseTargets=[] racers=[]"),
            std::string::npos)
      << outline;
  EXPECT_NE(outline.find("qzCheckpoint rect=700,100,850,137 targets= alternates=[] alwaysVisible=1 hidden=0 "
                         "hud=Dot.QZT model=Arch.QZM position=[0.0,0.0,0.0] rotation=[0.0,0.0,0.0,1.0] silent=1 "
                         "sound=Ding.WAV time=12.5"),
            std::string::npos)
      << outline;
}

// Over a running game the engine has a video. A finish's game Load builds its
// bonus model then, and every finish the game makes joins the list of race
// controllers that the test start sets racing. A finish in a document does
// neither: its Load reads the fields only, unlike a node's usual Load that
// runs the game's whole Load, since the model is the game's to show and a
// race on the canvas must never run.
class RaceNodesOverGameTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    BuildToolTable();
  }
};

TEST_F(RaceNodesOverGameTest, AFinishInADocumentIsNoRaceAndBuildsNoBonusModel) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WriteMission(kRaceMission, bytes, error)) << error;
  Write("Scripts/Race.qzScript", std::string(bytes.begin(), bytes.end()));
  ASSERT_NE(g_engine->Video(), nullptr);
  const size_t racesBefore = qzFinishList.size();

  {
    BuildScriptFactoryList();
    RaceGameScene scene;
    qzSerializeLoad reader;
    reader.scene = &scene;
    RegisterScriptFactories(reader);
    std::vector<int32_t> roots;
    reader.LoadFile(u"Scripts\\Race.qzScript", roots, true);
    ASSERT_EQ(qzFinishList.size(), racesBefore + 1) << "the game's own finish is a race";
    EXPECT_NE(qzFinishList.back()->BonusModel(), nullptr) << "the game's load builds the model";
    EXPECT_EQ(qzFinishList.back()->lapCount, 3);
  }
  ASSERT_EQ(qzFinishList.size(), racesBefore);

  CVantoralEditorDoc document;
  ASSERT_TRUE(document.OnOpenDocument(u"Scripts\\Race.qzScript"));
  auto* finish = FindNode<qzEditFinish>(document);
  ASSERT_NE(finish, nullptr);
  EXPECT_EQ(finish->lapCount, 3);
  EXPECT_EQ(Utf8(finish->bonusModelName), "Models\\Cup.QZM");
  EXPECT_EQ(finish->bonusTextKey, 60051);
  EXPECT_EQ(finish->BonusModel(), nullptr);
  std::unique_ptr<qzEditLabelNode> placed(ToolFactory(60)->CreateNew());
  EXPECT_EQ(qzFinishList.size(), racesBefore) << "neither a loaded nor a placed finish is the game's";
}

}  // namespace
