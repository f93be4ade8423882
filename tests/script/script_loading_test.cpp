// The factory list and the two script loads.
#include <cstdlib>
#include <filesystem>

#include "script/logic_triggers.h"
#include "script/start_trigger.h"
#include "tests/script/script_fixture.h"

namespace {

TEST(ScriptFactories, TheListHoldsTheGamesNodeClassesOnceInOrder) {
  BuildScriptFactoryList();
  BuildScriptFactoryList();
  const char* const names[] = {
      "qzCreateAIDriver", "qzCreateCamera",    "qzCreateCar",        "qzCreateHumanDriver", "qzCreatePed",
      "qzCreateSound",    "qzDestroyAIDriver", "qzDestroyEntity",    "qzResetTrigger",      "qzEnableTrigger",
      "qzDisableTrigger", "qzCountTrigger",    "qzDummyTrigger",     "qzKeyTrigger",        "qzVolumeTrigger",
      "qzRandomTrigger",  "qzDelayTrigger",    "qzTimeTrigger",      "qzCreateTextMessage", "qzEndGame",
      "qzDestroySound",   "qzStartTrigger",    "qzEnterEvent",       "qzLeaveEvent",        "qzEntityKilledEvent",
      "qzCutSceneBars",   "qzScreenImage",     "qzTriggerTarget",    "qzGiveItem",          "qzControlItem",
      "qzHUDLink",        "qzShowModel",       "qzScriptLink",       "qzScriptClean",       "qzTimeScalar",
      "qzHurtEntity",     "qzModifyPed",       "qzCreateCharacter",  "qzModifyCharacter",   "qzCompareTrigger",
      "qzTextNote",       "qzSpawnTraffic",    "qzSpawnPedestrians", "qzPlayMusic",         "qzLoadSky",
      "qzSpawnBoss",      "qzScriptParameter", "qzMPCreateCar",      "qzMPScoreMenu",       "qzMPAction",
      "qzEntityCache",    "qzCheckpoint",      "qzFinish",           "qzRushCreatePlayer",  "qzRushEndGame",
      "qzRushStart"};
  ASSERT_EQ(ScriptFactoryList().size(), std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(ScriptFactoryList()[i]->ClassId(), HashTypeName(names[i])) << names[i];
    qzEntity* made = ScriptFactoryList()[i]->Create();
    qzWideString name;
    made->GetTypeName(name);
    EXPECT_EQ(qzWideToUtf8(name), names[i]);
    delete made;
  }
}

using ScriptLoading = ScriptFolderTest;

TEST_F(ScriptLoading, RootsStartWithTheirOwnIdAndAStartThatAllowsItSavesTheSettings) {
  WriteFile("Scripts/Allowed.qzScript",
            Mission("roots null start other\nnode start qzStartTrigger\n allowStart 1\n targets note\n"
                    "node note qzTextNote\nnode other qzDummyTrigger\n targets note"));
  const std::filesystem::path saved = std::filesystem::path(dir_.Path()) / "Misc" / "Config.OVS";
  std::filesystem::create_directories(saved.parent_path());
  LogCapture log;
  for (int load = 0; load < 2; ++load) {
    std::filesystem::remove(saved);
    LoadAndStartScript(u"Scripts\\Allowed.qzScript");
    EXPECT_TRUE(std::filesystem::exists(saved)) << "load " << load;
  }
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(g_traced, (std::vector<Traced>{{"qzStartTrigger", kFirstId, kFirstId},
                                           {"qzTextNote", kFirstId + 1, kFirstId},
                                           {"qzDummyTrigger", kFirstId + 2, kFirstId + 2},
                                           {"qzTextNote", kFirstId + 1, kFirstId + 2},
                                           {"qzStartTrigger", kFirstId + 3, kFirstId + 3},
                                           {"qzTextNote", kFirstId + 4, kFirstId + 3},
                                           {"qzDummyTrigger", kFirstId + 5, kFirstId + 5},
                                           {"qzTextNote", kFirstId + 4, kFirstId + 5}}));
}

TEST_F(ScriptLoading, AStartThatDoesNotAllowItLeavesTheSettingsAlone) {
  WriteFile("Scripts/Plain.qzScript", Mission("roots start\nnode start qzStartTrigger"));
  std::filesystem::create_directories(std::filesystem::path(dir_.Path()) / "Misc");
  LoadAndStartScript(u"Scripts\\Plain.qzScript");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_.Path()) / "Misc" / "Config.OVS"));
}

