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

// A mission may have roots after its start trigger (the samples' walkers).
// The header load reads the start trigger's header but not its links, and
// records carry no length, so nothing past the header can be found: the load
// ends there, quietly, the later roots left 0. Read on from the header's end,
// the second root came from the links' bytes, and the hub logged "Unknown
// ClassID" for every such mission each time it opened.
TEST_F(ScriptLoading, TheHeaderLoadEndsAtTheStartTriggerWhateverRootsFollow) {
  WriteFile("Scripts/Two.qzScript", Mission("roots start walkers other\n"
                                            "node start qzStartTrigger\n missionName 4711\n respect 30\n targets a b\n"
                                            "node a qzDummyTrigger\n targets b\nnode b qzDummyTrigger\n"
                                            "node walkers qzSpawnPedestrians\nnode other qzDummyTrigger"));
  LogCapture log;
  const auto roots = LoadScriptRoots(u"Scripts\\Two.qzScript");
  EXPECT_TRUE(log.lines.empty()) << log.All();
  ASSERT_EQ(roots.size(), 3u);
  auto* start = Node<qzStartTrigger>(roots[0]);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->missionName, 4711);
  EXPECT_EQ(start->respect, 30);
  EXPECT_TRUE(start->targets.empty());
  EXPECT_EQ(roots[1], 0);
  EXPECT_EQ(roots[2], 0);
  EXPECT_EQ(Nodes().size(), 1u) << "the start trigger alone";

  // The full load still reads every root.
  for (int32_t id : roots) scene.DeleteEntityById(id);
  LoadAndStartScript(u"Scripts\\Two.qzScript");
  EXPECT_TRUE(log.lines.empty()) << log.All();
  EXPECT_EQ(Nodes().size(), 5u);
}

// Every mission of the built game folder, as the hub reads them.
TEST_F(ScriptLoading, TheHeaderLoadOfEverySampleMissionFindsItsStartTriggerAlone) {
  const char* game = std::getenv("CORVANTIS_GAME_DIR");
  ASSERT_NE(game, nullptr);
  std::filesystem::copy(std::filesystem::path(game) / "Scripts", std::filesystem::path(dir_.Path()) / "Scripts",
                        std::filesystem::copy_options::recursive);
  int missions = 0;
  for (const auto& file :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(dir_.Path()) / "Scripts")) {
    if (file.path().extension() != ".qzScript") continue;
    const std::string relative = std::filesystem::relative(file.path(), dir_.Path()).string();
    SCOPED_TRACE(relative);
    LogCapture log;
    const auto roots = LoadScriptRoots(qzWideFromUtf8(relative));
    EXPECT_TRUE(log.lines.empty()) << log.All();
    ASSERT_FALSE(roots.empty());
    EXPECT_NE(Node<qzStartTrigger>(roots[0]), nullptr);
    EXPECT_EQ(Nodes().size(), 1u);
    for (int32_t id : roots) scene.DeleteEntityById(id);
    ++missions;
  }
  EXPECT_GE(missions, 8);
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
// leave the player's car unmade (so the chaser's driver, which waits for that
// car to drive off, is never made), and the street spawners, fired after the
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
  EXPECT_EQ(order, (std::vector<std::string>{
                       "qzStartTrigger", "qzLoadSky",          "qzCreateCharacter",  "qzTextNote",     "qzTimeTrigger",
                       "qzCreateCar",    "qzRushCreatePlayer", "qzRushStart",        "qzCreateCar",    "qzGiveItem",
                       "qzCreateCar",    "qzCreateAIDriver",   "qzSpawnPedestrians", "qzSpawnTraffic", "qzCountTrigger",
                       "qzTimeTrigger",  "qzCountTrigger",     "qzTimeTrigger",      "qzCountTrigger", "qzTimeTrigger",
                       "qzCountTrigger"}));
  EXPECT_EQ(Nodes().size(), 22u) << "twenty-one nodes and the character";
  EXPECT_EQ(AskEntities(&scene, kFirstId + 2).size(), 1u);
  ASSERT_NE(Node<qzCountTrigger>(kFirstId + 5), nullptr);
  EXPECT_EQ(Node<qzCountTrigger>(kFirstId + 5)->count, 4);
}

}  // namespace
