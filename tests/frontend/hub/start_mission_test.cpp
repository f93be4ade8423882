#include "tests/frontend/hub/hub_fixture.h"
#include "world/session/frame_messages.h"

namespace {

std::vector<std::string> Describe(const std::vector<qzOpponentCar>& pool) {
  std::vector<std::string> out;
  for (const qzOpponentCar& car : pool) out.push_back(qzWideToUtf8(car.type->name) + "/" + std::to_string(car.colour));
  return out;
}

class OpponentPool : public HubTest {};

TEST_F(OpponentPool, EachModeTakesItsCarsAndFallsBackWhenItFindsNone) {
  const struct {
    const char* name;
    std::vector<HubCar> cars;
    int32_t mode;
    const char* player;
    int32_t colour;
    std::vector<std::string> pool;
  } cases[] = {
      {"mode 1: the player's own car and colour", {{"A", 1, 3}, {"B", 1, 2}}, 1, "A", 2, {"A/2"}},
      {"mode 2: every colour of the other cars of the class",
       {{"A", 1, 3}, {"B", 1, 2}, {"C", 2, 2}},
       2,
       "A",
       0,
       {"B/0", "B/1"}},
      {"mode 3: every colour of every higher class",
       {{"A", 1, 1}, {"B", 2, 2}, {"C", 3, 1}},
       3,
       "A",
       0,
       {"B/0", "B/1", "C/0"}},
      {"mode 3 at the highest class falls back to mode 2", {{"A", 1, 1}, {"B", 3, 2}, {"C", 3, 1}}, 3, "B", 0, {"C/0"}},
      {"mode 3 with a class of its own falls back to mode 0", {{"A", 1, 1}, {"B", 3, 3}}, 3, "B", 1, {"B/0", "B/2"}},
      {"mode 0: the player's other colours", {{"A", 1, 3}, {"B", 1, 1}}, 0, "A", 0, {"A/1", "A/2"}},
      // The empty pools the rules leave open take every colour of every car.
      {"mode 0 with a single colour", {{"A", 1, 1}, {"B", 2, 2}}, 0, "A", 0, {"A/0", "B/0", "B/1"}},
      {"a mode above 3", {{"A", 1, 1}, {"B", 2, 1}}, 7, "A", 0, {"A/0", "B/0"}},
      {"an unknown player car", {{"A", 1, 2}}, 2, "Nope", 0, {"A/0", "A/1"}},
      {"no catalogue, no opponents", {}, 1, "A", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearCarCatalogue();
    std::filesystem::remove_all(Path("Vehicles"));
    MakeCars(c.cars);
    LoadCarCatalogue(false);
    const qzCarType* player = GetCarType(FindCarType(qzWideFromUtf8(c.player), false));
    EXPECT_EQ(Describe(BuildOpponentPool(c.mode, player, c.colour)), c.pool);
  }
}

TEST_F(OpponentPool, ACarTypeThatCannotBeDrivenNeverJoins) {
  MakeCars({{"A", 1, 1}, {"B", 1, 2}});
  Write("Vehicles/Broken.QZC", "QZ2 and nothing more");
  LoadCarCatalogue(false);
  const qzCarType* player = GetCarType(FindCarType(u"A", false));
  EXPECT_EQ(Describe(BuildOpponentPool(2, player, 0)), (std::vector<std::string>{"B/0", "B/1"}));
  EXPECT_EQ(Describe(BuildOpponentPool(9, player, 0)), (std::vector<std::string>{"A/0", "B/0", "B/1"}));
}

// Something a game leaves in its scene, as a car at speed leaves its marks.
class Leftover : public qzEntity {
  QZ_DECLARE_TYPE(Leftover)
};

// A mission's last moments: every step it leaves something in the scene, and
// on its first step it then ends the game as a mission's end does, with the
// hub pushed over the game from inside the step.
class EndingMission : public qzEntity {
  QZ_DECLARE_TYPE(EndingMission)
  QZ_DECLARE_DISPATCH(EndingMission, qzEntity)

 public:
  EndingMission() {
    QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (&qzForward<EndingMission, &EndingMission::OnUpdate>));
  }
  int32_t OnUpdate(void*) {
    GetScene()->AddEntity(new Leftover);
    if (!hub) {
      hub = new qzSelectScreen(false);
      g_engine->PushMLP(hub, true);
      // The step goes on after the hub came, as an end game's targets fire
      // after it pushes the hub: what it makes takes the hub's numbers.
      GetScene()->AddEntity(new Leftover);
    }
    return 1;
  }
  qzSelectScreen* hub = nullptr;
};

class StartMission : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    g_settings.playerName = u"Olvek";
    g_settings.progress = 5;
    g_settings.homies = 1;
    g_settings.carOption = true;
  }
  // The three opponents' draws after the script file's draw, from seed 1,
  // on the pool the test expects.
  static std::vector<std::string> ExpectedOpponents(std::vector<std::string> pool) {
    qzSrand(1);
    qzRand();  // the script file
    const std::vector<std::string> full = pool;
    std::vector<std::string> picked;
    for (int n = 0; n < 3; ++n) {
      const size_t i = static_cast<size_t>(qzRand()) % pool.size();
      picked.push_back(pool[i]);
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
      if (pool.empty()) pool = full;
    }
    return picked;
  }
};

