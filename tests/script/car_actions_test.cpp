// The car and driver nodes on the sample car "Scooter1" and the driver body
// "Olvek" of the built game folder: what a created car carries, who gets a
// driver, the old file forms, bad records and the network copy of a car.
#include "script/car_actions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>

#include "characters/character.h"
#include "characters/driver_figure.h"
#include "engine/physics/physics_messages.h"
#include "multiplayer/net/wire_table.h"
#include "script/entity_actions.h"
#include "script/logic_triggers.h"
#include "script/script_holds.h"
#include "tests/script/script_fixture.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/drivers/ai_driver.h"
#include "vehicles/drivers/human_driver.h"
#include "vehicles/drivers/player.h"
#include "world/session/game.h"

namespace {

class CarActions : public ScriptFolderTest {
 protected:
  void SetUp() override {
    ScriptFolderTest::SetUp();
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    for (const char* folder : {"Vehicles", "Players", "Moves"})
      std::filesystem::copy(std::filesystem::path(game) / folder, std::filesystem::path(dir_.Path()) / folder,
                            std::filesystem::copy_options::recursive);
    ClearCarCatalogue();
    LoadCarCatalogue(false);
    ASSERT_EQ(CarTypeCount(), 1);
  }
  void TearDown() override {
    session->hostScene = nullptr;
    session->clientScene = nullptr;
    Wipe();
    ClearCarCatalogue();
    ScriptFolderTest::TearDown();
  }

  // A create-car node of the sample car at the origin, in the scene.
  qzCreateCar* AddCreateCar(const char16_t* type = u"Scooter1") {
    auto* node = new qzCreateCar;
    node->typeName = type;
    scene.AddEntity(node);
    return node;
  }
  template <class T>
  T* Add() {
    auto* node = new T;
    scene.AddEntity(node);
    return node;
  }
  static std::vector<int32_t> Answer(qzEntity* node) {
    std::vector<int32_t> out;
    node->HandleMessage(qzGetTriggerTargetMessage.id, &out, sizeof out, 0);
    return out;
  }
  Probe* Source(std::vector<int32_t> ids) {
    Probe* source = AddProbe();
    source->answers = true;
    source->stands = std::move(ids);
    return source;
  }
  // A host's frames in the order sent, each admitted by the wire table.
  void DeliverAsClient(const std::vector<RelayedFrame>& frames) {
    for (const RelayedFrame& frame : frames) ASSERT_TRUE(::DeliverAsClient(&scene, frame)) << frame;
  }
  // What the host sent both clients while playing a mission whose first
  // node makes a car (triggered by 1234), then whatever `more` does there;
  // and the car it made, with its figure.
  struct HostPlay {
    std::vector<RelayedFrame> sent;
    int32_t car = 0, figure = 0;
  };
  void PlayOnHost(const std::string& mission, HostPlay& out, const std::function<void()>& more = {}) {
    auto* host = static_cast<qzNetHostNode*>(session->Scene());
    RelayingConnection net(*host);
    session->hostScene = host;
    Load(mission);
    auto* node = Nth<qzCreateCar>(0);
    ASSERT_NE(node, nullptr);
    Trigger(node, 1234);
    ASSERT_EQ(node->Created().size(), 1u);
    out.car = node->Created()[0];
    out.figure = Car(out.car)->figureId;
    if (more) ASSERT_NO_FATAL_FAILURE(more());
    out.sent = net.Sent();
    session->hostScene = nullptr;
  }
  // The mission loaded in a client's role, in a fresh scene numbered as the
  // host's was, so its nodes have the host's IDs.
  void LoadAsClient(qzNetClientNode& clientScene, const std::string& mission) {
    Wipe();
    scene.SetNextId(kFirstId);
    session->clientScene = &clientScene;
    Load(mission);
  }
};

TEST_F(CarActions, ACreatedCarCarriesTheNodesFieldsAndItsDriverFigure) {
  qzCreateCar* node = AddCreateCar();
  node->position = qzVector3(10.0f, 5.0f, -20.0f);
  node->rotation = qzQuaternion::FromAxisAngle(qzVector3(0.0f, 1.0f, 0.0f), 1.5707963f);
  node->velocity = qzVector3(0.0f, 0.0f, 100.0f);
  node->health = 700.0f;
  node->maxHealth = 900.0f;
  node->priority = 0.8f;
  node->boost = 0.25f;
  node->lights = 1;
  node->horn = 1;
  node->allowSpot = 1;
  node->colour = 1;
  node->driverBody = u"Olvek";
  Probe* next = AddProbe();
  node->targets = {next->GetId()};
  Trigger(node, 77);

  ASSERT_EQ(node->Created().size(), 1u);
  qzCar* car = Car(node->Created()[0]);
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->GetId(), kFirstId + 2) << "the car takes the first fresh ID, its driver the second";
  EXPECT_EQ(car->health, 700.0f);
  EXPECT_EQ(car->maxHealth, 900.0f);
  EXPECT_EQ(car->targetWeight, 0.8f);
  EXPECT_EQ(car->boost.charge, 0.25f);
  EXPECT_EQ(car->lights, 1);
  EXPECT_EQ(car->skin, 1);
  EXPECT_EQ(car->background, 0);
  EXPECT_EQ(car->wantsLight, 1);
  EXPECT_EQ(car->automaticGearbox, 1);
  EXPECT_EQ(car->ram, 1);
  ASSERT_NE(car->GetSpecial(), nullptr);
  EXPECT_NE(car->GetSpecial()->on, 0) << "the horn flag switches the special on";
  auto* figure = dynamic_cast<qzAnimatedDriver*>(scene.FindEntity(kFirstId + 3));
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(car->figureId, figure->GetId());
  // Turned a quarter round, the car faces -x: its start velocity of 100 along
  // its own z is 36 units a second along its nose, turned once, not twice.
  qzVector3 v;
  car->GetVelocity(v);
  EXPECT_NEAR(v.x, -36.0f, 0.01f);
  EXPECT_NEAR(v.z, 0.0f, 0.01f);
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{next->GetId(), node->GetId()}})) << "fires as itself";
}

