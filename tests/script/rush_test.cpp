// Rush mode on the sample car "Scooter1" with the recording device: the
// countdown's tones, text and drivers, which players a rush-player node
// takes and how it names their cars, and what the end of a rush mission pays
// into the saved profile.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "frontend/front_end.h"
#include "frontend/select_screen.h"
#include "frontend/settings.h"
#include "script/car_actions.h"
#include "script/logic_triggers.h"
#include "script/rush_nodes.h"
#include "script/script_holds.h"
#include "script/script_loading.h"
#include "script/script_nesting.h"
#include "tests/script/script_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/world/session/session_fixture.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/drivers/human_driver.h"
#include "vehicles/drivers/player.h"
#include "vehicles/drivers/race_driver.h"
#include "vehicles/drivers/remote_driver.h"
#include "world/session/game.h"
#include "world/session/player_list.h"
#include "world/session/script_game.h"

namespace {

constexpr float kRushStep = 1.0f / 75.0f;

class Rush : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    for (const char* name : {"0", "1", "2", "3"}) WriteSound(std::string("Audio/") + name + ".WAV");
    ClearCarCatalogue();
    LoadCarCatalogue(false);
    ASSERT_GT(CarTypeCount(), 0);
    game = Add(new qzScriptGame(u"Scripts\\Contact1_C1.qzScript"));
    game->scriptPath = u"Scripts\\Contact1_C1.qzScript";
    session->currentGame = game;
    qzScriptParameterList.clear();
    SinglePlayerChosen = 1;
  }
  void TearDown() override {
    qzScriptParameterList.clear();
    session->currentGame = nullptr;
    ClearCarCatalogue();
    SessionTest::TearDown();
  }

  qzRushCreatePlayerParameter* Parameter(const char16_t* name, bool ai, bool local = true) {
    auto* parameter = Add(new qzRushCreatePlayerParameter);
    parameter->name = name;
    parameter->driverName = ai ? u"Vexa" : u"Dana";
    parameter->carName = u"Scooter1";
    parameter->colour = 1;
    parameter->ai = ai;
    parameter->local = local;
    parameter->ownerEntity = 42;
    qzScriptParameterList.push_back(parameter->GetId());
    return parameter;
  }
  // A rush-player node of that name on a create-car node of its own.
  qzRushCreatePlayer* Player(const char16_t* name, float x) {
    auto* make = Add(new qzCreateCar);
    make->typeName = u"NoSuchCar";
    make->position = qzVector3(x, 0.0f, 0.0f);
    auto* node = Add(new qzRushCreatePlayer);
    node->name = name;
    node->targets = {make->GetId()};
    return node;
  }
  qzCar* CarOf(const qzRushCreatePlayer* node) {
    return dynamic_cast<qzCar*>(session->Scene()->FindEntity(node->Car()));
  }
  static void Trigger(qzEntity* node, int32_t activator) {
    node->HandleMessage(qzTriggerMessageMessage.id, &activator, 4, 0);
  }
  static void Update(qzEntity* node, float dt) { node->HandleMessage(qzUpdateMessage.id, &dt, 4, 0); }

  // Fires an end game. The hub it may push numbers the next mission's
  // entities from the start again; this test's entities stay, so the
  // numbering goes on after them.
  void End(qzEntity* node, int32_t activator) {
    const int32_t next = session->Scene()->NextId();
    Trigger(node, activator);
    if (session->Scene()->NextId() < next) session->Scene()->SetNextId(next);
  }
  // The hub an end game pushed goes again, and the session is current.
  void LeaveHub() {
    if (auto* hub = dynamic_cast<qzSelectScreen*>(engine.CurrentMLP())) {
      engine.SetMLP(session.get(), false);
      delete hub;
    }
  }

  std::vector<Delivery> deliveries;
  qzScriptGame* game = nullptr;
};

