// The career's sample missions as the hub starts them: the built mission
// files on the sample city, the front end's four players (a person in
// "Scooter1" and three computers), the human driver fed key codes. The
// missions take a minute or more of driving round the city, so most plays
// here use their short copies (made from the same descriptions into a folder
// of the tests' own), which keep the real rewards and outcomes under the
// real names; the keys steered at the next gate win each real mission once,
// and drive the prologue's lap. A player who never touches the keys loses
// each mission under every seed tried, the loss and its reason (the results'
// out of time or wrecked) are recorded and nothing is paid (the chase costs
// the client's scooter), and the waiting car is never thrown or pushed far;
// Up and boost held from the first frame win the missions straight up the
// west street under every seed, the chase also at ten frames a second, and
// the keys steered at the next gate the longer rush round two corners and
// the lap of the four round the north block, and pay what they promise (the
// chase opens the second contact), and move nothing before the countdown
// ends. A chase lost with less money than it costs ends the career in the
// game-over mission. Two missions played one after the other in one session,
// as the hub plays them, find nothing of the last under the IDs the next
// hands out again. The test start's "PCPATH" races, every player a computer,
// end with the racers placed in the order they finished. The real missions
// each need 30 s or more at the sample car's top speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "frontend/front_end.h"
#include "frontend/input_bindings.h"
#include "frontend/load_screen.h"
#include "frontend/select_screen.h"
#include "frontend/settings.h"
#include "script/car_actions.h"
#include "script/race_nodes.h"
#include "script/rush_nodes.h"
#include "script/script_loading.h"
#include "tests/characters/pedestrian_fixture.h"
#include "tests/script/gate_keys.h"
#include "tests/support/mission_bytes.h"
#include "tests/vehicles/car/car_world.h"
#include "tests/vehicles/car/sample_car.h"
#include "tests/world/session/session_fixture.h"
#include "vehicles/bonus/bonus.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/car/car_damage_parts.h"
#include "vehicles/car/car_messages.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/player_list.h"
#include "world/session/script_game.h"

