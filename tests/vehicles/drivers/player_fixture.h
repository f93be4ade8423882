// A scene with a player, its car (the test car) and its character,
// listeners that note the death reports they hear, and bodies that count
// their deletions.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "characters/character.h"
#include "effects/messages/entity_messages.h"
#include "tests/vehicles/car/test_car.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "world/session/frame_messages.h"
#include "world/session/world_scene.h"

namespace playertest {

class Scene : public qzScene {
 public:
  int32_t NewId() override { return ++nextId_; }
};

inline int g_deletedCars = 0;
inline int g_deletedCharacters = 0;

class CountedCar : public cartest::NotingCar {
 public:
  using NotingCar::NotingCar;
  ~CountedCar() override { ++g_deletedCars; }
};

// A character of a folder that does not exist: no body, no clips.
class CountedCharacter : public qzCharacter {
 public:
  CountedCharacter() : qzCharacter(u"Player\\Nobody") {}
  ~CountedCharacter() override { ++g_deletedCharacters; }
};

// Script damage that leaves no health, scaled as the world scales it.
inline void KillCharacter(qzCharacter& character) {
  qzDamageScaleTable[qzDamageScript + 5 * qzCharacterTargetKind] = 1.0f;
  qzDamageMessage damage;
  damage.amount = character.health + 1.0f;
  damage.kind = qzDamageScript;
  character.HandleMessage(qzDamageMessageMessage.id, &damage, static_cast<int32_t>(sizeof damage), 0);
}

// Notes each death report; may leave a player's listener list on hearing one.
class Listener : public qzEntity {
  QZ_DECLARE_TYPE(Listener)
  QZ_DECLARE_DISPATCH(Listener, qzEntity)

 public:
  Listener() { QZ_REGISTER_HANDLER(s_messages, qzEntityKilledMessage.id, Heard); }
  static int32_t Heard(Listener& self, void* data, int32_t size, int32_t) {
    EXPECT_EQ(size, static_cast<int32_t>(sizeof(qzEntityKilled)));
    self.reports.push_back(*static_cast<qzEntityKilled*>(data));
    if (self.leave) {
      qzEntityListener me(self.GetId());
      SendDelEntityListener(self.GetScene(), self.leave, &me, 0);
    }
    return 1;
  }
  std::vector<qzEntityKilled> reports;
  int32_t leave = 0;  // the player to leave on hearing a report
};

// Public, so table rows can reach the scene through the fixture.
class PlayerTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (!physics.GetOdeSpace()) physics.CreateSpace(qzBox{qzVector3(), qzVector3(1000.0f, 1000.0f, 1000.0f)}, 2);
    g_deletedCars = 0;
    g_deletedCharacters = 0;
    car = NewCar();
    character = new CountedCharacter;
    player = new qzPlayer;
    scene.AddEntity(car);
    scene.AddEntity(character);
    scene.AddEntity(player);
    player->SetCar(car->GetId());
    player->SetCharacter(character->GetId());
  }
  void TearDown() override {
    // By ID: deleting a player deletes its bodies too.
    std::vector<int32_t> left;
    for (const auto& entry : scene.Entities()) left.push_back(entry.first);
    for (int32_t id : left) scene.DeleteEntityById(id);
  }
  CountedCar* NewCar() { return new CountedCar(carType.get(), 0, &physics); }
  Listener* AddListener() {
    auto* listener = new Listener;
    scene.AddEntity(listener);
    qzEntityListener record(listener->GetId());
    player->HandleMessage(qzAddEntityListenerMessage.id, &record, sizeof record, 0);
    return listener;
  }

  qzPhysicsWorld physics;
  std::unique_ptr<qzCarType> carType = cartest::MakeTestCarType();
  Scene scene;
  CountedCar* car = nullptr;
  qzCharacter* character = nullptr;
  qzPlayer* player = nullptr;
};

}  // namespace playertest