// Every edge the family's rules leave: a node fired twice, a driver from the
// activator, the last car answered, what "Keep Car" keeps, a disabled node.
TEST_F(CarActions, TwoCarsFromOneNodeAndTheLastIsTheOneTheDriverNodeUses) {
  qzCreateCar* node = AddCreateCar();
  auto* ai = Add<qzCreateAIDriver>();
  node->targets = {ai->GetId()};
  Trigger(node, 1);
  node->position = qzVector3(0.0f, 0.0f, 100.0f);
  Trigger(node, 1);
  const std::vector<int32_t> both = node->Created();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(Answer(node), both);
  // No car sources: each time the car answered last by its activator.
  EXPECT_EQ(ai->Driven(), both);
  EXPECT_EQ(Answer(ai), both);
  for (int32_t id : both) EXPECT_NE(dynamic_cast<qzAIDriver*>(Car(id)->GetDriver()), nullptr);
  EXPECT_EQ(All<qzAIDriver>().size(), 2u);

  // A car gone from the scene leaves both answers.
  Car(both[0])->GetDriver()->Release();
  scene.DeletePending();
  EXPECT_EQ(Car(both[0]), nullptr) << "the driver's player takes its car with it";
  EXPECT_EQ(Answer(node), (std::vector<int32_t>{both[1]}));
  EXPECT_EQ(Answer(ai), (std::vector<int32_t>{both[1]}));

  node->enabled = 0;
  Trigger(node, 1);
  EXPECT_EQ(node->Created().size(), 1u) << "a disabled node makes nothing";
}

// A node that fires itself made a car at each of the script's 1,024 nesting
// levels in one frame, and each physics step of that pile took seconds. The
// cars the nodes of a scene hold alive are bounded: the node that would pass
// the bound makes none, with one warning naming it and its file, and makes
// cars again once some have gone.
TEST_F(CarActions, ANodeThatFiresItselfMakesNoMoreCarsThanTheBound) {
  LogCapture log;
  const auto roots =
      Load("roots c o\nnode c qzCreateCar\n type \"Scooter1\"\n targets c\nnode o qzCreateCar\n type \"Scooter1\"");
  auto* self = Node<qzCreateCar>(roots.at(0));
  auto* other = Node<qzCreateCar>(roots.at(1));
  ASSERT_NE(self, nullptr);
  ASSERT_NE(other, nullptr);
  const auto warnings = [&log](const qzCreateCar* node) {
    return log.Count("Scripts\\Test.qzScript: the qzCreateCar node " + std::to_string(node->GetId()) +
                     " would hold more than 256 cars alive at once");
  };
  Trigger(self, 1);
  EXPECT_EQ(self->Created().size(), kMostScriptCars);
  EXPECT_EQ(All<qzCar>().size(), kMostScriptCars);
  EXPECT_EQ(warnings(self), 1) << "once, however deep the chain went on";
  Trigger(other, 1);
  EXPECT_TRUE(other->Created().empty()) << "the bound is the scene's, not the node's";
  EXPECT_EQ(warnings(other), 1);
  scene.DeleteEntityById(self->Created()[0]);
  Trigger(other, 1);
  EXPECT_EQ(other->Created().size(), 1u) << "a car gone makes room";
}

