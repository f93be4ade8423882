// A person's session with the editor: a new mission built with the palette's
// tools, edited, saved and opened again; the mission and a selection handed
// to a running game; and the editor alone, with no game session.
#include "editor/edit_canvas.h"
#include "editor/editor_document.h"
#include "editor/nodes/edit_mission.h"
#include "editor/nodes/edit_time_trigger.h"
#include "editor/tool_table.h"
#include "framework/core/engine.h"
#include "multiplayer/net/net_host_node.h"
#include "script/logic_triggers.h"
#include "script/start_trigger.h"
#include "tests/editor/editor_fixture.h"
#include "tests/script/script_fixture.h"
#include "tests/support/log_capture.h"
#include "world/session/script_game.h"

namespace {

// The mission of the session: the root linked to two time triggers, the
// second set to 2.5 seconds in its dialog.
void BuildMission(qzEditCanvas& canvas, qzEditToolChoice& palette, ScriptedUi& ui) {
  palette.tool = 8;
  ClickAt(canvas, 400, 100);
  ClickAt(canvas, 400, 300);
  palette.tool = kToolNormalLink;
  DragAt(canvas, 150, 130, 450, 110);
  DragAt(canvas, 150, 130, 450, 310);
  palette.tool = kToolSelect;
  ui.steps.push_back([](qzEditDialog& d) {
    Type(d, 1011, u"2.5");
    d.OnOK();
  });
  canvas.OnLButtonDblClk(At(450, 310));
}

class EditorSessionTest : public ScriptFolderTest {
 protected:
  void SetUp() override {
    ScriptFolderTest::SetUp();
    // An engine started in the game folder, whose working folder the editor
    // restores after its file work.
    engine = std::make_unique<qzEngine>();
    previousEngine = g_engine;
    g_engine = engine.get();
    ResetEditorState();
    qzSetEditorUi(&ui);
    document.OnNewDocument();
    canvas.OnInitialUpdate(&document);
  }
  void TearDown() override {
    canvas.selection.SetDocument(nullptr);
    qzSetEditorUi(nullptr);
    ResetEditorState();
    g_engine = previousEngine;
    engine.reset();
    ScriptFolderTest::TearDown();
  }
  qzScriptGame* StartScriptGame() {
    auto* game = new qzScriptGame(u"Scripts\\Mission.qzScript");
    scene.AddEntity(game);
    session->currentGame = game;
    return game;
  }
  template <class T>
  std::vector<T*> InGame() {
    std::vector<T*> out;
    for (const auto& entry : Nodes())
      if (entry.second->GetTypeId() == T::kType.id) out.push_back(static_cast<T*>(entry.second));
    return out;
  }

  std::unique_ptr<qzEngine> engine;
  qzEngine* previousEngine = nullptr;
  ScriptedUi ui;
  CVantoralEditorDoc document;
  qzEditToolChoice palette;
  qzEditCanvas canvas{palette, nullptr};
};

TEST_F(EditorSessionTest, AMissionBuiltWithTheToolsSavesOpensAgainAndRunsInTheGame) {
  BuildMission(canvas, palette, ui);
  canvas.RunMission();
  EXPECT_FALSE(std::filesystem::exists("Temp.qzScript")) << "no script game runs yet: nothing is handed over";
  EXPECT_TRUE(document.IsModified()) << "closing asks to save the work";
  EXPECT_TRUE(document.OnSaveDocument(u"Scripts\\Edited.qzScript"));
  EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Mission saved", "Ostravel", kBoxOk}}));
  EXPECT_FALSE(document.IsModified()) << "saved, it closes without a question";

  CVantoralEditorDoc reopened;
  reopened.OnOpenDocument(u"Scripts\\Edited.qzScript");
  ASSERT_EQ(reopened.nodes.size(), 3u);
  std::vector<std::string> seen;
  for (qzEditLabelNode* node : reopened.nodes)
    seen.push_back(RectText(node->GetRect()) + " " + Utf8(node->title) + " '" + Utf8(node->label.GetLine(0)) + "'");
  EXPECT_EQ(seen, (std::vector<std::string>{"100,100,220,160 Mission ''", "400,100,550,137 Time Trigger 'Time: 0.00'",
                                            "400,300,550,337 Time Trigger 'Time: 2.50'"}));
  EXPECT_EQ(static_cast<qzEditMission*>(reopened.root)->targets,
            (std::vector<int32_t>{reopened.nodes[1]->EntityId(), reopened.nodes[2]->EntityId()}));

  StartScriptGame();
  canvas.RunMission();
  EXPECT_EQ(ui.boxes.size(), 1u) << "no box for the hand-over";
  EXPECT_EQ(Outline("Temp.qzScript").substr(0, 20), "version 35\nroots #0\n");
  ASSERT_EQ(InGame<qzStartTrigger>().size(), 1u);
  const std::vector<qzTimeTrigger*> timers = InGame<qzTimeTrigger>();
  ASSERT_EQ(timers.size(), 2u);
  for (qzTimeTrigger* timer : timers) {
    EXPECT_EQ(dynamic_cast<qzEditTimeTrigger*>(timer), nullptr) << "the game's own class";
    EXPECT_GT(timer->remaining, 0.0f) << "started by the root";
  }
  EXPECT_EQ(InGame<qzStartTrigger>()[0]->targets.size(), 2u);

  canvas.selection.HitNode(450, 310, true);
  canvas.RunSelection();
  EXPECT_TRUE(InGame<qzStartTrigger>().empty()) << "the mission before was cleared";
  ASSERT_EQ(InGame<qzTimeTrigger>().size(), 1u);
  EXPECT_EQ(InGame<qzTimeTrigger>()[0]->duration, 2.5f);
  EXPECT_EQ(InGame<qzTimeTrigger>()[0]->remaining, 2.5f) << "the selected node started as a root";
}

// A failed save used to be ignored: the game then started whatever an
// earlier run had left in "Temp.qzScript". Now nothing starts and a box says
// why: a mission with no root, or a file that cannot be written.
TEST_F(EditorSessionTest, AMissionThatIsNotWrittenIsNotRun) {
  StartScriptGame();
  auto write = [&](const std::string& path, const std::string& description) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WriteMission(description, bytes, error)) << error;
    WriteFile(path, bytes);
  };
  auto bytes = [](const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  write("Temp.qzScript", "roots t\nnode t qzTimeTrigger\n duration 7\n");
  const std::string earlier = bytes("Temp.qzScript");
  auto before = [&] { return InGame<qzTimeTrigger>().size(); };
  ASSERT_EQ(before(), 0u);

  // The file cannot be made: its temporary name is taken by a folder.
  std::filesystem::create_directory("Temp.qzScript.tmp");
  canvas.RunMission();
  EXPECT_EQ(
      ui.boxes,
      (std::vector<Box>{{"Mission not run: Temp.qzScript cannot be written", "Ostravel", kBoxOk | kBoxIconError}}));
  canvas.selection.Select(document.root, true);
  canvas.RunSelection();
  EXPECT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes.back().text, "Mission not run: Temp.qzScript cannot be written");
  EXPECT_EQ(before(), 0u) << "the earlier run's file is not started";
  EXPECT_EQ(bytes("Temp.qzScript"), earlier);
  std::filesystem::remove("Temp.qzScript.tmp");

  // A document with no root: one whose file held none.
  write("Scripts/Rootless.qzScript", "roots\n");
  CVantoralEditorDoc rootless;
  rootless.OnOpenDocument(u"Scripts\\Rootless.qzScript");
  ASSERT_EQ(rootless.root, nullptr);
  canvas.OnInitialUpdate(&rootless);
  ui.boxes.clear();
  canvas.RunMission();
  EXPECT_EQ(ui.boxes,
            (std::vector<Box>{{"Mission not run: the mission has no root node", "Ostravel", kBoxOk | kBoxIconError}}));
  EXPECT_EQ(before(), 0u);
  EXPECT_EQ(bytes("Temp.qzScript"), earlier);
  canvas.OnInitialUpdate(&document);
}