namespace {

constexpr float kCareerTick = 1.0f / 75.0f;
// The default keyboard bindings' codes.
constexpr int32_t kCareerUp = 200, kCareerBoost = 29, kCareerReturn = 28;
constexpr qzGateKeyCodes kCareerKeys{kCareerUp, 208, 203, 205, kCareerBoost};

// Nobody at the keys; Up and boost held; or those steered at the car's next
// gate, as a player drives round corners.
enum class CareerDrive { kWait, kFlatOut, kSteered };

struct CareerMission {
  const char* name;
  size_t racers;    // the race controller's racers
  CareerDrive win;  // the keys that win it: straight up the west street Up and boost held do
  uint32_t seeds;   // the seeds it is won under (0: not yet under every one)
  int32_t respect;  // what a win pays
  int32_t money;
  int32_t contacts;
  int32_t lostMoney;  // what a loss pays: the chase costs the client's scooter
  float loseBy;       // simulated seconds within which waiting loses
  float winBy;        // and within which the keys win
  // Tried waiting: the chase's hunters and the street's random pick-up
  // change with them.
  uint32_t waitSeeds;
};

// The seeds every win is tried under: they change the computer racers' and
// the hunters' choices and the walkers. Each mission's win is a ctest entry
// of its own (tests/slow_tests.cmake), ten plays, well inside its time limit
// on a loaded two-core machine.
constexpr uint32_t kCareerSeeds = 10;

// The short copies: the first gate gives five seconds after the three of
// the countdown (the chase's hunters wreck a waiting car sooner), and
// leaving the results takes a press of Return. Flat out, the straight ones
// end within eight, the longer rush steered within 13 and the lap of the
// four within 15, the computer racers some 150 units behind at the line.
const CareerMission kCareerMissions[] = {
    {"Contact1_C1", 1, CareerDrive::kFlatOut, kCareerSeeds, 300, 0, 0, 0, 11.0f, 8.0f, 1},
    {"Contact1_B1", 4, CareerDrive::kFlatOut, kCareerSeeds, 200, 500, 0, 0, 11.0f, 8.0f, 1},
    {"Contact1_B2", 1, CareerDrive::kFlatOut, kCareerSeeds, 300, 300, 1, -1000, 11.0f, 8.0f, 5},
    {"Contact2_C1", 4, CareerDrive::kSteered, kCareerSeeds, 300, 500, 0, 0, 11.0f, 20.0f, 1},
    {"Contact2_B1", 1, CareerDrive::kSteered, kCareerSeeds, 500, 1000, 0, 0, 11.0f, 20.0f, 1},
};
const CareerMission& kChase = kCareerMissions[2];

struct CareerOutcome {
  bool ended = false;  // the end game recorded the result and left for the hub
  bool won = false;
  float seconds = 0.0f;                          // simulated, until the end game
  int32_t respect = 0, money = 0, contacts = 0;  // what the end game paid
  bool inputBeforeCountdown = false;             // a driver took input while the countdown ran
  bool inputAfterCountdown = false;              // every driver took input once it ended
  bool movedBeforeCountdown = false;             // the player's car left its place then
  float farthest = 0.0f;                         // how far the player's car went from its place until the results
  bool pickUpTaken = false;                      // a car took a pick-up that arms it or blows up
  std::vector<qzRacerRecord> racers;             // the race's records when it was decided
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
    // The short copies under the real names, which the results record.
    namespace fs = std::filesystem;
    if (shortCopies)
      for (const fs::directory_entry& copy : fs::directory_iterator(CORVANTIS_SHORT_MISSIONS))
        fs::copy_file(copy.path(), fs::path("Scripts") / copy.path().filename(), fs::copy_options::overwrite_existing);
    for (size_t k = 0; k < kBindableActions; ++k) {
      g_keyBindings[k].value.firstCode = DefaultKeyboardPairs()[k].first;
      g_keyBindings[k].value.secondCode = DefaultKeyboardPairs()[k].second;
    }
    qzSetSimulationRate(75.0f);
    SinglePlayerChosen = 1;
  }
  void TearDown() override {
    input.held.clear();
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
      qzPlayerParameterIds.push_back(parameter->GetId());
    }
  }
  // A career that has played the prologue and has the money a chase costs.
  static void FreshCareer() {
    g_settings.careerStarted = true;
    g_settings.money = 1500;
    g_settings.respect = 0;
    g_settings.homies = 0;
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

  // One frame as the session runs it: a fixed step, or at a slow frame rate
  // as many as the frame's time holds, the keys as the frame found them.
  void Tick(float frame = kCareerTick) {
    Scene().DeletePending();
    session->HandleInput();
    World().FixedStep(nullptr, frame);
  }
  void PressReturn() {
    input.nextPressed.insert(kCareerReturn);
    input.Update(0.0f);
  }

  // The keys a player presses this step toward the first gate active for
  // the car, and the gate it arms next, where the mission placed them; Up
  // and boost once none is.
  std::set<int32_t> KeysTowardNextGate(const qzCar& car) {
    for (int32_t id : car.checkpoints) {
      auto* gate = dynamic_cast<qzCheckpoint*>(Scene().FindEntity(id));
      if (!gate) continue;
      const qzCheckpoint* after = nullptr;
      for (int32_t target : gate->targets)
        if (!after) after = dynamic_cast<qzCheckpoint*>(Scene().FindEntity(target));
      return gateDriver.Keys(car, gate->position, after ? &after->position : nullptr, frame_);
    }
    return {kCareerUp, kCareerBoost};
  }
  qzGateDriver gateDriver{kCareerKeys};
  float frame_ = kCareerTick;

  qzCar* LocalCar() {
    qzPlayer* player = game_ ? game_->LocalPlayer() : nullptr;
    return player ? dynamic_cast<qzCar*>(Scene().FindEntity(player->carId)) : nullptr;
  }

  // Plays the mission from its start as the hub starts it, the drive's keys
  // held from the first frame, Return pressed as the results show and every
  // quarter of a second while they stay, until the end game left for the hub
  // or the time is up.
  // With `next` the mission follows the one played before in the same
  // session, as the hub's next loading screen starts it (see Next), and what
  // it made stays until then. The frames last `frame` seconds: the keys
  // change once a frame.
  CareerOutcome Play(const CareerMission& mission, CareerDrive drive, uint32_t seed, float limit, bool next = false,
                     float frame = kCareerTick) {
    frame_ = frame;
    if (next) {
      Next();
      if (beforeNext) beforeNext();
    } else {
      Reopen();
      FreshCareer();
      AddPlayers();
      if (beforeStart) beforeStart();
    }
    session->entityIdMark = Scene().NextId();
    qzScriptGame* game = NewGame(mission.name);
    qzSrand(seed);
    game->LoadScript(game->scriptPath);
    game->StartMission();
    if (atLoaded) atLoaded();
    CareerOutcome out;
    qzRushStart* start = qzRushStartList.empty() ? nullptr : qzRushStartList.front();
    qzFinish* finish = qzFinishList.empty() ? nullptr : qzFinishList.front();
    qzCar* car = LocalCar();
    if (!start || !car) {
      ADD_FAILURE() << "no rush start or no player's car";
      EndGame();
      return out;
    }
    qzVector3 from;
    car->GetPosition(from);
    // The world's pick-ups that arm a car or blow one up (they live as long
    // as the session); racers may take the repair or the cash on their way.
    std::vector<const qzBonus*> pickUps;
    for (const auto& [id, entity] : Scene().Entities())
      if (dynamic_cast<const qzRandomBonus*>(entity) || dynamic_cast<const qzWeaponBonus*>(entity) ||
          dynamic_cast<const qzExplosionBonus*>(entity) || dynamic_cast<const qzRockBonus*>(entity))
        pickUps.push_back(dynamic_cast<const qzBonus*>(entity));
    if (drive != CareerDrive::kWait) input.held = keysHeld;
    gateDriver = qzGateDriver(kCareerKeys);
    const size_t results = g_settings.raceResults.size();
    bool handedOver = false;
    const int pressEvery = std::max(1, static_cast<int>(std::lround(0.25f / frame)));
    int resultsAt = -1;
    int step = 0;
    for (; step < static_cast<int>(limit / frame); ++step) {
      // A career that went bankrupt plays the game-over mission instead:
      // the last mission's nodes and cars are gone.
      if (std::find(qzRushStartList.begin(), qzRushStartList.end(), start) == qzRushStartList.end()) break;
      for (int32_t id : start->Drivers()) {
        auto* driver = dynamic_cast<qzDriver*>(Scene().FindEntity(id));
        if (!driver) continue;
        if (start->countdown > 0.0f) out.inputBeforeCountdown |= driver->inputEnabled != 0;
        else if (!handedOver) out.inputAfterCountdown = driver->inputEnabled != 0;
      }
      qzVector3 at;
      car->GetPosition(at);
      if (start->countdown > 0.0f) {
        out.movedBeforeCountdown |= std::fabs(at.x - from.x) > 2.0f || std::fabs(at.z - from.z) > 2.0f;
      } else {
        handedOver = true;
      }
      // Until the results show: a wreck is pushed on by the hunters.
      if (!finish || finish->result == 0)
        out.farthest = std::max(out.farthest, std::hypot(at.x - from.x, at.z - from.z));
      for (const qzBonus* pickUp : pickUps) out.pickUpTaken |= pickUp->respawnTimer < 0.0f;
      if (finish && finish->result != 0 && out.racers.empty()) {
        out.racers = finish->racers;
        if (atResult) atResult();
      }
      // Return as the results show, and a quarter of a second after each
      // press while they stay (the high-score panel comes between).
      if (finish && finish->result != 0) {
        if (resultsAt < 0) resultsAt = step;
        if ((step - resultsAt) % pressEvery == 0) PressReturn();
      }
      if (drive == CareerDrive::kSteered && handedOver) input.held = KeysTowardNextGate(*car);
      const int32_t respect = g_settings.respect, money = g_settings.money, homies = g_settings.homies;
      Tick(frame);
      if (g_settings.raceResults.size() > results) {
        // What the end game paid: the street's bonus pick-ups pay on their own.
        out.respect = g_settings.respect - respect;
        out.money = g_settings.money - money;
        out.contacts = g_settings.homies - homies;
        break;
      }
    }
    input.held.clear();
    out.seconds = static_cast<float>(step) * frame;
    out.ended = g_settings.raceResults.size() > results;
    if (out.ended) out.won = g_settings.raceResults.back().won != 0;
    if (keep) return out;
    LeaveHub();
    EndGame();
    return out;
  }
  // From the hub the end game pushed to the next mission's loading screen in
  // the same session: the hub numbers the scene's entities from 3 again,
  // drops the players and makes them anew for the mission chosen; the
  // loading screen sets the counter back to the session's mark, so the next
  // mission hands out the IDs the last one had, and resets the game, whose
  // entities go.
  void Next() {
    LeaveHub();
    AddPlayers();
    delete new qzLoadScreen(0);
    session->SendGameReset();
    Scene().DeletePending();
    game_ = nullptr;
  }
  // Each mission on a session of its own, as the hub's loading screen starts
  // it: a new scene and world.
  void Reopen() {
    if (game_) EndGame();
    session->currentGame = nullptr;
    OpenSession();
  }
  // The game goes, whether or not a reset took it out of the scene.
  void EndGame() {
    session->currentGame = nullptr;
    // The mission's nodes release what they made while the world stands.
    uint8_t destroy = 0;
    Scene().Broadcast(qzTriggerDestroyMessage.id, &destroy, 1, 0);
    Scene().DeletePending();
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
  // The missions played are the short copies, under the real names.
  bool shortCopies = true;
  // Between two missions: nothing the last one made stays in the scene under
  // an ID the next one hands out again (its entity would not be found under
  // it, and would never be deleted); the game camera alone stays until the
  // next game replaces it, before any ID is handed out.
  void NothingLeftUnderTheNextIds() {
    for (const auto& [id, entity] : Scene().Entities()) {
      if (entity == session->camera) continue;
      qzWideString type;
      entity->GetTypeName(type);
      EXPECT_LT(id, session->entityIdMark) << qzWideToUtf8(type) << " of the last mission stays under ID " << id;
    }
  }

  // Play leaves the mission as it ended, for the next in the same session.
  bool keep = false;
  // Called by Play once the mission has started, and once the race is
  // decided.
  std::function<void()> atLoaded, atResult;
  // Called by Play between the last mission's reset and the next's start,
  // and before a mission on a session of its own.
  std::function<void()> beforeNext, beforeStart;
  // The keys a flat-out drive holds.
  std::set<int32_t> keysHeld{kCareerUp, kCareerBoost};
};

// Nobody touches the keys: the first gate's time runs out (or the chase's
// hunters wreck the car), the results say so, and leaving them ends the
// mission lost, records the loss and pays nothing (the chase costs the
// client's scooter); the drivers took no input
// while the countdown ran, and took it once it ended. The waiting car is
// never thrown or pushed far (ramming hunters shove it some 50 units), and
// no car takes a pick-up that arms it or blows up meanwhile: a chase's
// hunter that took the random one could come armed with an air strike,
// whose blasts threw the waiting car up the street. The chase had ended in
// the hub without a word.
TEST_F(Career, WaitingLosesRecordsTheLossAndPaysNothing) {
  for (const CareerMission& mission : kCareerMissions) {
    SCOPED_TRACE(mission.name);
    for (uint32_t seed = 1; seed <= mission.waitSeeds; ++seed) {
      SCOPED_TRACE(seed);
      const CareerOutcome lost = Play(mission, CareerDrive::kWait, seed, mission.loseBy);
      ASSERT_TRUE(lost.ended) << "waiting ends the mission within " << mission.loseBy << " s";
      EXPECT_FALSE(lost.won);
      EXPECT_EQ(g_settings.raceResults.back().name,
                qzWideFromUtf8(std::string("Scripts\\") + mission.name + ".qzScript"));
      EXPECT_EQ(lost.respect, 0) << "losing pays nothing";
      EXPECT_EQ(lost.money, mission.lostMoney);
      EXPECT_EQ(lost.contacts, 0);
      EXPECT_FALSE(lost.inputBeforeCountdown);
      EXPECT_TRUE(lost.inputAfterCountdown);
      EXPECT_LT(lost.farthest, 100.0f) << "the waiting car was thrown or pushed away";
      EXPECT_FALSE(lost.pickUpTaken) << "a car took a pick-up that arms it or blows up";
      ASSERT_EQ(lost.racers.size(), mission.racers) << "the results showed";
      EXPECT_TRUE(lost.racers[0].outOfTime == 1 || lost.racers[0].wrecked == 1)
          << "the results give the reason: the person ran out of time or was wrecked";
    }
  }
}

// Each mission with the keys a player presses from the first frame: Up and
// boost held up the west street, steered at the next gate round the city's
// corners. Nothing moves before the countdown ends, then the car makes every
// gate, the chase's ahead of the hunters, and the win pays, under every seed:
// the chase opens the second contact.
class CareerWon : public Career, public ::testing::WithParamInterface<CareerMission> {};

TEST_P(CareerWon, ByTheKeysUnderEverySeedAndPays) {
  const CareerMission& mission = GetParam();
  for (uint32_t seed = 1; seed <= mission.seeds; ++seed) {
    SCOPED_TRACE(seed);
    const CareerOutcome won = Play(mission, mission.win, seed, mission.winBy);
    EXPECT_TRUE(won.ended) << "within " << mission.winBy << " s";
    if (!won.ended) continue;
    EXPECT_TRUE(won.won);
    EXPECT_EQ(won.respect, mission.respect);
    EXPECT_EQ(won.money, mission.money);
    EXPECT_EQ(won.contacts, mission.contacts);
    EXPECT_FALSE(won.movedBeforeCountdown) << "the keys do nothing before the countdown ends";
    EXPECT_FALSE(won.inputBeforeCountdown);
    ASSERT_EQ(won.racers.size(), mission.racers);
    EXPECT_EQ(won.racers[0].position, 0) << "the person finished first";
  }
}

std::vector<CareerMission> WonMissions() {
  std::vector<CareerMission> won;
  for (const CareerMission& mission : kCareerMissions)
    if (mission.seeds > 0) won.push_back(mission);
  return won;
}

INSTANTIATE_TEST_SUITE_P(Career, CareerWon, ::testing::ValuesIn(WonMissions()),
                         [](const ::testing::TestParamInfo<CareerMission>& info) { return info.param.name; });

// The chase at ten frames a second, the keys read once a frame (each frame
// runs seven or eight fixed steps): Up held, and Up with the boost, outrun
// the hunters through the gates and win, the car neither wrecked nor out of
// time. A car that turned over under the boost at the cross street's
// junction was wrecked by the hunters within two seconds of the start.
TEST_F(Career, TheChaseIsWonAtTenFramesASecondWithUpOrUpAndBoost) {
  for (const bool boost : {false, true}) {
    SCOPED_TRACE(boost ? "Up and boost" : "Up");
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(seed);
      keysHeld = boost ? std::set<int32_t>{kCareerUp, kCareerBoost} : std::set<int32_t>{kCareerUp};
      const CareerOutcome won = Play(kChase, CareerDrive::kFlatOut, seed, 12.0f, false, 0.1f);
      keysHeld = {kCareerUp, kCareerBoost};
      ASSERT_TRUE(won.ended) << "within 12 s";
      EXPECT_TRUE(won.won);
      ASSERT_EQ(won.racers.size(), 1u);
      EXPECT_EQ(won.racers[0].wrecked, 0) << "the hunters wrecked the car";
      EXPECT_EQ(won.racers[0].outOfTime, 0);
    }
  }
}