TEST_F(CarActions, AComputerDriverTakesTheNodesLimitsAndReplacesTheOldDriver) {
  qzCreateCar* node = AddCreateCar();
  Trigger(node, 1);
  qzCar* car = Car(node->Created()[0]);
  auto* ai = Add<qzCreateAIDriver>();
  Probe* target = AddProbe();
  ai->carSources = {node->GetId()};
  ai->maxVelocity = 55.0f;
  ai->maxAcceleration = 0.5f;
  ai->aiTargets = {target->GetId()};
  ai->allowWeapons = 0;
  ai->priority = 0.9f;
  ai->lights = 1;
  Trigger(ai, 1);
  auto* first = dynamic_cast<qzAIDriver*>(car->GetDriver());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->speedLimit, 55.0f);
  EXPECT_EQ(first->throttleLimit, 0.5f);
  EXPECT_EQ(first->targets, (std::vector<int32_t>{target->GetId()}));
  EXPECT_EQ(first->weaponsAllowed, 0);
  EXPECT_EQ(car->targetWeight, 0.9f);
  EXPECT_EQ(car->lights, 1);
  const int32_t firstId = first->GetId();
  Trigger(ai, 1);
  scene.DeletePending();
  EXPECT_EQ(scene.FindEntity(firstId), nullptr) << "the old driver went";
  EXPECT_EQ(Car(node->Created()[0]), car) << "and left the car, unset from it, behind";
  EXPECT_NE(car->GetDriver(), nullptr);
  EXPECT_EQ(All<qzAIDriver>().size(), 1u);
  // The node vetoes every collision test asked of it.
  qzCollisionInfo info;
  ai->HandleMessage(qzCollisionCullMessage.id, &info, sizeof info, 0);
  EXPECT_EQ(info.accept, 0);
}

// Answers that are not cars: a probe, an entity that is no script node, a
// node that answers nothing. None gets a driver, and the node still fires.
TEST_F(CarActions, AnsweredEntitiesThatAreNoCarsAreSkipped) {
  Probe* notACar = AddProbe();
  Probe* stranger = AddProbe();
  auto* ai = Add<qzCreateAIDriver>();
  Probe* next = AddProbe();
  ai->targets = {next->GetId()};
  ai->carSources = {Source({notACar->GetId()})->GetId(), stranger->GetId(), Source({})->GetId(),
                    Source({987654})->GetId()};
  Trigger(ai, 1);
  EXPECT_TRUE(ai->Driven().empty());
  EXPECT_TRUE(All<qzAIDriver>().empty());
  EXPECT_EQ(deliveries.size(), 1u);
  auto* destroy = Add<qzDestroyAIDriver>();
  destroy->targets = {Source({notACar->GetId()})->GetId()};
  Trigger(destroy, 1);
  EXPECT_NE(scene.FindEntity(notACar->GetId()), nullptr);
}

TEST_F(CarActions, RemovingDriversKeepsTheCarOnlyWhenAskedAndFiresNothing) {
  const struct {
    uint8_t keepCar;
    bool carStays;
  } rows[] = {{0, false}, {1, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.keepCar);
    qzCreateCar* node = AddCreateCar();
    auto* ai = Add<qzCreateAIDriver>();
    node->targets = {ai->GetId()};
    Trigger(node, 1);
    node->position = qzVector3(50.0f, 0.0f, 0.0f);
    Trigger(node, 1);
    const std::vector<int32_t> cars = node->Created();
    auto* destroy = Add<qzDestroyAIDriver>();
    destroy->keepCar = row.keepCar;
    destroy->targets = {node->GetId()};  // both answered cars, not only the last
    deliveries.clear();
    Trigger(destroy, 1);
    scene.DeletePending();
    EXPECT_TRUE(All<qzAIDriver>().empty());
    for (int32_t id : cars) {
      EXPECT_EQ(Car(id) != nullptr, row.carStays) << id;
      if (Car(id)) EXPECT_EQ(Car(id)->GetDriver(), nullptr);
    }
    EXPECT_TRUE(deliveries.empty());
    Wipe();
  }
}