TEST_F(ScriptLoading, AMissingScriptIsNamedByTheFullLoadOnly) {
  LogCapture log;
  LoadAndStartScript(u"Scripts\\Missing.qzScript");
  EXPECT_EQ(log.Count("Cannot find script Scripts\\Missing.qzScript"), 1);
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(LoadScriptRoots(u"Scripts\\Missing.qzScript").empty());
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(Nodes().empty());
}

TEST_F(ScriptLoading, TheHeaderLoadMakesTheStartTriggerAlone) {
  std::string description = "roots start\nnode start qzStartTrigger\n missionName 4711\n respect 30\n targets";
  for (int i = 0; i < 10; ++i) description += " n" + std::to_string(i);
  for (int i = 0; i < 10; ++i) description += "\nnode n" + std::to_string(i) + " qzDummyTrigger";
  WriteFile("Scripts/Header.qzScript", Mission(description));
  const auto roots = LoadScriptRoots(u"Scripts\\Header.qzScript");
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(Nodes().size(), 1u);
  auto* start = Node<qzStartTrigger>(roots[0]);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->missionName, 4711);
  EXPECT_EQ(start->respect, 30);
  EXPECT_TRUE(start->targets.empty());
  EXPECT_TRUE(g_traced.empty()) << "nothing is started";
}

TEST_F(ScriptLoading, AnEditorOnlyNodeIsNamedAndNotMade) {
  WriteFile("Scripts/Editor.qzScript",
            Mission("roots a\nnode a qzDummyTrigger\n targets near\nnode near ?qzCreateCharacterAI"));
  LogCapture log;
  LoadAndStartScript(u"Scripts\\Editor.qzScript");
  EXPECT_EQ(log.Count("Unknown ClassID while reading Scripts\\Editor.qzScript"), 1);
  EXPECT_EQ(Nodes().size(), 1u);
}

// The sample mission of the game folder: the sample character, a note and a
// timer restarted three times by a counter, the car, driver and give-item nodes,
// which here, without a car catalogue, make nothing but pass their triggers
// on, the player's rush player and start, which without a player parameter
// leave the player's car unmade, and the street spawners, fired after the
// start's chain as roots of their own, with nobody to spawn; nothing ends the
// game.
TEST_F(ScriptLoading, TheSampleMissionRunsItsRoundsAndKeepsTheGameRunning) {
  const char* game = std::getenv("CORVANTIS_GAME_DIR");
  ASSERT_NE(game, nullptr);
  for (const char* folder : {"Player", "Models"})
    std::filesystem::copy(std::filesystem::path(game) / folder, std::filesystem::path(dir_.Path()) / folder,
                          std::filesystem::copy_options::recursive);
  std::ifstream in(std::string(game) + "/Scripts/Autoload.qzScript", std::ios::binary);
  ASSERT_TRUE(in.good());
  WriteFile("Scripts/Autoload.qzScript",
            std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  LogCapture log;
  LoadAndStartScript(u"Scripts\\Autoload.qzScript");
  Step(75 * 30);
  EXPECT_TRUE(log.lines.empty()) << log.All();
  std::vector<std::string> order;
  for (const Traced& t : g_traced) order.push_back(t.node);
  EXPECT_EQ(order,
            (std::vector<std::string>{"qzStartTrigger",   "qzLoadSky",          "qzCreateCharacter",  "qzTextNote",
                                      "qzTimeTrigger",    "qzCreateCar",        "qzRushCreatePlayer", "qzRushStart",
                                      "qzCreateCar",      "qzGiveItem",         "qzCreateAIDriver",   "qzCreateCar",
                                      "qzCreateAIDriver", "qzSpawnPedestrians", "qzSpawnTraffic",     "qzCountTrigger",
                                      "qzTimeTrigger",    "qzCountTrigger",     "qzTimeTrigger",      "qzCountTrigger",
                                      "qzTimeTrigger",    "qzCountTrigger"}));
  EXPECT_EQ(Nodes().size(), 20u) << "nineteen nodes and the character";
  EXPECT_EQ(AskEntities(&scene, kFirstId + 2).size(), 1u);
  ASSERT_NE(Node<qzCountTrigger>(kFirstId + 5), nullptr);
  EXPECT_EQ(Node<qzCountTrigger>(kFirstId + 5)->count, 4);
}

}  // namespace
