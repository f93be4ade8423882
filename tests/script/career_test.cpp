// The career's sample missions as the hub starts them: the built mission
// files on the sample city, the front end's four players (a person in
// "Scooter1" and three computers). A player who never touches the keys
// loses each of them, the loss is recorded and nothing is paid; the drivers
// take no input while the countdown runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/front_end.h"
#include "frontend/select_screen.h"
#include "frontend/settings.h"
#include "script/race_nodes.h"
#include "script/rush_nodes.h"
#include "tests/characters/pedestrian_fixture.h"
#include "tests/world/session/session_fixture.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/drivers/driver.h"
#include "world/session/game.h"
#include "world/session/player_list.h"
#include "world/session/script_game.h"

namespace {

constexpr float kCareerTick = 1.0f / 75.0f;
constexpr int32_t kCareerReturn = 28;

struct CareerMission {
  const char* name;
  size_t racers;  // the race controller's racers; 0 where the end game decides at once
  float loseBy;   // simulated seconds within which waiting loses
};

// The races' first gate gives five seconds after the three of the countdown
// (eight for the lap round the city); the chase's timer runs 45.
const CareerMission kCareerMissions[] = {
    {"Contact1_C1", 1, 10.0f}, {"Contact1_B1", 4, 10.0f}, {"Contact1_B2", 0, 50.0f},
    {"Contact2_C1", 4, 13.0f}, {"Contact2_B1", 1, 10.0f},
};

struct CareerOutcome {
  bool ended = false;  // the end game recorded the result and left for the hub
  bool won = false;
  int32_t respect = 0, money = 0;     // what the mission paid
  bool inputBeforeCountdown = false;  // a driver took input while the countdown ran
  bool inputAfterCountdown = false;   // every driver took input once it ended
  std::vector<qzRacerRecord> racers;  // the race's records when it was decided
};

// The sample city with its figures, the car catalogue and the built missions.
class Career : public PedestrianTest {
 protected:
  void WriteTestWorld() override {
    PedestrianTest::WriteTestWorld();
    CopyGameFolder("Vehicles", ".");
  }
  void SetUp() override {
    PedestrianTest::SetUp();
    if (HasFatalFailure()) return;
    LoadCarCatalogue(false);
    CopyGameFolder("Scripts", ".");
    qzSetSimulationRate(75.0f);
    SinglePlayerChosen = 1;
  }
  void TearDown() override {
    if (session) session->currentGame = nullptr;
    qzScriptParameterList.clear();
    qzPlayerParameterIds.clear();
    ClearCarCatalogue();
    PedestrianTest::TearDown();
  }

  // The front end's players: a person in the sample car, three computers.
  void AddPlayers() {
    qzScriptParameterList.clear();
    for (int32_t n = 1; n <= 4; ++n) {
      auto* parameter = new qzRushCreatePlayerParameter;
      parameter->name = qzWideFromUtf8("Player " + std::to_string(n));
      parameter->driverName = n == 1 ? u"Dana" : qzWideFromUtf8("AI " + std::to_string(n));
      parameter->carName = u"Scooter1";
      parameter->colour = n - 1;
      parameter->ai = n > 1;
      Scene().AddEntity(parameter);
      qzScriptParameterList.push_back(parameter->GetId());
      qzPlayerParameterIds.push_back(parameter->GetId());
    }
  }
  // A career that has played the prologue.
  static void FreshCareer() {
    g_settings.careerStarted = true;
    g_settings.money = 1000;
    g_settings.respect = 0;
    g_settings.progress = 0;
    g_settings.raceResults.clear();
    g_settings.trackRecords.clear();
  }

  qzScriptGame* NewGame(const std::string& mission) {
    const qzWideString path = qzWideFromUtf8("Scripts\\" + mission + ".qzScript");
    game_ = new qzScriptGame(path);
    Scene().AddEntity(game_);
    session->currentGame = game_;
    return game_;
  }

  // One frame of one fixed step as the session runs it.
  void Tick() {
    Scene().DeletePending();
    session->HandleInput();
    World().FixedStep(nullptr, kCareerTick);
  }
  void PressReturn() {
    input.nextPressed.insert(kCareerReturn);
    input.Update(0.0f);
  }