// The game reset: the node's cars go, each with its driver first, then the
// node.
TEST_F(CarActions, DestroyTakesTheCreatedCarsDriversFirstThenTheNode) {
  qzCreateCar* node = AddCreateCar();
  node->driverBody = u"Olvek";
  auto* ai = Add<qzCreateAIDriver>();
  node->targets = {ai->GetId()};
  Trigger(node, 1);
  ai->enabled = 0;
  node->position = qzVector3(50.0f, 0.0f, 0.0f);
  Trigger(node, 1);
  Send1(node, qzTriggerPreCacheMessage);
  EXPECT_EQ(node->PreCached(), nullptr) << "a node that made a car pre-caches nothing";
  Send1(node, qzTriggerDestroyMessage);
  scene.DeletePending();
  EXPECT_TRUE(All<qzCar>().empty());
  EXPECT_TRUE(All<qzAIDriver>().empty());
  EXPECT_TRUE(All<qzAnimatedDriver>().empty());
  EXPECT_TRUE(All<qzPlayer>().empty());
  EXPECT_TRUE(All<qzCreateCar>().empty());
}

TEST_F(CarActions, PreCacheHoldsOneCarOutsideTheScene) {
  qzCreateCar* node = AddCreateCar();
  Send1(node, qzTriggerPreCacheMessage);
  const qzCar* held = node->PreCached();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetScene(), nullptr);
  Send1(node, qzTriggerPreCacheMessage);
  EXPECT_EQ(node->PreCached(), held);
  EXPECT_TRUE(All<qzCar>().empty());
  qzOrientation where;
  node->position = qzVector3(1.0f, 2.0f, 3.0f);
  node->HandleMessage(qzTriggerOrientationMessage.id, &where, sizeof where, 0);
  EXPECT_EQ(where.position.z, 3.0f);
}

// A type the catalogue lacks is a random one; an empty catalogue makes
// nothing, and the node still fires.
TEST_F(CarActions, UnknownTypesDrawARandomCarAndAnEmptyCatalogueMakesNone) {
  qzCreateCar* node = AddCreateCar(u"NoSuchCar");
  Probe* next = AddProbe();
  node->targets = {next->GetId()};
  Trigger(node, 1);
  ASSERT_EQ(node->Created().size(), 1u);
  EXPECT_EQ(Car(node->Created()[0])->Type(), GetCarType(0));
  Wipe();
  ClearCarCatalogue();
  node = AddCreateCar();
  next = AddProbe();
  node->targets = {next->GetId()};
  const int32_t nextId = scene.NextId();
  Trigger(node, 1);
  EXPECT_TRUE(node->Created().empty());
  EXPECT_EQ(scene.NextId(), nextId) << "no IDs taken";
  EXPECT_EQ(deliveries.size(), 2u);
}

class HumanDriverNode : public CarActions {
 protected:
  void SetUp() override {
    CarActions::SetUp();
    if (HasFatalFailure()) return;
    game_ = new qzGame;
    scene.AddEntity(game_);
    session->currentGame = game_;
  }
  void TearDown() override {
    session->currentGame = nullptr;
    CarActions::TearDown();
  }
  qzCar* MakeCar() {
    qzCreateCar* node = AddCreateCar();
    Trigger(node, 1);
    return Car(node->Created().back());
  }
  qzCharacter* MakeCharacter() {
    auto* character = new qzCharacter(u"Player\\Olvek");
    scene.AddEntity(character);
    return character;
  }
  qzHumanDriver* DriverOf(qzCreateHumanDriver* node) {
    return dynamic_cast<qzHumanDriver*>(scene.FindEntity(node->DriverId()));
  }
  qzGame* game_ = nullptr;
};