// A chase lost with less money than it costs ends the career: the money
// falls below 1, the profile is reset (no money, respect, missions won,
// cars or results, the prologue to play again) and the game-over mission
// plays in the same game instead of the hub.
TEST_F(Career, AChaseLostWithLessMoneyThanItCostsEndsTheCareerInTheGameOver) {
  keep = true;
  beforeStart = [] {
    g_settings.money = 500;
    g_settings.ownedCars = {u"Scooter1"};
  };
  Play(kChase, CareerDrive::kWait, 1, kChase.loseBy);
  beforeStart = nullptr;
  keep = false;
  EXPECT_FALSE(g_settings.careerStarted) << "the prologue comes again";
  EXPECT_EQ(g_settings.money, 0);
  EXPECT_EQ(g_settings.respect, 0);
  EXPECT_EQ(g_settings.progress, 0);
  EXPECT_TRUE(g_settings.ownedCars.empty());
  EXPECT_TRUE(g_settings.raceResults.empty());
  ASSERT_NE(session->currentGame, nullptr);
  auto* over = dynamic_cast<qzScriptGame*>(session->currentGame);
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->scriptName, u"GameOver") << "the game-over mission plays";
  EXPECT_EQ(dynamic_cast<qzSelectScreen*>(engine.CurrentMLP()), nullptr) << "no hub";
  LeaveHub();
  EndGame();
}