TEST_F(Rush, ARushPlayerTakesTheParametersOfItsNameAndNamesTheirCars) {
  struct Row {
    const char* name;
    bool ai;
    uint8_t allowAI, allowCarSelect;
    bool made;           // a car is made and bound
    const char* type;    // of the car made
    const char16_t* as;  // the car's player name
  } rows[] = {
      {"a person with the car choice", false, 1, 1, true, "SCOOTER1", u"Dana"},
      {"a computer player where computers may play, named by the AI name text", true, 1, 1, true, "SCOOTER1", u"Rival"},
      {"a computer player skipped where only people may play", true, 0, 1, false, "", u""},
      {"a person without the car choice keeps the node's car: an unknown name draws one", false, 1, 0, true, "SCOOTER1",
       u"Dana"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game->placements.clear();
    qzScriptParameterList.clear();
    Parameter(u"Player 2", false);  // another name: never taken
    qzRushCreatePlayerParameter* mine = Parameter(u"Player 1", row.ai);
    qzRushCreatePlayer* node = Player(u"Player 1", 0.0f);
    node->allowAI = row.allowAI;
    node->allowCarSelect = row.allowCarSelect;
    node->aiNameKey = 60010;
    auto* make = dynamic_cast<qzCreateCar*>(session->Scene()->FindEntity(node->targets[0]));
    Trigger(node, 7);
    qzCar* car = CarOf(node);
    ASSERT_EQ(car != nullptr, row.made);
    std::vector<int32_t> answer;
    node->HandleMessage(qzGetTriggerTargetMessage.id, &answer, sizeof answer, 0);
    if (!row.made) {
      EXPECT_TRUE(make->Created().empty());
      EXPECT_TRUE(answer.empty());
      continue;
    }
    EXPECT_EQ(answer, std::vector<int32_t>{car->GetId()}) << "the node stands for its car";
    EXPECT_EQ(make->Created().size(), 1u);
    EXPECT_EQ(car->ownerParameter, mine->GetId());
    EXPECT_EQ(car->controllingClient, 42);
    EXPECT_EQ(car->playerName, row.ai ? EngineLanguageText(60010) : qzWideString(row.as));
    EXPECT_EQ(car->ram, row.ai ? 1 : 0) << "the race counts the cars of people as human";
    EXPECT_EQ(make->allowSpot, 1);
    EXPECT_EQ(make->lights, 1);
    EXPECT_EQ(make->typeName, row.allowCarSelect ? u"Scooter1" : u"NoSuchCar");
    EXPECT_EQ(make->colour, row.allowCarSelect ? 1 : 0);
    EXPECT_EQ(game->placements.size(), row.ai ? 0u : 1u) << "the traffic follows the people";
    if (!row.ai && !game->placements.empty()) EXPECT_EQ(game->placements[0].entityId, car->GetId());
  }
}

// From the first step after the start: "3.WAV" at once, one tone a second,
// "0.WAV" with the drivers' input on and the targets fired after three
// seconds; the start word stays one second more.
TEST_F(Rush, TheCountdownSoundsEachSecondAndHandsTheCarsOverAtZero) {
  qzRushCreatePlayer* me = Player(u"Player 1", 0.0f);
  qzRushCreatePlayer* rival = Player(u"Player 2", 10.0f);
  Parameter(u"Player 1", false);
  Parameter(u"Player 2", true);
  Trigger(me, 1);
  Trigger(rival, 1);
  auto* start = Add(new qzRushStart);
  Probe* after = Add(new Probe(deliveries));
  start->players = {me->GetId(), rival->GetId()};
  start->targets = {after->GetId()};
  EXPECT_EQ(start->countdown, -1.0f) << "idle";
  Trigger(start, 1);
  ASSERT_EQ(start->Drivers().size(), 2u);
  auto* human = dynamic_cast<qzHumanDriver*>(CarOf(me)->GetDriver());
  auto* racer = dynamic_cast<qzRaceDriver*>(CarOf(rival)->GetDriver());
  ASSERT_NE(human, nullptr);
  ASSERT_NE(racer, nullptr);
  EXPECT_EQ(racer->name, u"Vexa");
  EXPECT_EQ(game->LocalPlayer()->carId, me->Car()) << "the person's car is the local player's";

  audio->played.clear();
  std::vector<std::pair<int, std::string>> heard;
  int startedAt = -1, textGoneAt = -1;
  for (int step = 1; step <= 5 * 75; ++step) {
    Update(start, kRushStep);
    while (heard.size() < audio->played.size()) heard.emplace_back(step, audio->played[heard.size()]);
    if (startedAt < 0 && !deliveries.empty()) startedAt = step;
    if (textGoneAt < 0 && start->countdown <= -1.0f) textGoneAt = step;
    if (startedAt < 0) {
      EXPECT_EQ(human->inputEnabled, 0) << step;
      EXPECT_EQ(racer->inputEnabled, 0) << step;
    }
  }
  // Float steps of 1/75 s land within a step of the whole seconds.
  ASSERT_EQ(heard.size(), 4u);
  const char* tones[] = {"3.WAV", "2.WAV", "1.WAV", "0.WAV"};
  const int at[] = {1, 76, 151, 226};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(heard[i].second, tones[i]);
    EXPECT_NEAR(heard[i].first, at[i], 1) << tones[i];
  }
  EXPECT_EQ(startedAt, heard[3].first) << "the targets fire with the last tone";
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{after->GetId(), start->GetId()}})) << "once";
  EXPECT_EQ(human->inputEnabled, 1);
  EXPECT_EQ(racer->inputEnabled, 1);
  EXPECT_NEAR(textGoneAt - startedAt, 75, 1) << "the start word for one second more";
}

