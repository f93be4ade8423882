// The character, pedestrian and entity actions on the sample city, with the
// real characters, script pedestrians and Scooter1 cars: what they make, what
// they change, and a host with two clients, each of which gets its own
// pedestrian and the relayed resets.
#include <algorithm>
#include <cstdio>
#include <string>

#include "characters/character.h"
#include "characters/script_ped.h"
#include "effects/messages/entity_messages.h"
#include "render/models/skeleton.h"
#include "script/character_actions.h"
#include "script/entity_actions.h"
#include "script/logic_triggers.h"
#include "script/script_holds.h"
#include "script/volume_trigger.h"
#include "tests/script/script_city_fixture.h"
#include "vehicles/car/car_gadgets.h"
#include "vehicles/weapons/car_weapon.h"

namespace {

// Notes the kills it is told of.
class KillListener : public qzEntity {
  QZ_DECLARE_TYPE(KillListener)

 public:
  bool CanHandle(int32_t id) override { return id == qzEntityKilledMessage.id; }
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t) override {
    if (id != qzEntityKilledMessage.id || size < 8) return 0;
    killed.push_back(static_cast<int32_t*>(data)[1]);
    return 1;
  }
  std::vector<int32_t> killed;
};

template <class T>
size_t CountOfKind(qzScene& scene) {
  size_t n = 0;
  for (const auto& entry : scene.Entities()) n += dynamic_cast<T*>(entry.second) != nullptr;
  return n;
}

std::string TypeName(const qzEntity* entity) {
  if (!entity) return "none";
  qzWideString name;
  entity->GetTypeName(name);
  return qzWideToUtf8(name);
}

using ScriptCityActions = ScriptCityTest;

// Made whether the node is enabled or not; placed only with spawn set. The
// node answers what it made, and its removal takes the characters along.
TEST_F(ScriptCityActions, CreateCharacterMakesItsCharacterDisabledOrNotAndPlacesItOnlyWithSpawn) {
  const auto roots = LoadMission(
      "roots a b\nnode a qzCreateCharacter\n name \"Olvek\"\n weaponType 1\n health 80\n maxHealth 90\n"
      " position -8 -25 -150\n rotation 0 1 0 0\n spawn 1\nnode b qzCreateCharacter\n name \"Olvek\"");
  auto* placed = Node<qzCreateCharacter>(roots.at(0));
  auto* unplaced = Node<qzCreateCharacter>(roots.at(1));
  ASSERT_NE(placed, nullptr);
  ASSERT_NE(unplaced, nullptr);
  uint8_t unused = 0;
  placed->HandleMessage(qzTriggerDisableMessage.id, &unused, 1, 0);
  Trigger(placed, 1);
  Trigger(unplaced, 1);
  const std::vector<int32_t> made = AskEntities(&Scene(), placed->GetId());
  ASSERT_EQ(made.size(), 1u);
  auto* character = Node<qzCharacter>(made[0]);
  ASSERT_NE(character, nullptr);
  EXPECT_TRUE(character->active);
  EXPECT_NEAR(Bottom(*character), -25.0f, 0.01f);
  EXPECT_NEAR(character->GetPosition().x, -8.0f, 0.01f);
  EXPECT_NEAR(character->GetPosition().z, -150.0f, 0.01f);
  EXPECT_EQ(character->health, 80.0f);
  EXPECT_EQ(character->maxHealth, 90.0f);
  EXPECT_EQ(character->weaponTypes[0], 1);
  EXPECT_EQ(character->weaponTypes[1], 1);
  const std::vector<int32_t> waiting = AskEntities(&Scene(), unplaced->GetId());
  ASSERT_EQ(waiting.size(), 1u);
  ASSERT_NE(Node<qzCharacter>(waiting[0]), nullptr);
  EXPECT_FALSE(Node<qzCharacter>(waiting[0])->active) << "made without placing";
  placed->HandleMessage(qzTriggerDestroyMessage.id, &unused, 1, 0);
  Scene().DeletePending();
  EXPECT_EQ(Scene().FindEntity(made[0]), nullptr);
  EXPECT_EQ(Scene().FindEntity(roots[0]), nullptr);
  EXPECT_NE(Scene().FindEntity(waiting[0]), nullptr);
}