// Two missions in one session, as the hub plays them one after the other:
// the next mission hands out the entity IDs the last one had. Nothing the
// last mission made may stay in the scene under such an ID (the next
// mission's entity would not be found under it), and a debris spark thrown
// by the last mission's car must not take the entity now under the car's ID
// for its car and draw the model that went with the old one. The race after
// the rush is then won as on its own.
TEST_F(Career, TheNextMissionInTheSessionFindsNoEntityOfTheLastUnderItsIds) {
  const CareerMission& rush = kCareerMissions[0];
  const CareerMission& race = kCareerMissions[1];
  // The car throws a spark as it passes the last gate; the spark lives five
  // seconds, and the mission ends within one.
  qzDamageSpark* spark = nullptr;
  int32_t carId = 0, sparkId = 0;
  atResult = [&] {
    qzCar* car = LocalCar();
    if (!car || !car->DamageModel()) return;
    carId = car->GetId();
    qzVector3 at;
    car->GetPosition(at);
    spark = CreateDamageSpark(*car, at, qzVector3(0.0f, 30.0f, 0.0f));
    if (spark) sparkId = spark->GetId();
  };
  keep = true;
  ASSERT_TRUE(Play(rush, CareerDrive::kFlatOut, 1, rush.winBy).won);
  atResult = nullptr;
  ASSERT_NE(spark, nullptr);
  ASSERT_GE(sparkId, session->entityIdMark);

  // The race as the hub starts it next: before it starts, the game camera
  // alone stays of what the last mission made (the next game replaces it
  // before any ID is handed out); once started, the race's entities are
  // found under their IDs, and the spark takes no entity of the race for
  // its car.
  bool checked = false;
  atLoaded = [&] {
    checked = true;
    ASSERT_GT(Scene().NextId(), sparkId) << "the race handed out the spark's ID";
    EXPECT_NE(Scene().FindEntity(sparkId), spark) << "the race's entity is found under its ID";
    ASSERT_NE(Scene().FindEntity(carId), nullptr) << "the race took the old car's ID";
    for (int32_t pass = 0; pass < 32 && spark->GetScene(); ++pass) {
      qzRender render(nullptr, pass);
      spark->HandleMessage(qzRenderMessage.id, &render, static_cast<int32_t>(sizeof render), 0);
    }
    EXPECT_EQ(spark->GetScene(), nullptr) << "the spark is back in its pool";
  };
  beforeNext = [this] { NothingLeftUnderTheNextIds(); };
  keep = false;
  const CareerOutcome won = Play(race, CareerDrive::kFlatOut, 1, race.winBy, true);
  EXPECT_TRUE(checked);
  ASSERT_TRUE(won.ended);
  EXPECT_TRUE(won.won);
  EXPECT_EQ(won.respect, race.respect);
}