TEST_F(HumanDriverNode, SubjectsByClassThenTheActivatorFillsWhatIsMissing) {
  qzCar* car = MakeCar();
  qzCar* other = MakeCar();
  qzCharacter* character = MakeCharacter();
  Probe* notABody = AddProbe();
  auto* oldDriver = Add<qzCreateAIDriver>();
  oldDriver->carSources = {Source({other->GetId()})->GetId()};
  Trigger(oldDriver, 1);
  const int32_t oldDriverId = other->GetDriver()->GetId();

  const struct {
    const char* what;
    std::vector<int32_t> subjects;
    std::vector<int32_t> activatorAnswer;
    qzCar* car;
    qzCharacter* character;
  } rows[] = {
      {"a car and a character", {car->GetId(), character->GetId()}, {other->GetId()}, car, character},
      {"a later car overrides", {other->GetId(), car->GetId()}, {}, car, nullptr},
      {"not a body, then the activator's car", {notABody->GetId()}, {other->GetId()}, other, nullptr},
      {"a character, the activator's car", {character->GetId()}, {other->GetId()}, other, character},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto* node = Add<qzCreateHumanDriver>();
    for (int32_t id : row.subjects) node->subjects.push_back(Source({id})->GetId());
    Trigger(node, Source(row.activatorAnswer)->GetId());
    qzHumanDriver* driver = DriverOf(node);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->GetCar(), row.car);
    EXPECT_EQ(driver->GetCharacter(), row.character);
    EXPECT_EQ(game_->LocalPlayer(), driver->player) << "the new player is the game's";
    EXPECT_EQ(Answer(node), (std::vector<int32_t>{driver->player->GetId()}));
    Send1(node, qzTriggerResetMessage);
    scene.DeletePending();
    EXPECT_EQ(node->DriverId(), 0);
    EXPECT_TRUE(All<qzHumanDriver>().empty());
    EXPECT_EQ(Car(car->GetId()), car) << "the reset unsets the bodies before the driver goes";
  }
  scene.DeletePending();
  EXPECT_EQ(scene.FindEntity(oldDriverId), nullptr) << "the activator's car lost its computer driver";
}

TEST_F(HumanDriverNode, FindingNothingMakesNoDriverButStillFires) {
  auto* node = Add<qzCreateHumanDriver>();
  Probe* next = AddProbe();
  node->targets = {next->GetId()};
  node->subjects = {Source({AddProbe()->GetId()})->GetId()};
  Trigger(node, 1);
  EXPECT_EQ(node->DriverId(), 0);
  EXPECT_TRUE(All<qzHumanDriver>().empty());
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{next->GetId(), node->GetId()}}));
}