TEST_F(ScriptCityActions, CreatePedPlacesACommandedScriptPedestrianAndAnswersIt) {
  auto* targetCar = AddCar(10.0f, -110.0f);
  ASSERT_NE(targetCar, nullptr);
  const int32_t carId = targetCar->GetId();
  const auto roots = LoadMission(
      "roots p\nnode p qzCreatePed\n type \"BOB\"\n position 20 -15 -60\n rotation 0 0.6 0 0.8\n mode 1\n"
      " animation \"Wave.QZA\"\n health 30\n maxHealth 40\n priority 0.75\n target t\n targets f\n"
      "node t qzDummyTrigger\nnode f qzDummyTrigger");
  auto* node = Node<qzCreatePed>(roots.at(0));
  ASSERT_NE(node, nullptr);
  node->targetSource = Standing({12345, carId})->GetId();
  Trigger(node, 1);
  Trigger(node, 1);
  const std::vector<int32_t> made = AskEntities(&Scene(), node->GetId());
  ASSERT_EQ(made.size(), 2u) << "fired twice, two pedestrians";
  auto* ped = Node<qzScriptPed>(made[1]);
  ASSERT_NE(ped, nullptr);
  EXPECT_EQ(ped->type, FindPedestrianType(u"BOB"));
  EXPECT_EQ(ped->mode, 1);
  EXPECT_EQ(ped->health, 30.0f);
  EXPECT_EQ(ped->maxHealth, 40.0f);
  EXPECT_EQ(ped->priority, 0.75f);
  EXPECT_EQ(ped->targetId, carId) << "the target source's last answer";
  ASSERT_NE(node->animation, nullptr);
  EXPECT_EQ(ped->customAnimation, node->animation.get()) << "one animation for every pedestrian of the node";
  EXPECT_EQ(Node<qzScriptPed>(made[0])->customAnimation, node->animation.get());
  const qzVector3 at = ped->GetPosition();
  EXPECT_NEAR(at.x, 20.0f, 0.01f);
  EXPECT_NEAR(at.z, -60.0f, 0.01f);
  uint8_t unused = 0;
  node->HandleMessage(qzTriggerDestroyMessage.id, &unused, 1, 0);
  Scene().DeletePending();
  for (int32_t id : made) EXPECT_EQ(Scene().FindEntity(id), nullptr);
}

TEST_F(ScriptCityActions, CreatePedOfAnUnknownTypeMakesTheFirstTypeAndADisabledOneNothing) {
  const auto roots = LoadMission("roots p\nnode p qzCreatePed\n type \"NOBODY\"\n position 20 -15 -60");
  auto* node = Node<qzCreatePed>(roots.at(0));
  ASSERT_NE(node, nullptr);
  LogCapture log;
  Trigger(node, 1);
  EXPECT_EQ(log.Count("Unable to find Ped: NOBODY"), 1) << log.All();
  const std::vector<int32_t> made = AskEntities(&Scene(), node->GetId());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(Node<qzScriptPed>(made[0])->type, qzPedestrianTypes.front().get());
  uint8_t unused = 0;
  node->HandleMessage(qzTriggerDisableMessage.id, &unused, 1, 0);
  Trigger(node, 1);
  EXPECT_EQ(AskEntities(&Scene(), node->GetId()).size(), 1u);
}

// A chain that fires a making node again and again runs it at each of the
// script's 1,024 nesting levels in one frame: as many characters, script
// pedestrians or volume spheres, each read from its folder or tested every
// step. What the nodes of a scene hold alive of each kind is bounded; the
// node that would pass the bound makes none, with one warning naming it and
// its file.
TEST_F(ScriptCityActions, NodesInAChainThatFiresThemAgainMakeNoMoreThanTheirKindsBound) {
  struct Row {
    const char* mission;
    size_t maker;         // the root that makes: n, or v fired by the loop r
    const char* warning;  // with the maker's ID
    size_t most;
    size_t (*count)(qzScene&);
  };
  const Row rows[] = {
      {"roots n\nnode n qzCreateCharacter\n name \"Olvek\"\n targets n", 0,
       "qzCreateCharacter node %d would hold more than 64 characters alive at once", kMostScriptCharacters,
       &CountOfKind<qzCharacter>},
      {"roots n\nnode n qzCreatePed\n type \"BOB\"\n position 20 -15 -60\n targets n", 0,
       "qzCreatePed node %d would hold more than 256 pedestrians alive at once", kMostScriptPedestrians,
       &CountOfKind<qzScriptPed>},
      {"roots r v\nnode r qzDummyTrigger\n targets v r\nnode v qzVolumeTrigger\n position 0 -20 -100", 1,
       "qzVolumeTrigger node %d would hold more than 256 volume detectors alive at once", kMostScriptVolumeDetectors,
       &CountOfKind<qzEntityDetector>},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.warning);
    LogCapture log;
    const std::vector<int32_t> roots = LoadMission(row.mission);
    ASSERT_FALSE(roots.empty());
    Trigger(Scene().FindEntity(roots[0]), 1);
    EXPECT_EQ(row.count(Scene()), row.most);
    ASSERT_GT(roots.size(), row.maker);
    char warning[160];
    std::snprintf(warning, sizeof warning, row.warning, roots[row.maker]);
    EXPECT_EQ(log.Count(std::string("Scripts\\Test.qzScript: the ") + warning), 1) << log.All();
  }
}

