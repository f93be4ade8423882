/*
 * Checks that a player acts for the body it occupies, so that inCar decides whether the car or the
 * character gets a question, counts for a death report and settles IsDead. The tests send the
 * player records through HandleMessage, then read the effects from the car's log of received
 * messages, the reports kept by Listener entities and the deletion counters. Table tests that kill
 * or delete bodies call TearDown and SetUp before each row. That replaces the fixture's entities,
 * so a pointer taken before the reset must not be used after it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "script/messages/orientation_message.h"
#include "tests/vehicles/drivers/player_fixture.h"
#include "vehicles/camera/cam_mode.h"

using namespace playertest;

namespace {

// The IDs of the car's received messages, in order.
std::vector<int32_t> CarMessages(const CountedCar& car) {
  std::vector<int32_t> ids;
  for (const CountedCar::Received& r : car.received) ids.push_back(r.id);
  return ids;
}

}  // namespace

TEST_F(PlayerTest, EdgeCases) {
  struct Row {
    const char* what;
    // Takes the fixture instead of capturing entities, because the reset before each row replaces
    // car, character and player.
    std::function<void(PlayerTest&)> run;
  };
  const Row rows[] = {
      {"a player in its car does not report its character's death",
       [](PlayerTest& t) {
         Listener* listener = t.AddListener();
         t.player->inCar = 1;
         KillCharacter(*t.character);
         EXPECT_TRUE(listener->reports.empty());
         // The same listener hears this death, which shows that the silence above came from inCar
         // and not from a failed subscription.
         t.car->Kill();
         ASSERT_EQ(listener->reports.size(), 1u);
         EXPECT_EQ(listener->reports[0].killer, t.car->GetId()) << "no damage source: the car itself";
         EXPECT_EQ(listener->reports[0].killed, t.car->GetId());
       }},
      {"a player attached without a car reports its character's death",
       [](PlayerTest& t) {
         Listener* listener = t.AddListener();
         // The car is dropped before Attach, so the driver meets a player that has only a
         // character, and inCar ends at 0.
         t.player->SetCar(0);
         qzDriver driver;
         driver.Attach(t.player, nullptr);
         EXPECT_EQ(t.player->inCar, 0);
         KillCharacter(*t.character);
         ASSERT_EQ(listener->reports.size(), 1u);
         EXPECT_EQ(listener->reports[0].killed, t.character->GetId());
         t.car->Kill();
         EXPECT_EQ(listener->reports.size(), 1u) << "the car it left is not its body";
       }},
      {"SetCar with the same car leaves and joins that car's list",
       [](PlayerTest& t) {
         // SetUp already joined this car, so the log is cleared to leave just what the second
         // SetCar sends.
         t.car->received.clear();
         t.player->SetCar(t.car->GetId());
         EXPECT_EQ(CarMessages(*t.car),
                   (std::vector<int32_t>{qzDelEntityListenerMessage.id, qzAddEntityListenerMessage.id}));
         EXPECT_EQ(t.car->listeners, std::vector<int32_t>{t.player->GetId()});
       }},
      {"a listener added twice hears twice; one removal removes one copy",
       [](PlayerTest& t) {
         Listener* listener = t.AddListener();
         // AddListener has already put this ID in the list once; this record makes the second
         // copy.
         qzEntityListener again(listener->GetId());
         t.player->HandleMessage(qzAddEntityListenerMessage.id, &again, sizeof again, 0);
         t.car->Kill();
         EXPECT_EQ(listener->reports.size(), 2u);
         t.player->HandleMessage(qzDelEntityListenerMessage.id, &again, sizeof again, 0);
         EXPECT_EQ(t.player->listeners, std::vector<int32_t>{listener->GetId()});
         // One copy is left, so this death adds one report to the two already heard: 2 + 1 = 3.
         t.car->Kill();
         EXPECT_EQ(listener->reports.size(), 3u);
       }},
      {"Attach keeps a camera's mode 16 and makes any other 0",
       [](PlayerTest& t) {
         // 15, one below 16, is still turned into 0, and 0 stays 0. The target is set in each
         // case, even when the mode is kept.
         for (int32_t mode : {16, 3, 15, 0}) {
           qzEntityCamera camera;
           camera.mode = mode;
           qzDriver driver;
           driver.Attach(t.player, &camera);
           EXPECT_EQ(camera.mode, mode == 16 ? 16 : 0) << mode;
           EXPECT_EQ(camera.targetId, t.player->GetId());
         }
       }},
      {"qzGameReset deletes the player; its removal deletes its car and character",
       [](PlayerTest& t) {
         // Saved first, because the reset deletes the player and its pointer cannot be read
         // afterwards.
         const int32_t id = t.player->GetId();
         uint8_t payload = 0;
         t.player->HandleMessage(qzGameResetMessage.id, &payload, 1, 0);
         EXPECT_EQ(t.scene.FindEntity(id), nullptr);
         EXPECT_EQ(g_deletedCars, 1);
         EXPECT_EQ(g_deletedCharacters, 1);
         EXPECT_TRUE(t.scene.Entities().empty());
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // TearDown must come before SetUp: its deletions raise the counters, which SetUp then sets
    // back to 0 for the row.
    TearDown();
    SetUp();
    row.run(*this);
  }
}

TEST_F(PlayerTest, QueriesGoToTheOccupiedBody) {
  car->SetPlacement(qzVector3(1, 2, 3), qzQuaternion(), qzVector3());
  qzVector3 carPosition;
  car->GetPosition(carPosition);
  // The camera is told the lagging copy of the position, the rest the position.
  character->position = character->smoothedPosition = qzVector3(7, 8, 9);
  struct Row {
    int32_t id;
    int32_t size;
    std::function<qzVector3(qzEntity&, int32_t&)> ask;  // the position answered, where there is one
  };
  // Each question builds a fresh record, so a position written by one body cannot pass for the
  // answer of another.
  const Row rows[] = {
      {qzOrientationMessage.id, static_cast<int32_t>(sizeof(qzOrientation)),
       [](qzEntity& p, int32_t& answer) {
         qzOrientation q;
         answer = p.HandleMessage(qzOrientationMessage.id, &q, sizeof q, 0);
         return q.position;
       }},
      {qzTargetMessageMessage.id, static_cast<int32_t>(sizeof(qzTargetMessage)),
       [](qzEntity& p, int32_t& answer) {
         qzTargetMessage q;
         answer = p.HandleMessage(qzTargetMessageMessage.id, &q, sizeof q, 0);
         return q.position;
       }},
      {qzCamOrientationMessage.id, 76,
       [](qzEntity& p, int32_t& answer) {
         // The row states 76 as a literal while sizeof q is sent, so the size check below also
         // fails if this record changes size.
         qzCamOrientation q;
         answer = p.HandleMessage(qzCamOrientationMessage.id, &q, sizeof q, 0);
         return q.position;
       }},
      {qzGetGeometryMessage.id, static_cast<int32_t>(sizeof(qzGetGeometry)),
       [](qzEntity& p, int32_t& answer) {
         qzGetGeometry q;
         answer = p.HandleMessage(qzGetGeometryMessage.id, &q, sizeof q, 0);
         return qzVector3();
       }},
      {qzCamModeOverrideMessage.id, 4,
       [](qzEntity& p, int32_t& answer) {
         qzCamModeOverride q;
         answer = p.HandleMessage(qzCamModeOverrideMessage.id, &q, sizeof q, 0);
         return qzVector3();
       }},
      {qzCamModeMessage.id, static_cast<int32_t>(sizeof(qzCamMode)),
       [](qzEntity& p, int32_t& answer) {
         qzCamMode q;
         answer = p.HandleMessage(qzCamModeMessage.id, &q, sizeof q, 0);
         return q.offset;
       }},
  };
  for (const Row& row : rows) {
    // What each body answers when asked itself; the player must answer the same.
    int32_t carAnswer = 0, characterAnswer = 0, answer = -1;
    row.ask(*car, carAnswer);
    row.ask(*character, characterAnswer);
    // The direct question above was logged too; without clearing, the count of one forwarded
    // message would not hold.
    car->received.clear();
    player->inCar = 1;
    const qzVector3 inCar = row.ask(*player, answer);
    EXPECT_EQ(answer, carAnswer) << row.id;
    ASSERT_EQ(car->received.size(), 1u) << row.id;
    EXPECT_EQ(car->received[0].id, row.id);
    EXPECT_EQ(car->received[0].size, row.size) << "forwarded with the record's size";
    // The camera's questions are the car presentation's to answer.
    if (row.id == qzOrientationMessage.id || row.id == qzTargetMessageMessage.id) {
      EXPECT_EQ(inCar, carPosition);
    }

    player->inCar = 0;
    const qzVector3 onFoot = row.ask(*player, answer);
    EXPECT_EQ(answer, characterAnswer) << row.id;
    // The log was not cleared since the question asked in the car, so a size of 1 means nothing
    // was added.
    EXPECT_EQ(car->received.size(), 1u) << "on foot, the car hears nothing";
    if (row.id == qzOrientationMessage.id || row.id == qzTargetMessageMessage.id ||
        row.id == qzCamOrientationMessage.id) {
      // Both copies of the position were set to (7, 8, 9), so one comparison serves the lagging
      // and the current one.
      EXPECT_EQ(onFoot, character->position);
    }
  }

  // An absent body answers nothing, so a camera or an effect placed at the
  // player keeps its own frame instead of taking the origin's.
  player->SetCar(0);
  // Set by hand to get a player that is in a car but has none; at 0 the character would answer
  // instead.
  player->inCar = 1;
  for (const Row& row : rows) {
    // Starts at -1 so that the expected 0 has to come from the player.
    int32_t answer = -1;
    row.ask(*player, answer);
    EXPECT_EQ(answer, 0) << row.id;
  }
  qzTargetMessage target;
  player->HandleMessage(qzTargetMessageMessage.id, &target, sizeof target, 0);
  EXPECT_EQ(target.health, 0.0f);
  EXPECT_EQ(target.rotation.w, 1.0f);
}

TEST_F(PlayerTest, APayloadSmallerThanItsRecordIsNotForwarded) {
  // Room for a qzOrientation but sent as less: the body must not write it.
  std::vector<uint8_t> buffer(sizeof(qzTargetMessage), 0xAB);
  car->received.clear();  // the player joined its list when it got the car
  EXPECT_EQ(
      player->HandleMessage(qzTargetMessageMessage.id, buffer.data(), static_cast<int32_t>(sizeof(qzOrientation)), 0),
      0);
  EXPECT_EQ(player->HandleMessage(qzCamModeMessage.id, buffer.data(), 4, 0), 0);
  // Three bytes cannot hold even one int32_t ID, so the list must stay empty.
  player->HandleMessage(qzAddEntityListenerMessage.id, buffer.data(), 3, 0);
  player->HandleMessage(qzEntityKilledMessage.id, buffer.data(), 4, 0);
  EXPECT_TRUE(car->received.empty()) << car->received.size();
  EXPECT_TRUE(player->listeners.empty());
  // The buffer has room for the full record, so a wrongly forwarded question would show as changed
  // 0xAB bytes.
  for (uint8_t b : buffer) EXPECT_EQ(b, 0xAB);
}

// Listener::Heard sends the removal while the player is still giving out the report. If the player
// walked the live list by index, first leaving index 0 would move second into its place, and the
// step to index 1 would reach third and skip second.
TEST_F(PlayerTest, TheDeathReportGoesToEveryListenerEvenWhenOneLeavesMeanwhile) {
  Listener* first = AddListener();
  Listener* second = AddListener();
  Listener* third = AddListener();
  first->leave = player->GetId();
  second->leave = player->GetId();
  car->Kill();
  EXPECT_EQ(first->reports.size(), 1u);
  EXPECT_EQ(second->reports.size(), 1u);
  EXPECT_EQ(third->reports.size(), 1u);
  EXPECT_EQ(player->listeners, std::vector<int32_t>{third->GetId()});
}

TEST_F(PlayerTest, IsDeadAsksTheOccupiedBody) {
  struct Row {
    const char* what;
    uint8_t inCar;
    float carHealth, characterHealth;
    bool removeCar;
    bool dead;
  };
  // The body not occupied mostly has the opposite health, so asking the wrong one gives the wrong
  // result: a car at 500 with a character at 0 is not dead.
  const Row rows[] = {
      {"in a healthy car", 1, 500, 0, false, false},      {"in a wrecked car", 1, 0, 150, false, true},
      {"on foot and alive", 0, 0, 150, false, false},     {"on foot and dead", 0, 500, 0, false, true},
      {"in a car that is gone", 1, 500, 150, true, true},
  };
  for (const Row& row : rows) {
    TearDown();
    SetUp();
    player->inCar = row.inCar;
    car->health = row.carHealth;
    character->health = row.characterHealth;
    // Deleted without SetCar(0), so inCar stays 1 for a car the scene no longer has. That counts
    // as dead although the character has 150 health.
    if (row.removeCar) scene.DeleteEntity(car);
    EXPECT_EQ(player->IsDead(), row.dead) << row.what;
  }
}

TEST_F(PlayerTest, AGameResetBroadcastDeletesPlayerDriverCarAndCharacterOnceEach) {
  // Static because a local class cannot use its function's automatic variables; set to 0
  // separately, since a static is initialised only once if the test is repeated in one process.
  static int deletedDrivers;
  deletedDrivers = 0;
  struct CountedDriver : qzDriver {
    ~CountedDriver() override { ++deletedDrivers; }
  };
  auto* driver = new CountedDriver;
  driver->player = player;
  scene.AddEntity(driver);
  driver->SetPlayer(player);
  Listener* bystander = AddListener();
  const int32_t playerId = player->GetId();
  uint8_t payload = 1;
  // The player takes its car and character with it while the broadcast is under way, although they
  // are entities of the same scene. Counts of exactly 1 show that none is deleted twice.
  scene.Broadcast(qzGameResetMessage.id, &payload, 1, 0);
  EXPECT_EQ(deletedDrivers, 1);
  EXPECT_EQ(g_deletedCars, 1);
  EXPECT_EQ(g_deletedCharacters, 1);
  EXPECT_EQ(scene.FindEntity(playerId), nullptr);
  // Five entities were in the scene and four go. This is an ASSERT because begin() of an empty
  // container must not be dereferenced below.
  ASSERT_EQ(scene.Entities().size(), 1u) << "only the listener, which ignores resets, is left";
  EXPECT_EQ(scene.Entities().begin()->second, bystander);
}