// What a file holds at each content version: the fields from their first
// version, the defaults before it, and the old reference forms.
TEST_F(CarActions, OldFilesLoadTheFieldsOfTheirVersionAndDefaultsForTheRest) {
  const std::string car =
      "roots c\nnode c qzCreateCar\n type \"Scooter1\"\n position 1 2 3\n rotation 0 1 0 0\n velocity 0 0 9\n"
      " health 10\n maxHealth 20\n horn 1\n lights 1\n driver \"Olvek\"\n priority 0.7\n colour 1\n"
      " allowSpot 1\n boost 0.3\n";
  for (int32_t version : {2, 3, 7, 8, 10, 11, 25, 26, 27, 28, 29, 30, 35}) {
    SCOPED_TRACE(version);
    Wipe();
    scene.SetNextId(kFirstId);
    Load("version " + std::to_string(version) + "\n" + car);
    auto* n = Nth<qzCreateCar>(0);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->typeName, u"Scooter1");
    EXPECT_EQ(n->position.z, 3.0f);
    EXPECT_EQ(n->rotation.y, 1.0f);
    EXPECT_EQ(n->velocity.z, 9.0f);
    const bool v3 = version >= 3;
    EXPECT_EQ(n->health, v3 ? 10.0f : 1000.0f);
    EXPECT_EQ(n->maxHealth, v3 ? 20.0f : 1000.0f);
    EXPECT_EQ(n->horn, v3 ? 1 : 0);
    EXPECT_EQ(n->lights, v3 ? 1 : 0);
    EXPECT_EQ(n->driverBody, version >= 8 ? u"Olvek" : u"");
    EXPECT_EQ(n->priority, version >= 11 ? 0.7f : 0.5f);
    EXPECT_EQ(n->colour, version >= 26 ? 1 : 0);
    EXPECT_EQ(n->allowSpot, version >= 28 ? 1 : 0);
    EXPECT_EQ(n->boost, version >= 30 ? 0.3f : 1.0f);
  }

  const std::string ai =
      "roots a\nnode a qzCreateAIDriver\n carSource s\n carSources s s\n weaponLevel 3\n spawnNearTarget 1\n"
      " firstPathNode \"P\"\n respawnNearTarget 1\n lights 1\n nonAggressive 1\n maxVelocity 40\n"
      " maxAcceleration 0.5\n aiTargets s\n allowWeapons 0\n allowBoost 0\n crushTraffic 1\n driver \"D\"\n"
      " priority 0.25\n targets s\nnode s qzDummyTrigger\n";
  for (int32_t version : {2, 3, 4, 5, 6, 7, 8, 10, 11, 19, 20, 35}) {
    SCOPED_TRACE(version);
    Wipe();
    scene.SetNextId(kFirstId);
    Load("version " + std::to_string(version) + "\n" + ai);
    auto* n = Nth<qzCreateAIDriver>(0);
    ASSERT_NE(n, nullptr);
    const int32_t s = kFirstId + 1;
    EXPECT_EQ(n->carSources, (version >= 5 ? std::vector<int32_t>{s, s} : std::vector<int32_t>{s}));
    EXPECT_EQ(n->weaponLevel, 3);
    EXPECT_EQ(n->spawnNearTarget, 1);
    EXPECT_EQ(n->firstPathNode, u"P");
    const bool v3 = version >= 3;
    EXPECT_EQ(n->respawnNearTarget, v3 ? 1 : 0);
    EXPECT_EQ(n->lights, v3 ? 1 : 0);
    EXPECT_EQ(n->nonAggressive, v3 ? 1 : 0);
    EXPECT_EQ(n->maxVelocity, v3 ? 40.0f : 1000000.0f);
    EXPECT_EQ(n->maxAcceleration, v3 ? 0.5f : 1.0f);
    EXPECT_EQ(n->aiTargets, (std::vector<int32_t>{s}));
    EXPECT_EQ(n->allowWeapons, version >= 7 ? 0 : 1);
    EXPECT_EQ(n->allowBoost, version >= 7 ? 0 : 1);
    EXPECT_EQ(n->crushTraffic, version >= 20 ? 1 : 0);
    EXPECT_EQ(n->driverModel, version >= 8 ? u"D" : u"");
    EXPECT_EQ(n->priority, version >= 11 ? 0.25f : 0.5f);
    EXPECT_EQ(n->targets, (std::vector<int32_t>{s})) << "the trigger part follows";
  }
  // A null old reference is no source at all.
  Wipe();
  scene.SetNextId(kFirstId);
  Load("version 4\nroots a\nnode a qzCreateAIDriver\n");
  EXPECT_TRUE(Nth<qzCreateAIDriver>(0)->carSources.empty());

  // The human driver's one or two old references are kept even when null.
  const struct {
    int32_t version;
    std::vector<int32_t> subjects;
  } humans[] = {{1, {kFirstId + 1}}, {2, {kFirstId + 1, 0}}, {8, {kFirstId + 1, 0}}, {9, {kFirstId + 1}}};
  for (const auto& row : humans) {
    SCOPED_TRACE(row.version);
    Wipe();
    scene.SetNextId(kFirstId);
    Load("version " + std::to_string(row.version) +
         "\nroots h\nnode h qzCreateHumanDriver\n subject s\n subjects s\n targets s\nnode s qzDummyTrigger\n");
    auto* n = Nth<qzCreateHumanDriver>(0);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->subjects, row.subjects);
    EXPECT_EQ(n->targets, (std::vector<int32_t>{kFirstId + 1}));
  }

  Wipe();
  scene.SetNextId(kFirstId);
  Load("roots d\nnode d qzDestroyAIDriver\n keepCar 1\n");
  EXPECT_EQ(Nth<qzDestroyAIDriver>(0)->keepCar, 1);
}

TEST_F(CarActions, AMissionOfTheFourNodesSavesByteForByteAsItWasRead) {
  const std::vector<uint8_t> bytes = Mission(
      "roots c\n"
      "node c qzCreateCar\n type \"Scooter1\"\n position 1 2 3\n rotation 0 0.7071 0 0.7071\n velocity 0 0 40\n"
      " health 5000\n driver \"Olvek\"\n colour 1\n allowSpot 1\n boost 0.5\n rect 1 2 3 4\n targets a h d\n"
      "node a qzCreateAIDriver\n carSources c\n aiTargets h\n driver \"Drv\"\n maxVelocity 90\n"
      "node h qzCreateHumanDriver\n subjects c null\n"
      "node d qzDestroyAIDriver\n keepCar 1\n targets a\n");
  const std::vector<int32_t> roots = LoadBytes(bytes);
  EXPECT_EQ(Save(roots), bytes);
}