// The chase lost and played again in the same session: the hunters'
// bullets leave holes in the street, whose keeper stays for the session and
// must not hold an ID the next mission hands out (the entity given it then,
// a walker, was neither found nor ever deleted).
TEST_F(Career, TheChasePlayedAgainFindsNothingOfTheLastUnderItsIds) {
  const CareerMission& chase = kChase;
  keep = true;
  const CareerOutcome lost = Play(chase, CareerDrive::kWait, 1, chase.loseBy);
  ASSERT_TRUE(lost.ended);
  EXPECT_FALSE(lost.won);
  keep = false;
  beforeNext = [this] { NothingLeftUnderTheNextIds(); };
  const CareerOutcome won = Play(chase, CareerDrive::kFlatOut, 1, chase.winBy, true);
  ASSERT_TRUE(won.ended);
  EXPECT_TRUE(won.won);
}

// "PCPATH": the test start's four computer players race the mission at once;
// every racer finishes, placed in the order it finished (position follows
// total time), each lap took time, and no person won. On the west street the
// racers brake for good at the road node nearest the gate they are after,
// and a gate past its node (the second leg's first stood beyond the cross
// street's junction) held them there. Round the city the racers make the
// corners of its 40-unit streets: taken at full speed, one racer in four
// stuck at a corner for good. Racers that touch still leave one another
// undriveable now and then, and the seat's rag doll brings such a car back
// after three seconds at rest, so a lap of some 15 s may take 45. The seeds
// change the racers' start pauses and boosts, and the walkers.
TEST_F(Career, EveryComputerRaceEndsWithTheRacersInTheOrderTheyFinished) {
  const struct {
    const char* name;
    uint32_t seed;
  } races[] = {{"Contact1_B1", 1}, {"Contact2_C1", 1}, {"Contact2_C1", 2},
               {"Contact2_C1", 3}, {"Contact2_C1", 4}, {"Contact2_C1", 5}};
  for (const auto& race : races) {
    const char* name = race.name;
    SCOPED_TRACE(name);
    SCOPED_TRACE(race.seed);
    Reopen();
    FreshCareer();
    qzScriptGame* game = NewGame(name);
    qzSrand(race.seed);
    game->StartRushTest(qzWideFromUtf8(name));
    ASSERT_EQ(qzFinishList.size(), 1u);
    const qzFinish* finish = qzFinishList.front();
    ASSERT_EQ(finish->racers.size(), 4u);
    int step = 0;
    auto racing = [finish] {
      for (const qzRacerRecord& racer : finish->racers)
        if (racer.StillRacing()) return true;
      return false;
    };
    for (; step < 60 * 75 && racing(); ++step) Tick();
    EXPECT_EQ(finish->finishedCount, 4) << "within 60 s";
    std::vector<const qzRacerRecord*> placed(4, nullptr);
    for (const qzRacerRecord& racer : finish->racers) {
      EXPECT_EQ(racer.human, 0);
      EXPECT_TRUE(racer.finished) << "car " << racer.car;
      if (!racer.finished) continue;
      ASSERT_GE(racer.position, 0);
      ASSERT_LT(racer.position, 4);
      placed[static_cast<size_t>(racer.position)] = &racer;
      EXPECT_EQ(racer.lapTimes.size(), static_cast<size_t>(finish->Laps()));
      for (float lap : racer.lapTimes) EXPECT_GT(lap, 0.0f);
    }
    for (size_t p = 1; p < placed.size(); ++p)
      if (placed[p - 1] && placed[p]) EXPECT_LE(placed[p - 1]->Total(), placed[p]->Total()) << p;
    EXPECT_EQ(finish->result, -1) << "no person raced";
    std::printf("%s, seed %u: %d of the computers finished, the race over after %.2f s\n", name, race.seed,
                finish->finishedCount, step * kCareerTick);
    EndGame();
  }
}