// Without subjects the activator answers the pedestrians. A dead one is
// left alone and not listed; other entities the answer names are skipped;
// hit points are set though their box is clear.
TEST_F(ScriptCityActions, ModifyPedChangesWhatItsActivatorAnswersSkippingTheDeadAndOtherEntities) {
  const auto roots = LoadMission(
      "roots p m\nnode p qzCreatePed\n type \"BOB\"\n position 20 -15 -60\n"
      "node m qzModifyPed\n setMode 1\n mode 4\n setAnimation 1\n animation \"Pray.QZA\"\n setHealth 0\n"
      " health 12\n setMaxHealth 0\n maxHealth 14\n priority 0.9\n targets f\nnode f qzDummyTrigger");
  auto* create = Node<qzCreatePed>(roots.at(0));
  auto* modify = Node<qzModifyPed>(roots.at(1));
  ASSERT_NE(create, nullptr);
  ASSERT_NE(modify, nullptr);
  for (int i = 0; i < 3; ++i) Trigger(create, 1);
  std::vector<int32_t> peds = AskEntities(&Scene(), create->GetId());
  ASSERT_EQ(peds.size(), 3u);
  auto* dead = Node<qzScriptPed>(peds[1]);
  qzPedScript kill{1, qzScriptPed::kModeDie, 0, nullptr, 1, 0.0f, 0, 0.0f, 0};
  dead->HandleMessage(qzPedScriptMessage.id, &kill, static_cast<int32_t>(sizeof kill), 0);
  ASSERT_TRUE(dead->IsDead());
  qzCar* car = AddCar(10.0f, -110.0f);
  ASSERT_NE(car, nullptr);
  const float carHealth = car->health;
  Probe* activator = Standing({peds[0], car->GetId(), peds[1], peds[2]});
  Trigger(modify, activator->GetId());
  EXPECT_EQ(AskEntities(&Scene(), modify->GetId()), (std::vector<int32_t>{peds[0], peds[2]}));
  for (int32_t id : {peds[0], peds[2]}) {
    auto* ped = Node<qzScriptPed>(id);
    EXPECT_EQ(ped->mode, 4);
    EXPECT_EQ(ped->health, 12.0f) << "set with its box clear";
    EXPECT_EQ(ped->maxHealth, 14.0f);
    EXPECT_FLOAT_EQ(ped->priority, 0.9f);
    ASSERT_NE(modify->animation, nullptr);
    EXPECT_EQ(ped->customAnimation, modify->animation.get());
  }
  EXPECT_EQ(dead->health, 0.0f);
  EXPECT_NE(dead->customAnimation, modify->animation.get());
  EXPECT_EQ(car->health, carHealth);
  // Subjects given, the activator is not asked.
  modify->subjects = {Standing({peds[2]})->GetId()};
  modify->health = 13.0f;
  Trigger(modify, activator->GetId());
  EXPECT_EQ(Node<qzScriptPed>(peds[0])->health, 12.0f);
  EXPECT_EQ(Node<qzScriptPed>(peds[2])->health, 13.0f);
}