// ODE aborts on a rotation of zero length and on positions that are no
// numbers, and a finite rotation whose squared length leaves the float range
// turned the car's velocity into no numbers on its first step: such a record
// loads the default, with one warning naming the file and the class.
TEST_F(CarActions, AnUnusablePlacementLoadsAsTheDefaultWithOneWarning) {
  const struct {
    const char* fields;
    bool mended;
  } rows[] = {
      {" rotation 0 0 0 0\n", true},
      {" rotation nan 0 0 1\n", true},
      {" rotation -131333.4 1.66e35 0 0\n", true},
      {" rotation 1e-30 0 0 0\n", true},
      {" position inf 0 0\n", true},
      {" velocity 0 nan 0\n", true},
      {" position 1 2 3\n rotation 0 0 0 0\n velocity nan 0 0\n", true},
      {" position 1 2 3\n rotation 0 0.6 0 0.8\n velocity 0 0 5\n", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fields);
    Wipe();
    scene.SetNextId(kFirstId);
    LogCapture log;
    Load(std::string("roots c\nnode c qzCreateCar\n type \"Scooter1\"\n") + row.fields);
    auto* n = Nth<qzCreateCar>(0);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(log.Count("Scripts\\Test.qzScript: a qzCreateCar record holds an unusable placement"), row.mended ? 1 : 0)
        << log.All();
    for (float f : {n->position.x, n->position.y, n->position.z, n->velocity.x, n->velocity.y, n->velocity.z,
                    n->rotation.x, n->rotation.y, n->rotation.z, n->rotation.w})
      EXPECT_TRUE(std::isfinite(f));
    if (row.mended) {
      EXPECT_EQ(n->rotation.w, 1.0f);
      Trigger(n, 1);
      ASSERT_EQ(n->Created().size(), 1u) << "the mended record makes its car";
    }
  }
}

// A client makes the car of the host's message under the host's IDs, and
// refuses IDs that are missing, shared or taken, or lie in the client's own
// numbering (from the top bit), where the client would later hand the same
// ID to an entity of its own and the scene would lose one of the two.
TEST_F(CarActions, AClientRefusesCreateCarMessagesWhoseIdsAreNotTwoFreshOnes) {
  OwningNetScene<qzNetClientNode> client;
  session->clientScene = &client;
  qzCreateCar* node = AddCreateCar();
  node->driverBody = u"Olvek";
  const int32_t taken = AddProbe()->GetId();
  const struct {
    int32_t car, driver;
    bool made;
  } rows[] = {{0, 9001, false},     {9001, 0, false}, {9001, 9001, false},          {taken, 9001, false},
              {9001, taken, false}, {1, 9001, false}, {INT32_MIN + 5, 9001, false}, {9001, -2, false},
              {9001, 9002, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.car) + " " + std::to_string(row.driver));
    LogCapture log;
    qzCreateCarData data{42, row.car, row.driver};
    // As the network delivers it: through the wire table to the node.
    const qzWireVerdict verdict =
        CheckWireFrame(qzNetDirection::ToClient, &scene, node->GetId(), qzCreateCarMessageMessage.id, sizeof data, 0);
    ASSERT_EQ(verdict.refusal, qzWireRefusal::None);
    verdict.receiver->HandleMessage(qzCreateCarMessageMessage.id, &data, sizeof data, 0);
    EXPECT_EQ(log.Count("qzCreateCarMessage refused"), row.made ? 0 : 1);
    EXPECT_EQ(node->Created().size(), row.made ? 1u : 0u);
    if (row.made) {
      EXPECT_NE(Car(9001), nullptr);
      EXPECT_NE(dynamic_cast<qzAnimatedDriver*>(scene.FindEntity(9002)), nullptr);
    }
  }
  EXPECT_TRUE(deliveries.empty()) << "the client's copy fires nothing";
  // Eleven or thirteen bytes never reach the node.
  for (int32_t size : {11, 13})
    EXPECT_EQ(
        CheckWireFrame(qzNetDirection::ToClient, &scene, node->GetId(), qzCreateCarMessageMessage.id, size, 0).refusal,
        qzWireRefusal::WrongSize);
}