// A racer can finish while the others still wait for the start and lose its
// driver; the start then hands over to the drivers that are left and reaches
// nothing of the one gone. So can a player's parameter go before the start:
// its car gets no driver.
TEST_F(Rush, TheStartSkipsDriversAndPlayersThatWentBeforeIt) {
  qzRushCreatePlayer* me = Player(u"Player 1", 0.0f);
  qzRushCreatePlayer* rival = Player(u"Player 2", 10.0f);
  qzRushCreatePlayer* remote = Player(u"Player 3", 20.0f);
  qzRushCreatePlayer* gone = Player(u"Player 4", 30.0f);
  Parameter(u"Player 1", false);
  Parameter(u"Player 2", true);
  Parameter(u"Player 3", false, false);
  qzRushCreatePlayerParameter* leaving = Parameter(u"Player 4", false);
  for (qzRushCreatePlayer* node : {me, rival, remote, gone}) Trigger(node, 1);
  session->Scene()->DeleteEntity(leaving);
  auto* start = Add(new qzRushStart);
  start->players = {me->GetId(), rival->GetId(), remote->GetId(), gone->GetId()};
  Trigger(start, 1);
  ASSERT_EQ(start->Drivers().size(), 3u);
  EXPECT_NE(dynamic_cast<qzRemoteDriver*>(CarOf(remote)->GetDriver()), nullptr) << "another machine's player";
  EXPECT_EQ(CarOf(gone)->GetDriver(), nullptr) << "a car whose player went gets no driver";
  qzDriver* finished = CarOf(rival)->GetDriver();
  ASSERT_NE(finished, nullptr);
  finished->Destroy();
  session->Scene()->DeletePending();
  for (int step = 0; step < 4 * 75; ++step) Update(start, kRushStep);
  EXPECT_EQ(CarOf(me)->GetDriver()->inputEnabled, 1);
  EXPECT_EQ(CarOf(remote)->GetDriver()->inputEnabled, 1);
}

// Each firing of a start puts a new driver in each player's car. A chain
// that fires the start again and again (here a relay that fires it and
// itself) ran it at each of the script's 1,024 nesting levels in one frame;
// the drivers a scene's nodes hold alive are bounded, and a start past the
// bound makes none, with one warning naming it.
TEST_F(Rush, AStartFiredByAChainMakesNoMoreDriversThanTheBound) {
  qzRushCreatePlayer* remote = Player(u"Player 1", 0.0f);
  Parameter(u"Player 1", false, false);
  Trigger(remote, 1);
  ASSERT_NE(CarOf(remote), nullptr);
  auto* start = Add(new qzRushStart);
  start->players = {remote->GetId()};
  auto* relay = Add(new qzDummyTrigger);
  relay->targets = {start->GetId(), relay->GetId()};
  LogCapture log;
  Trigger(relay, 1);
  EXPECT_EQ(start->Drivers().size(), kMostScriptDrivers);
  size_t drivers = 0;
  for (const auto& entry : session->Scene()->Entities())
    drivers += dynamic_cast<qzRemoteDriver*>(entry.second) != nullptr;
  EXPECT_EQ(drivers, kMostScriptDrivers);
  EXPECT_EQ(log.Count("the qzRushStart node " + std::to_string(start->GetId()) +
                      " would hold more than 256 drivers alive at once"),
            1)
      << log.All();
}