// A pedestrian's skeleton holds the animation by its address: when the node
// that gave it goes first, the pedestrian keeps the animation, and it goes
// with the last pedestrian that holds it.
TEST_F(ScriptCityActions, ANodesAnimationLivesAsLongAsAPedestrianHoldsIt) {
  const auto roots = LoadMission(
      "roots p m\nnode p qzCreatePed\n type \"BOB\"\n position 20 -15 -60\n animation \"Wave.QZA\"\n"
      "node m qzModifyPed\n setAnimation 1\n animation \"Pray.QZA\"\n subjects p");
  auto* create = Node<qzCreatePed>(roots.at(0));
  auto* modify = Node<qzModifyPed>(roots.at(1));
  ASSERT_TRUE(create && modify);
  Trigger(create, 1);
  Trigger(modify, 1);
  const int32_t ped = AskEntities(&Scene(), create->GetId()).at(0);
  std::weak_ptr<qzAnimation> wave = create->animation, pray = modify->animation;
  ASSERT_FALSE(wave.expired());
  ASSERT_FALSE(pray.expired());
  uint8_t unused = 0;
  modify->HandleMessage(qzTriggerDestroyMessage.id, &unused, 1, 0);
  Scene().DeletePending();
  ASSERT_EQ(Scene().FindEntity(roots[1]), nullptr);
  EXPECT_FALSE(pray.expired()) << "held by the pedestrian it plays on";
  EXPECT_EQ(Node<qzScriptPed>(ped)->customAnimation, pray.lock().get());
  for (int i = 0; i < 5; ++i) Step();
  create->HandleMessage(qzTriggerDestroyMessage.id, &unused, 1, 0);
  Scene().DeletePending();
  EXPECT_EQ(Scene().FindEntity(ped), nullptr);
  EXPECT_TRUE(wave.expired());
  EXPECT_TRUE(pray.expired());
}

struct GiveCase {
  int32_t kind;
  const char* weapon;  // what the car carries after it, "none" for nothing
  bool rock;           // a rock is its special
};

// Every kind on one car, in an order that shows each removal: the car starts
// with a minigun and a rock, which kinds 0, 1 and 2 take away one by one.
TEST_F(ScriptCityActions, EveryGiveItemKindOnACar) {
  qzCar* car = AddCar(10.0f, -110.0f);
  ASSERT_NE(car, nullptr);
  const auto roots = LoadMission("roots g\nnode g qzGiveItem");
  auto* give = Node<qzGiveItem>(roots.at(0));
  ASSERT_NE(give, nullptr);
  give->subjects = {Standing({car->GetId()})->GetId()};
  const GiveCase cases[] = {
      {8, "qzCarMiniGun", false}, {4, "qzCarMiniGun", true},  {1, "qzCarMiniGun", false},   {4, "qzCarMiniGun", true},
      {2, "none", true},          {0, "none", false},         {5, "qzCarAirStrike", false}, {6, "qzCarFlamer", false},
      {7, "qzCarMine", false},    {9, "qzCarMissile", false}, {10, "qzCarRocket", false},   {4, "qzCarRocket", true},
      {0, "none", false},         {11, "none", false},        {-1, "none", false},
  };
  for (const GiveCase& c : cases) {
    give->kind = c.kind;
    Trigger(give, 1);
    EXPECT_EQ(TypeName(car->Weapon()), c.weapon) << "kind " << c.kind;
    if (car->Weapon()) EXPECT_EQ(car->Weapon()->scriptFlag, 1) << "kind " << c.kind;
    auto* rock = dynamic_cast<qzCarRock*>(car->SpecialItem());
    EXPECT_EQ(rock != nullptr, c.rock) << "kind " << c.kind;
    if (rock) EXPECT_EQ(rock->scriptFlag, 1);
    Step();
  }
  car->GetBoost()->charge = 0.0f;
  give->kind = qzGiveItem::kBoost;
  Trigger(give, 1);
  EXPECT_EQ(car->GetBoost()->charge, 1.0f);
}

// With last-only set, only the last car of each answer gets the item; a
// car the answer names twice is given it twice (a second weapon replaces
// the first).
TEST_F(ScriptCityActions, GiveItemLastOnlyArmsTheLastCarOfEachAnswer) {
  qzCar* a = AddCar(10.0f, -110.0f);
  qzCar* b = AddCar(-10.0f, -60.0f);
  ASSERT_TRUE(a && b);
  const auto roots = LoadMission("roots g\nnode g qzGiveItem\n kind 10\n lastOnly 1");
  auto* give = Node<qzGiveItem>(roots.at(0));
  give->subjects = {Standing({a->GetId(), b->GetId()})->GetId()};
  Trigger(give, 1);
  EXPECT_EQ(a->Weapon(), nullptr);
  EXPECT_EQ(TypeName(b->Weapon()), "qzCarRocket");
  give->lastOnly = 0;
  give->kind = 7;
  Trigger(give, 1);
  EXPECT_EQ(TypeName(a->Weapon()), "qzCarMine");
  EXPECT_EQ(TypeName(b->Weapon()), "qzCarMine");
}