// The real missions, as the game folder a player starts holds them.
class CareerReal : public Career {
 protected:
  CareerReal() { shortCopies = false; }
};

// Each real mission once, under a seed it is won under, with the keys steered
// at the next gate from the first frame, as a player drives it: a minute and
// more round the city with the computer racers or the chase's hunters about
// (a seed changes their choices, the walkers and what the street's random
// pick-up gives). The car makes every gate in time, first, neither wrecked
// nor out of time, and the win pays what it promises. The chase's three
// hunters wrecked the car within two laps under every seed, and the race was
// lost more often than won: a new player could not reach the second contact.
struct CareerRealPlay {
  size_t mission;  // in kCareerMissions: its rewards
  size_t racers;   // the short copy of the race has a computer racer more
  uint32_t seed;
  float winBy;  // simulated seconds: a lap takes 13 to 22 s
};
const CareerRealPlay kCareerRealPlays[] = {
    {0, 1, 2, 130.0f}, {1, 3, 1, 130.0f}, {2, 1, 3, 175.0f}, {3, 4, 2, 130.0f}, {4, 1, 1, 130.0f},
};

void PrintTo(const CareerRealPlay& play, std::ostream* out) {
  *out << kCareerMissions[play.mission].name << " under seed " << play.seed;
}

class CareerRealWon : public CareerReal, public ::testing::WithParamInterface<CareerRealPlay> {};