int32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                              static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// The host makes the car and tells both clients; each client, running the
// same mission, makes its copy under the same IDs, and the game reset on
// the client takes the copy and its driver away.
TEST_F(CarActions, ACarMadeOnTheHostExistsOnBothClientsUnderTheSameIds) {
  const std::string mission =
      "roots c\nnode c qzCreateCar\n type \"Scooter1\"\n colour 1\n driver \"Olvek\"\n position 0 0 50\n";
  HostPlay host;
  ASSERT_NO_FATAL_FAILURE(PlayOnHost(mission, host));
  const std::vector<RelayedFrame>& sent = host.sent;  // the same frames to both clients
  const int32_t hostCar = host.car, hostFigure = host.figure;
  std::vector<RelayedFrame> creates;
  for (const RelayedFrame& frame : sent)
    if (frame.messageId == qzCreateCarMessageMessage.id) creates.push_back(frame);
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(sent[0], creates[0]) << "the clients learn of the car before its own messages reach them";
  EXPECT_GT(sent.size(), 1u);
  ASSERT_EQ(creates[0].payload.size(), 12u);
  EXPECT_EQ(creates[0].target, kFirstId);
  EXPECT_EQ(Word(creates[0].payload, 0), 1234);
  EXPECT_EQ(Word(creates[0].payload, 4), hostCar);
  EXPECT_EQ(Word(creates[0].payload, 8), hostFigure);

  for (int client = 0; client < 2; ++client) {
    SCOPED_TRACE(client);
    OwningNetScene<qzNetClientNode> clientScene;
    LoadAsClient(clientScene, mission);
    auto* node = Nth<qzCreateCar>(0);
    ASSERT_NE(node, nullptr);
    // Every frame in the order sent: the car's own messages (its set-up,
    // its special switched) find the copy the create message made.
    ASSERT_NO_FATAL_FAILURE(DeliverAsClient(sent));
    qzCar* copy = Car(hostCar);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->skin, 1);
    EXPECT_EQ(copy->figureId, hostFigure);
    EXPECT_NE(dynamic_cast<qzAnimatedDriver*>(scene.FindEntity(hostFigure)), nullptr);
    EXPECT_EQ(Answer(node), (std::vector<int32_t>{hostCar}));
    Send1(node, qzTriggerDestroyMessage);
    scene.DeletePending();
    EXPECT_EQ(scene.FindEntity(hostCar), nullptr);
    EXPECT_EQ(scene.FindEntity(hostFigure), nullptr);
    session->clientScene = nullptr;
  }
}

// The host's destroy node wrecks nothing on the clients by itself: its relay
// must reach each client's node, which takes that client's copy of the car
// (and the figure with it). Without the relay the copies would drive on.
TEST_F(CarActions, AHostsDestroyRelayTakesTheCarCopiesOnBothClients) {
  const std::string mission =
      "roots c d\nnode c qzCreateCar\n type \"Scooter1\"\n driver \"Olvek\"\n position 0 0 50\n"
      "node d qzDestroyEntity\n targets c\n";
  HostPlay host;
  ASSERT_NO_FATAL_FAILURE(PlayOnHost(mission, host, [&] {
    auto* destroy = Nth<qzDestroyEntity>(1);
    ASSERT_NE(destroy, nullptr);
    Trigger(destroy, 1234);
    scene.DeletePending();
    EXPECT_EQ(Car(host.car), nullptr) << "the host's own car goes too";
  }));
  const std::vector<RelayedFrame>& sent = host.sent;
  const int32_t hostCar = host.car, hostFigure = host.figure;
  const auto relay = std::find_if(sent.begin(), sent.end(), [](const RelayedFrame& frame) {
    return frame.target == kFirstId + 1 && frame.messageId == qzTriggerMessageMessage.id;
  });
  ASSERT_NE(relay, sent.end()) << "the destroy node relays its trigger";
  EXPECT_EQ(relay->payload, (std::vector<uint8_t>{0xD2, 0x04, 0, 0})) << "with its activator, 1234";
  const std::vector<RelayedFrame> before(sent.begin(), relay);

  for (int client = 0; client < 2; ++client) {
    SCOPED_TRACE(client);
    OwningNetScene<qzNetClientNode> clientScene;
    LoadAsClient(clientScene, mission);
    ASSERT_NO_FATAL_FAILURE(DeliverAsClient(before));
    scene.DeletePending();
    ASSERT_NE(Car(hostCar), nullptr) << "the copy stands until the relay comes";
    ASSERT_NO_FATAL_FAILURE(DeliverAsClient({*relay}));
    scene.DeletePending();
    EXPECT_EQ(scene.FindEntity(hostCar), nullptr);
    EXPECT_EQ(scene.FindEntity(hostFigure), nullptr);
    session->clientScene = nullptr;
  }
}

}  // namespace