  qzCar* LocalCar() {
    qzPlayer* player = game_ ? game_->LocalPlayer() : nullptr;
    return player ? dynamic_cast<qzCar*>(Scene().FindEntity(player->carId)) : nullptr;
  }

  // Plays the mission from its start as the hub starts it, no key held,
  // Return pressed once a second while the results show, until the end game
  // left for the hub or the time is up.
  CareerOutcome Play(const CareerMission& mission, float limit) {
    FreshCareer();
    AddPlayers();
    qzScriptGame* game = NewGame(mission.name);
    game->LoadScript(game->scriptPath);
    game->StartMission();
    CareerOutcome out;
    qzRushStart* start = qzRushStartList.empty() ? nullptr : qzRushStartList.front();
    qzFinish* finish = qzFinishList.empty() ? nullptr : qzFinishList.front();
    if (!start || !LocalCar()) {
      ADD_FAILURE() << "no rush start or no player's car";
      return out;
    }
    const size_t results = g_settings.raceResults.size();
    bool handedOver = false;
    for (int step = 0; step < static_cast<int>(limit * 75.0f); ++step) {
      for (int32_t id : start->Drivers()) {
        auto* driver = dynamic_cast<qzDriver*>(Scene().FindEntity(id));
        if (!driver) continue;
        if (start->countdown > 0.0f) out.inputBeforeCountdown |= driver->inputEnabled != 0;
        else if (!handedOver) out.inputAfterCountdown = driver->inputEnabled != 0;
      }
      if (start->countdown <= 0.0f) handedOver = true;
      if (finish && finish->result != 0 && out.racers.empty()) out.racers = finish->racers;
      if (finish && finish->result != 0 && step % 75 == 0) PressReturn();
      const int32_t respect = g_settings.respect, money = g_settings.money;
      Tick();
      if (g_settings.raceResults.size() > results) {
        // What the end game paid: the street's bonus pick-ups pay on their own.
        out.respect = g_settings.respect - respect;
        out.money = g_settings.money - money;
        break;
      }
    }
    out.ended = g_settings.raceResults.size() > results;
    if (out.ended) out.won = g_settings.raceResults.back().won != 0;
    LeaveHub();
    EndGame();
    return out;
  }
  // The game goes, whether or not a reset took it out of the scene.
  void EndGame() {
    session->currentGame = nullptr;
    if (Scene().FindEntity(game_->GetId()) == game_) Scene().DeleteEntity(game_);
    else delete game_;
    game_ = nullptr;
  }
  // The hub the end game pushed goes again.
  void LeaveHub() {
    if (auto* hub = dynamic_cast<qzSelectScreen*>(engine.CurrentMLP())) {
      engine.SetMLP(&idle, false);
      delete hub;
    }
  }

  qzScriptGame* game_ = nullptr;
};

// Nobody touches the keys: the first gate's time runs out (the chase's
// timer, or its hunters), the mission ends lost, records the loss and pays
// nothing; the drivers took no input while the countdown ran, and took it
// once it ended.
TEST_F(Career, WaitingLosesRecordsTheLossAndPaysNothing) {
  for (const CareerMission& mission : kCareerMissions) {
    SCOPED_TRACE(mission.name);
    const CareerOutcome lost = Play(mission, mission.loseBy);
    ASSERT_TRUE(lost.ended) << "waiting ends the mission within " << mission.loseBy << " s";
    EXPECT_FALSE(lost.won);
    EXPECT_EQ(g_settings.raceResults.back().name,
              qzWideFromUtf8(std::string("Scripts\\") + mission.name + ".qzScript"));
    EXPECT_EQ(lost.respect, 0) << "losing pays nothing";
    EXPECT_EQ(lost.money, 0);
    EXPECT_FALSE(lost.inputBeforeCountdown);
    EXPECT_TRUE(lost.inputAfterCountdown);
    if (mission.racers > 0) {
      ASSERT_EQ(lost.racers.size(), mission.racers);
      EXPECT_EQ(lost.racers[0].outOfTime, 1) << "the person ran out of time";
    }
  }
}

}  // namespace