TEST_P(CareerRealWon, ByTheKeysSteeredAtTheGatesAndPays) {
  const CareerMission& mission = kCareerMissions[GetParam().mission];
  const CareerOutcome won = Play(mission, CareerDrive::kSteered, GetParam().seed, GetParam().winBy);
  ASSERT_TRUE(won.ended) << "within " << GetParam().winBy << " s";
  ASSERT_FALSE(won.racers.empty()) << "the results showed";
  const qzRacerRecord& person = won.racers[0];
  EXPECT_TRUE(won.won) << "wrecked " << int{person.wrecked} << ", out of time " << int{person.outOfTime} << ", placed "
                       << person.position + 1 << " after " << person.laps << " laps";
  EXPECT_EQ(person.position, 0) << "the person finished first";
  EXPECT_EQ(won.racers.size(), GetParam().racers);
  EXPECT_EQ(won.respect, mission.respect);
  EXPECT_EQ(won.money, mission.money);
  EXPECT_EQ(won.contacts, mission.contacts);
}

INSTANTIATE_TEST_SUITE_P(Career, CareerRealWon, ::testing::ValuesIn(kCareerRealPlays),
                         [](const ::testing::TestParamInfo<CareerRealPlay>& info) {
                           return std::string(kCareerMissions[info.param.mission].name);
                         });

// The prologue a new career starts with, the keys steered at its gates once
// round the city: its last gate starts the career with 1000 in money and the
// sample car, and the hub opens.
TEST_F(CareerReal, ThePrologueDrivenRoundTheCityStartsTheCareer) {
  Reopen();
  FreshCareer();
  g_settings.careerStarted = false;
  g_settings.money = 0;
  g_settings.ownedCars.clear();
  session->entityIdMark = Scene().NextId();
  qzScriptGame* game = NewGame("Prologue");
  qzSrand(1);
  game->LoadScript(game->scriptPath);
  game->StartMission();
  gateDriver = qzGateDriver(kCareerKeys);
  frame_ = kCareerTick;
  const int steps = static_cast<int>(60.0f / kCareerTick);
  int step = 0;
  int32_t paid = 0;  // by the end game: the street's cash pick-up pays on its own
  for (; step < steps && !g_settings.careerStarted; ++step) {
    qzCar* car = LocalCar();
    ASSERT_NE(car, nullptr) << "the player's car";
    input.held = KeysTowardNextGate(*car);
    const int32_t money = g_settings.money;
    Tick();
    paid = g_settings.money - money;
  }
  input.held.clear();
  std::printf("The prologue's lap: %.1f s\n", static_cast<float>(step) * kCareerTick);
  EXPECT_TRUE(g_settings.careerStarted) << "within 60 s";
  EXPECT_EQ(paid, 1000);
  EXPECT_EQ(g_settings.ownedCars, std::vector<qzWideString>{u"Scooter1"});
  EXPECT_NE(dynamic_cast<qzSelectScreen*>(engine.CurrentMLP()), nullptr) << "the hub opens";
  LeaveHub();
  EndGame();
}

// The short copies are the tests' own: the game folder a player starts holds
// none of them, under any name and in no folder of its own (they had been
// written into its Scripts\Short).
TEST(CareerShortCopies, StayOutOfTheGameFolderAPlayerStarts) {
  namespace fs = std::filesystem;
  const char* game = std::getenv("CORVANTIS_GAME_DIR");
  ASSERT_NE(game, nullptr);
  const auto bytes = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::vector<std::string> copies;
  for (const fs::directory_entry& copy : fs::directory_iterator(CORVANTIS_SHORT_MISSIONS))
    copies.push_back(bytes(copy.path()));
  ASSERT_EQ(copies.size(), 6u) << "the prologue's and the five career missions' short copies";
  size_t files = 0;
  for (const fs::directory_entry& file : fs::recursive_directory_iterator(game)) {
    if (!file.is_regular_file()) continue;
    ++files;
    for (const std::string& copy : copies)
      if (file.file_size() == copy.size()) EXPECT_NE(bytes(file.path()), copy) << file.path();
  }
  EXPECT_GT(files, 100u) << "the built game folder";
}

// The length of the shortest way over the ground from the first point that
// comes within reach of each of the others in turn: the way is pulled taut,
// each turning point moved, again and again, to where the line between its
// neighbours passes nearest the gate, as far as the gate's reach allows.
float ShortestWayThrough(const std::vector<qzVector3>& route, float reach) {
  std::vector<qzVector2> at;
  for (const qzVector3& p : route) at.push_back(qzVector2{p.x, p.z});
  const auto within = [reach](const qzVector2& gate, const qzVector2& p) {
    const float dx = p.x - gate.x, dy = p.y - gate.y, d = std::hypot(dx, dy);
    return d <= reach ? p : qzVector2{gate.x + dx * reach / d, gate.y + dy * reach / d};
  };
  std::vector<qzVector2> way = at;
  for (int pass = 0; pass < 200; ++pass) {
    for (size_t i = 1; i < way.size(); ++i) {
      const qzVector2 a = way[i - 1], b = i + 1 < way.size() ? way[i + 1] : way[i - 1];
      // The point of the segment a-b nearest the gate.
      const float ex = b.x - a.x, ey = b.y - a.y, e2 = ex * ex + ey * ey;
      const float t = e2 > 0.0f ? std::clamp(((at[i].x - a.x) * ex + (at[i].y - a.y) * ey) / e2, 0.0f, 1.0f) : 0.0f;
      way[i] = within(at[i], qzVector2{a.x + ex * t, a.y + ey * t});
    }
  }
  float length = 0.0f;
  for (size_t i = 1; i < way.size(); ++i) length += std::hypot(way[i].x - way[i - 1].x, way[i].y - way[i - 1].y);
  return length;
}