TEST_F(StartMission, ThePlayersFollowTheMissionsOpponentModeAndTheProfileKeepsTheChoice) {
  MakeCars({{"Alpha", 1, 3}, {"Beta", 1, 2}, {"Gamma", 2, 1}});
  MakeMission("Contact1_C1", "missionName 70001\naiMode 1\n");
  MakeMission("Contact1_C2", "missionName 70002\naiMode 0\n");
  MakeMission("Contact1_C3", "missionName 70003\naiMode 2\n");
  MakeMission("Contact1_C4", "missionName 70004\naiMode 3\n");
  const struct {
    int32_t row;
    std::vector<std::string> pool;
  } cases[] = {
      {0, {"Alpha/2", "Alpha/2", "Alpha/2"}},  // one pair: all three drive the player's car
      {1, {"Alpha/0", "Alpha/1"}},
      {2, {"Beta/0", "Beta/1"}},
      {3, {"Gamma/0"}},
  };
  g_settings.currentCar = u"Alpha";
  g_settings.carColour = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    OpenHub();
    Missions().SelectContact(0, 0, c.row);
    Frame();
    qzSrand(1);
    Menu().StartMission(true);
    auto* loading = dynamic_cast<qzLoadScreen*>(engine.CurrentMLP());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->worldPath, u"Maps\\World.QZW");
    EXPECT_EQ(loading->scriptPath, qzWideFromUtf8("Scripts\\Contact1_C" + std::to_string(c.row + 1) + ".qzScript"));
    EXPECT_EQ(g_settings.lastContact, 0);
    EXPECT_EQ(g_settings.lastMission, c.row);
    EXPECT_EQ(g_settings.currentCar, u"Alpha");
    EXPECT_EQ(g_settings.carColour, 2);

    const std::vector<qzRushCreatePlayerParameter*> players = Players();
    ASSERT_EQ(players.size(), 4u);
    EXPECT_EQ(players[0]->name, u"Player 1");
    EXPECT_EQ(players[0]->driverName, u"Olvek");
    EXPECT_EQ(players[0]->carName, u"Alpha");
    EXPECT_EQ(players[0]->colour, 2);
    EXPECT_EQ(players[0]->optionFlag, 1);
    EXPECT_FALSE(players[0]->ai);
    const std::vector<std::string> unique =
        c.row == 0 ? std::vector<std::string>{"Alpha/2"} : std::vector<std::string>(c.pool);
    const std::vector<std::string> expected = ExpectedOpponents(unique);
    for (int n = 1; n <= 3; ++n) {
      const qzRushCreatePlayerParameter& p = *players[static_cast<size_t>(n)];
      EXPECT_EQ(qzWideToUtf8(p.name), "Player " + std::to_string(n + 1));
      EXPECT_EQ(qzWideToUtf8(p.driverName), "AI " + std::to_string(n));
      EXPECT_TRUE(p.ai);
      EXPECT_EQ(qzWideToUtf8(p.carName) + "/" + std::to_string(p.colour), expected[static_cast<size_t>(n - 1)]);
    }
    LeaveLoadingScreen();
  }
}