// What the end of a rush mission leaves in the profile and where it goes.
TEST_F(Rush, TheEndGamePaysIntoTheProfileResetsABankruptCareerAndLeavesForTheHub) {
  {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WriteMission("roots over\nnode over qzTextNote\n text \"Game over\"", bytes, error)) << error;
    Write("Scripts/GameOver.qzScript", std::string(bytes.begin(), bytes.end()));
  }
  const qzWideString scooter = GetCarType(FindCarType(u"Scooter1", false))->name;
  constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
  const std::vector<qzRaceResult> wonBefore = {{u"scripts\\contact1_c1.qzscript", 1}};
  struct Row {
    const char* name;
    bool careerStarted;
    int32_t money;
    std::vector<qzRaceResult> results;
    uint8_t playOnce;
    int32_t activator;
    int32_t payMoney, payRespect, payContacts;
    std::vector<qzWideString> owned, earn, lose;
    // What follows.
    int32_t money2, respect2, contacts2, won2, lastContact2;
    std::vector<qzWideString> owned2;
    size_t results2;
    bool careerStarted2, overScript, hub;
  } rows[] = {
      {"the prologue's end starts the career and records nothing",
       false,
       0,
       {},
       0,
       1,
       1000,
       0,
       0,
       {},
       {u"Scooter1"},
       {},
       1000,
       0,
       0,
       0,
       0,
       {scooter},
       0,
       true,
       false,
       true},
      {"a win pays, counts a mission won, opens the next contact and records the win",
       true,
       500,
       {},
       1,
       1,
       200,
       300,
       1,
       {u"Truck"},
       {},
       {},
       700,
       305,
       1,
       1,
       1,
       {u"Truck"},
       1,
       true,
       false,
       true},
      {"a play-once mission won before pays nothing again but records a result and returns to the hub",
       true,
       500,
       wonBefore,
       1,
       1,
       200,
       300,
       0,
       {u"Truck", scooter},
       {u"Scooter1"},
       {u"Scooter1"},
       500,
       5,
       0,
       0,
       0,
       {u"Truck", scooter},
       2,
       true,
       false,
       true},
      {"money -5000 leaving the player below 1 resets the career and loads the game-over script",
       true,
       1000,
       {},
       0,
       1,
       -5000,
       0,
       0,
       {u"Truck"},
       {},
       {},
       0,
       0,
       0,
       0,
       0,
       {},
       0,
       false,
       true,
       false},
      {"a loss that leaves money pays nothing and records the loss",
       true,
       500,
       {},
       0,
       1,
       0,
       0,
       0,
       {u"Truck"},
       {},
       {},
       500,
       5,
       0,
       0,
       0,
       {u"Truck"},
       1,
       true,
       false,
       true},
      {"a lost car goes by its type, whatever the case; names the catalogue lacks stay",
       true,
       500,
       {},
       0,
       1,
       0,
       0,
       0,
       {u"Truck", u"SCOOTER1", scooter},
       {},
       {u"scooter1", u"Truck"},
       500,
       5,
       0,
       0,
       0,
       {u"Truck"},
       1,
       true,
       false,
       true},
      {"an earned car is a car type name: \"7\" names none and adds nothing",
       true,
       500,
       {},
       0,
       1,
       0,
       0,
       0,
       {u"Truck"},
       {u"7"},
       {},
       500,
       5,
       0,
       1,
       0,
       {u"Truck"},
       1,
       true,
       false,
       true},
      // Paid in 32 bits, the sums wrapped: past the top to negative money,
      // which the bankruptcy step then took for a ruined career.
      {"a payment past the top holds money and respect there and the career goes on",
       true,
       kTop - 100,
       {},
       0,
       1,
       1000,
       kTop,
       0,
       {u"Truck"},
       {},
       {},
       kTop,
       kTop,
       0,
       1,
       0,
       {u"Truck"},
       1,
       true,
       false,
       true},
      {"a fine past the bottom holds the money there and the career ends",
       true,
       -10,
       {},
       0,
       1,
       std::numeric_limits<int32_t>::min(),
       0,
       0,
       {u"Truck"},
       {},
       {},
       0,
       0,
       0,
       0,
       0,
       {},
       0,
       false,
       true,
       false},
      // This changes the stated rule that activator 0 always ends the career:
      // a start trigger passes the roots' 0 on, and off the network nothing
      // else sends it, so a healthy career must survive it.
      {"activator 0 on a game without network does not end a career that has money",
       true,
       500,
       {},
       0,
       0,
       0,
       0,
       0,
       {u"Truck"},
       {},
       {},
       500,
       5,
       0,
       0,
       0,
       {u"Truck"},
       1,
       true,
       false,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_settings = qzSettings();
    g_settings.careerStarted = row.careerStarted;
    g_settings.money = row.money;
    g_settings.respect = row.careerStarted ? 5 : 0;
    g_settings.ownedCars = row.owned;
    g_settings.raceResults = row.results;
    std::remove("Misc/Config.OVS");
    game->startFlag = row.playOnce;
    game->scriptPath = u"Scripts\\Contact1_C1.qzScript";
    game->roots.clear();
    engine.SetMLP(session.get(), false);
    EnableContinueEntry(true);

    auto* end = Add(new qzRushEndGame);
    end->money = row.payMoney;
    end->respect = row.payRespect;
    end->contacts = row.payContacts;
    end->earnCars = row.earn;
    end->loseCars = row.lose;
    Probe* after = Add(new Probe(deliveries));
    end->targets = {after->GetId()};
    deliveries.clear();
    End(end, row.activator);

    EXPECT_EQ(g_settings.money, row.money2);
    EXPECT_EQ(g_settings.respect, row.respect2);
    EXPECT_EQ(g_settings.homies, row.contacts2);
    EXPECT_EQ(g_settings.progress, row.won2);
    EXPECT_EQ(g_settings.lastContact, row.lastContact2);
    EXPECT_EQ(g_settings.ownedCars, row.owned2);
    EXPECT_EQ(g_settings.raceResults.size(), row.results2);
    if (row.results2 > row.results.size()) {
      EXPECT_EQ(g_settings.raceResults.back().name, game->scriptPath);
      EXPECT_EQ(g_settings.raceResults.back().won, end->PaysAnything() ? 1 : 0);
    }
    EXPECT_EQ(g_settings.careerStarted, row.careerStarted2);
    EXPECT_EQ(!game->roots.empty() && game->scriptName == u"GameOver", row.overScript);
    EXPECT_EQ(dynamic_cast<qzSelectScreen*>(engine.CurrentMLP()) != nullptr, row.hub) << "the hub is pushed";
    EXPECT_EQ(deliveries.size(), row.hub ? 1u : 0u) << "the targets fire after leaving, not after game over";

    // What was saved is what the profile holds.
    qzSettings saved;
    saved.Load();
    EXPECT_EQ(saved.money, row.money2);
    EXPECT_EQ(saved.ownedCars, row.owned2);
    EXPECT_EQ(saved.careerStarted, row.careerStarted2);
    EXPECT_EQ(saved.raceResults.size(), row.results2);

    session->Scene()->DeletePending();
    LeaveHub();
  }
}