// The real missions, not their short copies: each needs 30 s or more of
// driving at the sample car's top speed, over the shortest way through its
// gates in the order they arm one another, lap after lap (a straight line
// from gate to gate, each gate passed as soon as the car is within its reach).
// The top speed is the most the car reaches on the flat world's open ground
// with Up held, with and without the boost. The missions had been over
// within two to five seconds.
class CareerLengths : public cartest::CarWorldTest {
 protected:
  // The fastest the sample car goes, flat out for 12 s from a standstill,
  // with the boost held or not.
  float TopSpeed(qzCarType& type) {
    float top = 0.0f;
    for (const bool boost : {false, true}) {
      cartest::NotingCar* car = AddCar(&type);
      for (int step = 0; step < 12 * 75; ++step) {
        qzCarInput input;
        input.throttle = 1.0f;
        if (boost) input.buttons |= qzCarButtonBoost;
        input.gear = car->ChooseGear(0.45f);
        const qzCarInputBytes bytes = EncodeCarInput(input);
        car->HandleMessage(qzCarInputMessage.id, const_cast<uint8_t*>(bytes.data()), kCarInputSize, 0);
        Step();
        qzVector3 v;
        car->GetVelocity(v);
        top = std::max(top, v.Length());
      }
      Scene().DeleteEntity(car);
    }
    return top;
  }

  // Loads a built mission's nodes, not started.
  void Load(const std::string& name) {
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    std::ifstream in(std::string(game) + "/Scripts/" + name + ".qzScript", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << name;
    BuildScriptFactoryList();
    const std::vector<int32_t> roots =
        LoadMissionBytes(&Scene(), qzWideFromUtf8("Scripts\\" + name + ".qzScript"), bytes.data(), bytes.size());
    ASSERT_FALSE(roots.empty()) << name;
  }
  template <class T>
  T* First(const std::vector<int32_t>& ids) {
    for (int32_t id : ids)
      if (auto* node = dynamic_cast<T*>(Scene().FindEntity(id))) return node;
    return nullptr;
  }

  // The player's car's place, then each gate's, in the order the player
  // drives them.
  std::vector<qzVector3> Route() {
    std::vector<qzVector3> route;
    qzCreateCar* car = nullptr;
    for (const auto& [id, entity] : Scene().Entities())
      if (auto* player = dynamic_cast<qzRushCreatePlayer*>(entity); player && player->name == u"Player 1")
        car = First<qzCreateCar>(player->targets);
    if (!car) return route;
    route.push_back(car->position);
    qzCheckpoint* gate = First<qzCheckpoint>(car->targets);
    int laps = 0;
    while (gate && route.size() < 10000) {
      route.push_back(gate->position);
      qzCheckpoint* next = First<qzCheckpoint>(gate->targets);
      if (qzFinish* finish = First<qzFinish>(gate->targets); finish && !next) {
        if (++laps >= finish->Laps()) break;
        next = First<qzCheckpoint>(finish->lapTargets);
      }
      gate = next;
    }
    return route;
  }
};

TEST_F(CareerLengths, EveryCareerMissionNeedsThirtySecondsAtTheSampleCarsTopSpeed) {
  CopyGameFolder("Models", ".");
  qzCarType type;
  LoadSampleCar(type);
  const float top = TopSpeed(type);
  ASSERT_GT(top, 100.0f) << "the sample car drives";
  // A car passes a gate within twice the gate model's half width across the
  // ground of its middle.
  qzMesh gateModel(u"Models\\Checkpoint.QZM", u"");
  const qzVector3 half = gateModel.Bounds().halfExtents;
  ASSERT_GT(half.x, 0.0f) << "the gate model";
  const float reach = 2.0f * std::sqrt(half.x * half.x + half.z * half.z);
  for (const CareerMission& mission : kCareerMissions) {
    SCOPED_TRACE(mission.name);
    Load(mission.name);
    if (HasFatalFailure()) return;
    const std::vector<qzVector3> route = Route();
    ASSERT_GE(route.size(), 2u) << "the player's car and its gates";
    const float length = ShortestWayThrough(route, reach);
    std::printf("%s: %zu gates, at least %.0f units, %.1f s at %.0f units a second\n", mission.name, route.size() - 1,
                length, length / top, top);
    EXPECT_GE(length / top, 30.0f);
    session->SendGameReset();
    uint8_t destroy = 0;
    Scene().Broadcast(qzTriggerDestroyMessage.id, &destroy, 1, 0);
    Scene().DeletePending();
  }
}

}  // namespace