TEST_F(StartMission, TheScriptFileRunFewestTimesIsChosen) {
  MakeCars({{"Alpha", 1, 2}});
  MakeMission("Contact1_C1", "missionName 70001\n");
  OpenHub();
  qzMissionRecord& mission = Missions().contacts[0].missions[0];
  mission.scriptFiles = {u"Scripts\\A.qzScript", u"Scripts\\B.qzScript", u"Scripts\\C.qzScript"};
  g_settings.raceResults = {{u"scripts\\a.QZSCRIPT", 1}, {u"Scripts\\C.qzScript", 0}, {u"Scripts\\C.qzScript", 1}};
  Frame();
  Menu().StartMission(true);
  auto* loading = dynamic_cast<qzLoadScreen*>(engine.CurrentMLP());
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->scriptPath, u"Scripts\\B.qzScript");
}

TEST_F(StartMission, WithoutACarToDriveOrAMissionAtTheRowTheStartIsRefused) {
  const struct {
    const char* name;
    std::vector<HubCar> cars;
    std::vector<qzWideString> owned;
    int32_t row;
    bool noCars;
  } cases[] = {
      {"every owned car unknown", {{"Alpha", 1, 2}}, {u"Nope", u""}, 0, true},
      {"no catalogue", {}, {}, 0, true},
      {"a row past the list", {{"Alpha", 1, 2}}, {}, 9, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearCarCatalogue();
    std::filesystem::remove_all(Path("Vehicles"));
    MakeCars(c.cars);
    MakeMission("Contact1_C1", "missionName 70001\n");
    g_settings.ownedCars = c.owned;
    OpenHub();
    Missions().SelectContact(0, 0, c.row);
    if (c.row == 9) Missions().contacts[0].list->selection = 9;
    Frame();
    EXPECT_EQ(Section().preview->cars.empty(), c.noCars);
    if (c.noCars) {
      // The car buttons and the name lookup have nothing to index.
      Section().SelectNextCar();
      Section().SelectPreviousCar();
      Section().SelectCarByName(u"Alpha", 1);
      qzWideString name = u"kept";
      int32_t colour = 7;
      EXPECT_FALSE(Section().GetCarName(name, colour));
      EXPECT_EQ(name, u"kept");
      EXPECT_EQ(Section().preview->shown, nullptr);
    }
    audio->played.clear();
    Menu().StartMission(false);
    EXPECT_EQ(audio->Count("false.wav"), 1);
    EXPECT_EQ(engine.CurrentMLP(), hub);
    EXPECT_TRUE(qzPlayerParameterIds.empty());
    engine.SetMLP(&idle, false);
    delete hub;
    hub = nullptr;
  }
}

}  // namespace

// A mission that ends in a long frame (a loaded machine runs many steps in
// one) opens the hub from inside one step. The game must not go on stepping
// under the hub: what it made then took the IDs the hub hands out from 3
// again, and the next mission's players, which follow the mission headers'
// IDs, were refused as duplicates, so that mission started without a player.
TEST_F(StartMission, AGameThatEndsInALongFrameLeavesThePlayersTheirIds) {
  MakeCars({{"Alpha", 1, 2}});
  MakeMission("Contact1_C1", "missionName 70001\n");
  g_settings.currentCar = u"Alpha";
  // A mission's entities number from past the loaded world's.
  g_gameSession->Scene()->SetNextId(5000);
  auto* ending = new EndingMission;
  g_gameSession->Scene()->AddEntity(ending);
  engine.SetMLP(g_gameSession, false);
  Frame(0.5);
  ASSERT_NE(ending->hub, nullptr);
  ASSERT_EQ(engine.CurrentMLP(), ending->hub);
  // Escape and single player: a new hub over the main menu.
  engine.SetMLP(&idle, false);
  delete ending->hub;
  OpenHub();
  Frame();
  Menu().StartMission(true);
  ASSERT_NE(dynamic_cast<qzLoadScreen*>(engine.CurrentMLP()), nullptr);
  const std::vector<qzRushCreatePlayerParameter*> players = Players();
  ASSERT_EQ(players.size(), 4u);
  for (size_t n = 0; n < players.size(); ++n) {
    ASSERT_NE(players[n], nullptr) << "player " << n + 1 << " was not registered under its ID";
    EXPECT_EQ(qzWideToUtf8(players[n]->name), "Player " + std::to_string(n + 1));
  }
  LeaveLoadingScreen();
}