// A forced hit beyond its health wrecks the car, which tells its listeners.
TEST_F(ScriptCityActions, AHurtWrecksACarAndItsListenersHearOfIt) {
  qzCar* car = AddCar(10.0f, -110.0f);
  ASSERT_NE(car, nullptr);
  auto* listener = new KillListener;
  Scene().AddEntity(listener);
  int32_t listenerId = listener->GetId();
  car->HandleMessage(qzAddEntityListenerMessage.id, &listenerId, 4, 0);
  const auto roots = LoadMission("roots h\nnode h qzHurtEntity\n damage 100000\n damageType 1");
  auto* hurt = Node<qzHurtEntity>(roots.at(0));
  ASSERT_NE(hurt, nullptr);
  Trigger(hurt, Standing({car->GetId()})->GetId());
  EXPECT_EQ(car->health, 0.0f);
  EXPECT_EQ(listener->killed, std::vector<int32_t>{car->GetId()});
  Step();
}

// The host makes its pedestrian and tells both clients; each client's copy
// of the node makes its own. A reset relayed by the host reaches the
// clients' copies of the node it resets.
TEST_F(ScriptCityActions, AHostAndTwoClientsEachHaveThePedestrianAndTheRelayedReset) {
  const std::string mission =
      "roots p r\nnode p qzCreatePed\n type \"BOB\"\n position 20 -15 -60\n"
      "node r qzResetTrigger\n targets c\nnode c qzCountTrigger\n initialCount 2";
  const int32_t first = Scene().NextId();
  std::vector<RelayedFrame> frames;
  {
    const auto roots = LoadMission(mission);
    Trigger(Node<qzCountTrigger>(first + 2), 1);  // offline: counted, not relayed
    RelayingHostScene host;
    session->hostScene = &host;
    Trigger(Node<qzCreatePed>(roots.at(0)), 77);
    EXPECT_EQ(AskEntities(&Scene(), first).size(), 1u) << "the host's own";
    Trigger(Node<qzResetTrigger>(roots.at(1)), 78);
    EXPECT_EQ(Node<qzCountTrigger>(first + 2)->count, 2);
    frames = host.Sent();
    session->hostScene = nullptr;
  }
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].target, first);
  EXPECT_EQ(frames[0].messageId, qzCreatePedMessageMessage.id);
  ASSERT_EQ(frames[0].payload.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(frames[0].payload.begin(), frames[0].payload.begin() + 4),
            (std::vector<uint8_t>{77, 0, 0, 0}));
  EXPECT_EQ(frames[1], (RelayedFrame{first + 1, qzTriggerMessageMessage.id, {78, 0, 0, 0}}));
  for (int client = 0; client < 2; ++client) {
    uint8_t unused = 0;
    Scene().Broadcast(qzTriggerDestroyMessage.id, &unused, 1, 0);
    Scene().DeletePending();
    OwningNetScene<qzNetClientNode> clientScene;
    session->clientScene = &clientScene;
    Scene().SetNextId(first);
    LoadMission(mission);
    Scene().SetNextId(static_cast<int32_t>(0x80000000u) + client * 100);
    auto* counter = Node<qzCountTrigger>(first + 2);
    ASSERT_NE(counter, nullptr);
    for (int i = 0; i < 3; ++i) Trigger(counter, 1);
    for (const RelayedFrame& frame : frames) EXPECT_TRUE(DeliverAsClient(frame)) << "client " << client;
    const std::vector<int32_t> made = AskEntities(&Scene(), first);
    ASSERT_EQ(made.size(), 1u) << "client " << client;
    EXPECT_NE(Node<qzScriptPed>(made[0]), nullptr);
    EXPECT_EQ(counter->count, 2) << "client " << client;
    RelayedFrame cut = frames[0];
    cut.payload.resize(4);
    EXPECT_FALSE(DeliverAsClient(cut)) << "a short creation is refused";
    EXPECT_EQ(AskEntities(&Scene(), first).size(), 1u);
    session->clientScene = nullptr;
  }
}

}  // namespace