// On a network the host decides: a healthy end relays activator 1 and every
// machine pays its own profile; a bankrupt one sends qzDeadSequence instead,
// on which each client ends its own career with the game-over script. A
// sequence naming an ID the host never hands out is refused.
TEST_F(Rush, AHostsEndTellsItsClientsWhetherTheCareerGoesOn) {
  std::vector<uint8_t> over;
  std::string error;
  ASSERT_TRUE(WriteMission("roots over\nnode over qzTextNote", over, error)) << error;
  Write("Scripts/GameOver.qzScript", std::string(over.begin(), over.end()));
  const int32_t relay = qzTriggerMessageMessage.id, dead = qzDeadSequenceMessage.id;
  struct Row {
    const char* name;
    int32_t pay;
    int32_t kind;     // of the one frame the host sends
    bool clientOver;  // the client loads the game-over script
    int32_t clientMoney;
  } rows[] = {
      {"a paying end: the host relays 1, each client pays itself", 100, relay, false, 600},
      {"a bankrupt host: the sequence ends each client's career", -5000, dead, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_settings = qzSettings();
    g_settings.careerStarted = true;
    g_settings.money = 1000;
    game->roots.clear();
    std::vector<RelayedFrame> sent;
    int32_t endId = 0;
    {
      RelayingHostScene host;
      session->hostScene = &host;
      auto* end = Add(new qzRushEndGame);
      end->money = row.pay;
      endId = end->GetId();
      End(end, 1);
      sent = host.Sent();
      session->hostScene = nullptr;
      LeaveHub();
    }
    // What the game-over script's start relays may follow; to the end node
    // the host sends one frame.
    std::vector<RelayedFrame> toEnd;
    for (const RelayedFrame& frame : sent)
      if (frame.target == endId) toEnd.push_back(frame);
    ASSERT_EQ(toEnd.size(), 1u);
    EXPECT_EQ(toEnd[0].messageId, row.kind);
    const std::vector<uint8_t> one = {1, 0, 0, 0};
    if (row.kind == dead) {
      ASSERT_EQ(toEnd[0].payload.size(), 8u);
      EXPECT_EQ(std::vector<uint8_t>(toEnd[0].payload.begin() + 4, toEnd[0].payload.end()), std::vector<uint8_t>(4, 0))
          << "activator 0";
    } else {
      EXPECT_EQ(toEnd[0].payload, one);
    }
    sent = toEnd;

    // The client's own profile and its copy of the node under the host's ID.
    g_settings = qzSettings();
    g_settings.careerStarted = true;
    g_settings.money = 500;
    game->roots.clear();
    OwningNetScene<qzNetClientNode> client;
    session->clientScene = &client;
    auto* mirror = new qzRushEndGame;
    mirror->money = row.pay;
    client.AddEntityWithId(mirror, endId);
    const int32_t next = session->Scene()->NextId();
    ASSERT_TRUE(DeliverAsClient(&client, sent[0]));
    if (session->Scene()->NextId() < next) session->Scene()->SetNextId(next);
    EXPECT_EQ(g_settings.money, row.clientMoney);
    EXPECT_EQ(!game->roots.empty(), row.clientOver);
    EXPECT_EQ(dynamic_cast<qzSelectScreen*>(engine.CurrentMLP()) != nullptr, !row.clientOver);
    LeaveHub();
    session->clientScene = nullptr;
  }

  // Refused: IDs that name the listeners or the client's own entities.
  OwningNetScene<qzNetClientNode> client;
  session->clientScene = &client;
  auto* mirror = new qzRushEndGame;
  client.AddEntity(mirror);
  g_settings = qzSettings();
  g_settings.money = 500;
  g_settings.careerStarted = true;
  for (int32_t next : {0, 1, -5}) {
    LogCapture lines;
    qzDeadSequence data{next, 0};
    mirror->HandleMessage(qzDeadSequenceMessage.id, &data, sizeof data, 0);
    EXPECT_TRUE(lines.Saw("qzDeadSequence refused")) << next;
  }
  EXPECT_EQ(g_settings.money, 500) << "nothing ran";
  session->clientScene = nullptr;
}

// The saved profile of the prologue's end, read apart from the game's own
// reader.
TEST_F(Rush, TheProloguesEndSavesTheCareerFlagTheMoneyAndTheCar) {
  g_settings = qzSettings();
  auto* end = Add(new qzRushEndGame);
  end->money = 1000;
  end->earnCars = {u"Scooter1"};
  End(end, 1);
  const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string command =
      std::string("/usr/bin/python3 ") + source + "/tests/frontend/config_ovs.py parse Misc/Config.OVS";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string json;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) json.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << json;
  EXPECT_NE(json.find("\"careerStarted\": 1"), std::string::npos) << json;
  EXPECT_NE(json.find("\"money\": 1000"), std::string::npos) << json;
  EXPECT_NE(json.find("\"ownedCars\": [\"Scooter1\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"raceResults\": []"), std::string::npos) << json;
  LeaveHub();
}

}  // namespace