// Run selection with nothing selected stopped the running mission for an
// empty one. It says so and the mission runs on. Run mission hands over
// what the mission node reaches without asking about the rest; the log
// counts what it left out.
TEST_F(EditorSessionTest, RunSelectionNeedsASelectionAndRunMissionLogsWhatItLeavesOut) {
  BuildMission(canvas, palette, ui);
  palette.tool = 8;
  ClickAt(canvas, 700, 500);
  ClickAt(canvas, 700, 700);
  palette.tool = kToolSelect;
  ui.boxes.clear();
  StartScriptGame();
  {
    LogCapture log;
    canvas.RunMission();
    EXPECT_TRUE(ui.boxes.empty()) << "no box for the hand-over";
    EXPECT_EQ(log.Count("Temp.qzScript is written without the nodes no link reaches from the mission: 2"), 1)
        << log.All();
  }
  ASSERT_EQ(InGame<qzStartTrigger>().size(), 1u);
  ASSERT_EQ(InGame<qzTimeTrigger>().size(), 2u) << "the linked two";
  const std::string handedOver = Outline("Temp.qzScript");

  canvas.selection.ClearSelection();
  ASSERT_TRUE(canvas.selection.selectedNodes.empty());
  canvas.RunSelection();
  EXPECT_EQ(ui.boxes,
            (std::vector<Box>{{"Selection not run: no node is selected", "Ostravel", kBoxOk | kBoxIconInformation}}));
  EXPECT_EQ(InGame<qzStartTrigger>().size(), 1u) << "the running mission goes on";
  EXPECT_EQ(InGame<qzTimeTrigger>().size(), 2u);
  EXPECT_EQ(Outline("Temp.qzScript"), handedOver) << "nothing written";
}

using EditorAloneTest = EditorTest;

TEST_F(EditorAloneTest, OpensEditsAndSavesWithNoGameSession) {
  ASSERT_EQ(g_gameSession, nullptr);
  WriteMissionFile("Scripts/Alone.qzScript",
                   "roots m\nnode m qzStartTrigger\n rect 100 100 220 160\n targets t\n"
                   "node t qzTimeTrigger\n rect 400 100 550 137\n duration 1\n");
  CVantoralEditorDoc document;
  document.OnOpenDocument(u"Scripts\\Alone.qzScript");
  qzEditToolChoice palette;
  qzEditCanvas canvas(palette, nullptr);
  canvas.OnInitialUpdate(&document);
  ui.steps.push_back([](qzEditDialog& d) {
    Type(d, 1011, u"8");
    d.OnOK();
  });
  canvas.OnLButtonDblClk(At(450, 110));
  canvas.RunMission();
  EXPECT_TRUE(document.OnSaveDocument(u"Scripts\\Alone.qzScript"));
  EXPECT_FALSE(std::filesystem::exists("Temp.qzScript")) << "no game to hand it to";
  const std::string outline = Outline("Scripts/Alone.qzScript");
  EXPECT_NE(outline.find("#1 qzTimeTrigger rect=400,100,550,137 targets= duration=8.0"), std::string::npos) << outline;
  canvas.selection.SetDocument(nullptr);
}

}  // namespace
