// The career hub on the front-end test engine: a game folder with cars made
// from the sample car's chassis (name, class, colour count per test), mission
// files written by the independent mission writer, an English table with the
// missions' names, and the hub and whatever it pushed cleaned up afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/hash.h"
#include "engine/maths/random.h"
#include "frontend/car_section.h"
#include "frontend/load_screen.h"
#include "frontend/mission_select.h"
#include "frontend/select_menu.h"
#include "frontend/select_screen.h"
#include "script/rush_nodes.h"
#include "tests/frontend/front_end_fixture.h"
#include "tools/language/language_source.h"
#include "tools/script/mission_writer.h"
#include "tools/vehicles/car_file_writers.h"
#include "vehicles/car/car_catalogue.h"
#include "world/session/player_list.h"

struct HubCar {
  std::string name;
  int32_t carClass;
  int32_t colours;
};

class HubTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    ClearCarCatalogue();
    qzPlayerParameterIds.clear();
    std::map<int32_t, qzWideString> table = {{555661, u"DejaVu Sans"}, {555662, u"DejaVu Sans"}};
    for (int32_t key = 70000; key < 70020; ++key) table[key] = qzWideFromUtf8("Mission " + std::to_string(key));
    table[50011] = u"%d open";
    std::filesystem::create_directories(Path("Misc"));
    ASSERT_TRUE(WriteLanguageFile(u"Misc\\English.QZL", table));
    // The engine listed the tables at its start, before this one existed.
    static qzIdNameMap names;
    engine.Language() = qzLanguage::Load(u"Misc\\English.QZL", &names);
    BuildFrontEnd();
    // The menu sounds play at the effects volume.
    engine.EffectsVolume().SetVolume(1.0f);
    qzSrand(1);
  }
  void TearDown() override {
    MLP* current = engine.CurrentMLP();
    const std::vector<MLP*>& stack = engine.MLPStack();
    const bool hubAlive =
        hub && (current == hub || std::find(stack.begin(), stack.end(), static_cast<MLP*>(hub)) != stack.end());
    auto* loading = dynamic_cast<qzLoadScreen*>(current);
    engine.SetMLP(&idle, false);
    delete loading;
    if (hubAlive) delete hub;
    hub = nullptr;
    qzPlayerParameterIds.clear();
    ClearCarCatalogue();
    FrontEndTest::TearDown();
  }

  static std::string GameDir() {
    const char* dir = std::getenv("CORVANTIS_GAME_DIR");
    return dir ? dir : "game";
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // A car file, the sample chassis and one skin per colour.
  void MakeCar(const HubCar& car) {
    qzCarFileValues values;
    values.nameKey = 71000;
    values.carClass = car.carClass;
    values.forwardGears = 1;
    values.gearRatios = {-2.0f, 0.0f, 3.0f};
    values.torqueCurve = {100.0f};
    values.mass = 1000.0f;
    values.time0To100 = 5.5f;
    values.topSpeed = 180.0f;
    values.weight = 1234.9f;
    const std::vector<uint8_t> bytes = WriteCarDefinition(values, 6);
    Write("Vehicles/" + car.name + ".QZC", std::string(bytes.begin(), bytes.end()));
    const std::filesystem::path sample = std::filesystem::path(GameDir()) / "Vehicles" / "Scooter1";
    Write("Vehicles/" + car.name + "/Chassis1.QZM", ReadFile(sample / "Chassis1.QZM"));
    const std::string skin = ReadFile(sample / "C1.QZT");
    for (int32_t c = 1; c <= car.colours; ++c) Write("Vehicles/" + car.name + "/C" + std::to_string(c) + ".QZT", skin);
  }
  void MakeCars(const std::vector<HubCar>& cars) {
    for (const HubCar& car : cars) MakeCar(car);
  }

  // A mission whose only root is a start trigger with these fields.
  void MakeMission(const std::string& name, const std::string& fields) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WriteMission("roots s\nnode s qzStartTrigger\n" + fields, bytes, error)) << error;
    Write("Scripts/" + name + ".qzScript", std::string(bytes.begin(), bytes.end()));
  }
  // The sample missions of the game, for tests that need a few.
  void MakeSampleMissions() {
    MakeMission("Contact1_C1", "missionName 70001\nmissionDescription 70011\naiMode 1\nplayOnce 1\n");
    MakeMission("Contact1_B1", "missionName 70002\nrespect 300\nplayOnce 0\n");
    MakeMission("Contact1_B2", "missionName 70003\nmoney 500\nplayOnce 0\nforcedCar 0 \"Beta\" 1\n");
    MakeMission("Contact2_C1", "missionName 70004\naiMode 0\nplayOnce 0\n");
    MakeMission("Contact2_B1", "missionName 70005\nrespect 1000\nplayOnce 0\n");
  }

  // A profile as the player's file brings it: the construct description's
  // version-2 fixture with these fields changed ("lastContact=5", ...),
  // written to "Misc\Config.OVS" and loaded by the game's reader.
  void LoadProfile(const std::vector<std::string>& fields) {
    std::string command = ConfigOvsCommand() + " fixture v2 '" + Path("Misc/Config.OVS") + "'";
    for (const std::string& field : fields) command += " '" + field + "'";
    Run(command);
    g_settings.Load();
    ASSERT_FALSE(std::filesystem::exists(Path("Misc/Config.OVS.bad"))) << "the reader took the file";
  }

  // Builds the single-player hub and makes it current, entered.
  qzSelectScreen* OpenHub() {
    hub = new qzSelectScreen(false);
    engine.SetMLP(hub, true);
    return hub;
  }
  // Lets the engine take the hub off its stack under the loading screen the
  // hub pushed (as it does once that screen has faded in), then drops the
  // loading screen: the engine keeps no pointer to either afterwards.
  void LeaveLoadingScreen() {
    auto* loading = dynamic_cast<qzLoadScreen*>(engine.CurrentMLP());
    ASSERT_NE(loading, nullptr);
    loading->opacity = 1.0f;
    Frame();
    const std::vector<MLP*>& stack = engine.MLPStack();
    EXPECT_EQ(std::find(stack.begin(), stack.end(), static_cast<MLP*>(hub)), stack.end()) << "the hub was removed";
    hub = nullptr;
    engine.SetMLP(&idle, false);
    delete loading;
  }
  qzNewSelectMenu& Menu() { return *hub->Menu(); }
  qzMissionSelect& Missions() { return Menu().Missions(); }
  qzNewCarSection& Section() { return *Menu().CarSection(); }
  std::vector<std::string> ListedCars() {
    std::vector<std::string> names;
    for (qzCarType* type : Section().preview->cars) names.push_back(qzWideToUtf8(type->name));
    return names;
  }
  std::vector<qzRushCreatePlayerParameter*> Players() {
    std::vector<qzRushCreatePlayerParameter*> players;
    for (int32_t id : qzPlayerParameterIds)
      players.push_back(dynamic_cast<qzRushCreatePlayerParameter*>(g_gameSession->Scene()->FindEntity(id)));
    return players;
  }

  qzSelectScreen* hub = nullptr;
};
