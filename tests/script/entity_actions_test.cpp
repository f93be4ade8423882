// The entity and game actions and the character and pedestrian nodes' files:
// what each loads at each content version, the saved bytes, the placements a
// file may not hand the physics library, and the actions that need no world.
#include "script/entity_actions.h"

#include <cmath>
#include <sstream>

#include "effects/messages/entity_messages.h"
#include "script/character_actions.h"
#include "tests/script/script_fixture.h"

namespace {

std::string Wide(const qzWideString& text) { return text.empty() ? "-" : qzWideToUtf8(text); }

std::string Place(const qzVector3& p, const qzQuaternion& q) {
  std::ostringstream out;
  out << p.x << "," << p.y << "," << p.z << " " << q.x << "," << q.y << "," << q.z << "," << q.w;
  return out.str();
}

// The loaded fields of one of these nodes, one short word each; a reference
// shows as 1 when set.
std::string ActionFields(qzEntity* entity) {
  std::ostringstream out;
  if (auto* n = dynamic_cast<qzCreateCharacter*>(entity)) {
    out << Wide(n->name) << " w" << n->weaponType << " " << n->health << "/" << n->maxHealth << " "
        << Place(n->position, n->rotation) << " s" << int(n->spawn);
  } else if (auto* n = dynamic_cast<qzCreatePed*>(entity)) {
    out << Wide(n->typeName) << " " << Place(n->position, n->rotation) << " m" << n->mode << " "
        << Wide(n->animationName) << " " << n->health << "/" << n->maxHealth << " t" << (n->targetSource != 0) << " p"
        << n->priority;
  } else if (auto* n = dynamic_cast<qzModifyPed*>(entity)) {
    out << int(n->setMode) << ":" << n->mode << " " << int(n->setAnimation) << ":" << Wide(n->animationName) << " "
        << int(n->setHealth) << ":" << n->health << " " << int(n->setMaxHealth) << ":" << n->maxHealth << " t"
        << (n->targetSource != 0) << " s" << n->subjects.size() << " " << int(n->setPriority) << ":" << n->priority;
  } else if (auto* n = dynamic_cast<qzHurtEntity*>(entity)) {
    out << "s" << n->subjects.size() << " src" << (n->damageSource != 0) << " k" << n->damageType << " d" << n->damage;
  } else if (auto* n = dynamic_cast<qzGiveItem*>(entity)) {
    out << "s" << n->subjects.size() << " k" << n->kind << " l" << int(n->lastOnly);
  } else if (auto* n = dynamic_cast<qzEndGame*>(entity)) {
    out << int(n->silent) << " " << int(n->success);
  }
  auto* trigger = dynamic_cast<qzTrigger*>(entity);
  out << " |" << trigger->rect[0] << " t" << trigger->targets.size();
  return out.str();
}

struct ActionFieldCase {
  int32_t version;
  const char* node;      // the class and its field lines
  const char* expected;  // ActionFields() of what loaded
};

const char* const kCharacter =
    "qzCreateCharacter\n name \"Olvek\"\n weaponType 2\n health 90\n maxHealth 120\n position 1 2 3\n"
    " rotation 0 1 0 0\n spawn 1";
const char* const kPed =
    "qzCreatePed\n type \"BOB\"\n position 4 5 6\n rotation 0 0 1 0\n mode 2\n animation \"Wave.QZA\"\n"
    " health 30\n maxHealth 40\n target n\n priority 0.75";
const char* const kModify =
    "qzModifyPed\n setMode 1\n mode 9\n setAnimation 1\n animation \"Pray.QZA\"\n setHealth 1\n health 5\n"
    " setMaxHealth 1\n maxHealth 6\n target n\n subjects n n\n setPriority 1\n priority 0.5";
const char* const kGive = "qzGiveItem\n subjects n n\n kind 7\n lastOnly 1";

class ActionNodeFields : public ScriptTest, public ::testing::WithParamInterface<ActionFieldCase> {};

TEST_P(ActionNodeFields, LoadTheFieldsTheirVersionHolds) {
  const std::string description = "version " + std::to_string(GetParam().version) + "\nroots n\nnode n " +
                                  GetParam().node + "\n  rect 9 0 0 0\n  targets n\n";
  const auto roots = Load(description);
  ASSERT_EQ(roots.size(), 1u);
  ASSERT_NE(scene.FindEntity(roots[0]), nullptr);
  EXPECT_EQ(ActionFields(scene.FindEntity(roots[0])), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    GatedActions, ActionNodeFields,
    ::testing::Values(ActionFieldCase{9, kCharacter, "Olvek w2 90/120 1,2,3 0,1,0,0 s0 |9 t1"},
                      ActionFieldCase{10, kCharacter, "Olvek w2 90/120 1,2,3 0,1,0,0 s1 |9 t1"},
                      ActionFieldCase{11, kPed, "BOB 4,5,6 0,0,1,0 m2 Wave.QZA 30/40 t1 p0.35 |9 t1"},
                      ActionFieldCase{12, kPed, "BOB 4,5,6 0,0,1,0 m2 Wave.QZA 30/40 t1 p0.75 |9 t1"},
                      ActionFieldCase{11, kModify, "1:9 1:Pray.QZA 1:5 1:6 t1 s2 0:0.35 |9 t1"},
                      ActionFieldCase{12, kModify, "1:9 1:Pray.QZA 1:5 1:6 t1 s2 1:0.5 |9 t1"},
                      ActionFieldCase{16, kGive, "s2 k7 l0 |9 t1"}, ActionFieldCase{17, kGive, "s2 k7 l1 |9 t1"}));

INSTANTIATE_TEST_SUITE_P(
    UngatedActions, ActionNodeFields,
    ::testing::Values(ActionFieldCase{35, "qzCreateCharacter", "- w0 150/150 0,0,0 0,0,0,1 s0 |9 t1"},
                      ActionFieldCase{35, "qzCreatePed", "- 0,0,0 0,0,0,1 m0 - 25/25 t0 p0.35 |9 t1"},
                      ActionFieldCase{35, "qzModifyPed", "0:0 0:- 0:25 0:25 t0 s0 0:0.35 |9 t1"},
                      ActionFieldCase{0, "qzHurtEntity\n subjects n n n\n source n\n damageType 1\n damage 12.5",
                                      "s3 src1 k1 d12.5 |9 t1"},
                      ActionFieldCase{35, "qzHurtEntity", "s0 src0 k3 d0 |9 t1"},
                      ActionFieldCase{0, "qzEndGame\n silent 1\n success 1", "1 1 |9 t1"},
                      ActionFieldCase{35, "qzEndGame", "0 0 |9 t1"}, ActionFieldCase{0, "qzDestroyEntity", " |9 t1"},
                      ActionFieldCase{0, "qzResetTrigger", " |9 t1"},
                      ActionFieldCase{0, "qzModifyCharacter", " |9 t1"}));

// One file of every class with every field away from its default: the game
// writes back exactly what the editor wrote.
TEST_F(ActionNodeFields, SavingWhatWasLoadedGivesTheSameBytes) {
  const std::string description = std::string("roots a\nnode a ") + kCharacter + "\n targets b\nnode b " + kPed +
                                  "\n targets c\nnode c " + kModify + "\n targets d\nnode d " + kGive +
                                  "\n targets e\nnode e qzHurtEntity\n subjects a\n source b\n damageType 0\n"
                                  " damage 7\n targets f\nnode f qzEndGame\n silent 1\n targets g h i\n"
                                  "node g qzDestroyEntity\n targets a\nnode h qzResetTrigger\n targets b\n"
                                  "node i qzModifyCharacter\n rect 1 2 3 4\n targets n\nnode n qzDummyTrigger";
  const std::vector<uint8_t> written = Mission(description);
  EXPECT_EQ(Save(LoadBytes(written)), written);
}

// The kind is saved as it stands and only then brought into range: a kind
// of 13 from an old file is written as 13 and then gives no weapon (2).
TEST_F(ActionNodeFields, AGiveItemKindIsWrittenAsHeldThenTakenModuloEleven) {
  const auto roots = Load("roots n\nnode n qzGiveItem\n kind 13");
  auto* give = Node<qzGiveItem>(roots.at(0));
  ASSERT_NE(give, nullptr);
  EXPECT_EQ(give->kind, 13);
  EXPECT_EQ(Save(roots), Mission("roots n\nnode n qzGiveItem\n kind 13"));
  EXPECT_EQ(give->kind, 2);
}

// A damage that is no number or endless would leave its victims' health no
// number for good: it becomes no damage, with one warning that names the file
// and the class.
TEST_F(ActionNodeFields, AHurtDamageThatIsNoFiniteNumberBecomesNoneWithOneWarning) {
  for (const char* value : {"nan", "inf", "-inf"}) {
    LogCapture log;
    const auto roots = Load(std::string("roots n\nnode n qzHurtEntity\n damage ") + value);
    EXPECT_EQ(log.Count("Scripts\\Test.qzScript: a qzHurtEntity record's damage is not a finite number"), 1)
        << log.All();
    ASSERT_NE(Node<qzHurtEntity>(roots.at(0)), nullptr);
    EXPECT_EQ(Node<qzHurtEntity>(roots[0])->damage, 0.0f) << value;
  }
}

TEST_F(ActionNodeFields, TheEditorsCharacterAINodeIsUnknownToTheGame) {
  LogCapture log;
  const auto roots = Load("roots n\nnode n qzCreateCharacterAI");
  EXPECT_EQ(log.Count("Unknown ClassID while reading Scripts\\Test.qzScript"), 1) << log.All();
  EXPECT_EQ(roots, std::vector<int32_t>{0});
  EXPECT_TRUE(Nodes().empty());
}

struct PlacementCase {
  const char* name;
  const char* fields;  // position and rotation lines
};

class UnusablePlacement : public ScriptTest, public ::testing::WithParamInterface<PlacementCase> {};

// The physics library aborts on a zero or non-finite rotation: such a record
// stands at the origin, unturned, with one warning that names the file and
// the class.
TEST_P(UnusablePlacement, BecomesTheDefaultWithOneWarning) {
  for (const char* node : {"qzCreateCharacter", "qzCreatePed"}) {
    LogCapture log;
    const auto roots = Load(std::string("roots n\nnode n ") + node + "\n" + GetParam().fields);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(log.Count(std::string("Scripts\\Test.qzScript: a ") + node + " record holds an unusable placement"), 1)
        << log.All();
    qzVector3 position(9.0f, 9.0f, 9.0f);
    qzQuaternion rotation(9.0f, 9.0f, 9.0f, 9.0f);
    if (auto* character = Node<qzCreateCharacter>(roots[0])) {
      position = character->position;
      rotation = character->rotation;
    } else if (auto* ped = Node<qzCreatePed>(roots[0])) {
      position = ped->position;
      rotation = ped->rotation;
    }
    EXPECT_EQ(Place(position, rotation), "0,0,0 0,0,0,1") << node;
  }
}

INSTANTIATE_TEST_SUITE_P(Records, UnusablePlacement,
                         ::testing::Values(PlacementCase{"ZeroRotation", " position 0 0 0\n rotation 0 0 0 0"},
                                           PlacementCase{"NaNRotation", " position 0 0 0\n rotation 0 nan 0 1"},
                                           PlacementCase{"InfinitePosition", " position 1 inf 3\n rotation 0 0 0 1"},
                                           PlacementCase{"Both", " position nan 0 0\n rotation inf 0 0 1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionNodeFields, AUsablePlacementIsKeptWithoutAWord) {
  LogCapture log;
  const auto roots = Load("roots n\nnode n qzCreatePed\n position -1 2 -3\n rotation 0 0.6 0 0.8");
  EXPECT_EQ(log.Count("unusable placement"), 0);
  EXPECT_EQ(Place(Node<qzCreatePed>(roots.at(0))->position, Node<qzCreatePed>(roots[0])->rotation),
            "-1,2,-3 0,0.6,0,0.8");
}

// Notes the damage and resets it receives.
class Victim : public qzEntity {
  QZ_DECLARE_TYPE(Victim)

 public:
  bool CanHandle(int32_t id) override { return id == qzDamageMessageMessage.id || id == qzTriggerResetMessage.id; }
  int32_t HandleMessage(int32_t id, void* data, int32_t, int32_t) override {
    if (id == qzDamageMessageMessage.id) damage.push_back(*static_cast<qzDamageMessage*>(data));
    else if (id == qzTriggerResetMessage.id) resets++;
    else return 0;
    return 1;
  }
  std::vector<qzDamageMessage> damage;
  int resets = 0;
};

class EntityActions : public ScriptTest {
 protected:
  Victim* AddVictim() {
    auto* victim = new Victim;
    scene.AddEntity(victim);
    return victim;
  }
  // A node standing for the entities.
  Probe* Standing(std::vector<int32_t> ids) {
    Probe* probe = AddProbe();
    probe->answers = true;
    probe->stands = std::move(ids);
    return probe;
  }
  template <class T>
  T* Add() {
    auto* node = new T;
    scene.AddEntity(node);
    return node;
  }
};

TEST_F(EntityActions, AHurtWithTwoSubjectsAnsweringThreeAndTwoSendsFiveForcedMessages) {
  std::vector<Victim*> victims;
  for (int i = 0; i < 5; ++i) victims.push_back(AddVictim());
  Victim* source = AddVictim();
  auto* hurt = Add<qzHurtEntity>();
  hurt->subjects = {Standing({victims[0]->GetId(), victims[1]->GetId(), victims[2]->GetId()})->GetId(),
                    Standing({victims[3]->GetId(), victims[4]->GetId(), 77777})->GetId()};
  hurt->damageSource = Standing({victims[0]->GetId(), source->GetId()})->GetId();
  hurt->damageType = 1;
  hurt->damage = 40.0f;
  hurt->targets = {AddProbe()->GetId()};
  Trigger(hurt, 3);
  for (Victim* victim : victims) {
    ASSERT_EQ(victim->damage.size(), 1u);
    const qzDamageMessage& d = victim->damage[0];
    EXPECT_EQ(d.source, source) << "the source's last answer";
    EXPECT_EQ(d.amount, 40.0f);
    EXPECT_EQ(d.kind, 1);
    EXPECT_EQ(d.hitZone, 0);
    EXPECT_EQ(d.forced, 1);
    EXPECT_EQ(d.onlyGeom, nullptr);
  }
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{hurt->targets[0], hurt->GetId()}})) << "fired as itself";
}

TEST_F(EntityActions, AHurtWithoutSubjectsHurtsWhatTheActivatorAnswersAndIsSilentWhileDisabled) {
  Victim* victim = AddVictim();
  auto* hurt = Add<qzHurtEntity>();
  Trigger(hurt, Standing({victim->GetId()})->GetId());
  ASSERT_EQ(victim->damage.size(), 1u);
  EXPECT_EQ(victim->damage[0].source, nullptr);
  EXPECT_EQ(victim->damage[0].kind, 3) << "a hit by default";
  Send1(hurt, qzTriggerDisableMessage);
  Trigger(hurt, Standing({victim->GetId()})->GetId());
  EXPECT_EQ(victim->damage.size(), 1u);
}

// The answers of all targets make one list: what two targets answer goes
// once, and the targets themselves are never fired.
TEST_F(EntityActions, DestroyTakesOneUnionOfTheAnswersAndNeverFires) {
  Victim* a = AddVictim();
  Victim* b = AddVictim();
  const int32_t aId = a->GetId(), bId = b->GetId();
  auto* destroy = Add<qzDestroyEntity>();
  destroy->targets = {Standing({aId, bId})->GetId(), Standing({bId, 4242})->GetId(), 0};
  Trigger(destroy, 1);
  scene.DeletePending();
  EXPECT_EQ(scene.FindEntity(aId), nullptr);
  EXPECT_EQ(scene.FindEntity(bId), nullptr);
  EXPECT_TRUE(deliveries.empty());
}

TEST_F(EntityActions, ResetGoesToEveryExistingTargetAndNeverFires) {
  Victim* a = AddVictim();
  Probe* node = AddProbe();
  auto* reset = Add<qzResetTrigger>();
  reset->targets = {a->GetId(), 99999, node->GetId(), a->GetId()};
  Trigger(reset, 1);
  EXPECT_EQ(a->resets, 2) << "listed twice, reset twice";
  EXPECT_TRUE(deliveries.empty());
  Send1(reset, qzTriggerDisableMessage);
  Trigger(reset, 1);
  EXPECT_EQ(a->resets, 2);
}

// A network game: destroy and reset reach the clients' copies through the
// relay of the node's own trigger; a client relays nothing.
TEST_F(EntityActions, DestroyAndResetRelayTheirTriggerToTheClients) {
  RelayingHostScene host;
  g_gameSession->hostScene = &host;
  auto* destroy = Add<qzDestroyEntity>();
  auto* reset = Add<qzResetTrigger>();
  Trigger(destroy, 11);
  Trigger(reset, 12);
  Send1(reset, qzTriggerDisableMessage);
  Trigger(reset, 13);
  EXPECT_EQ(host.Sent(), (std::vector<RelayedFrame>{{destroy->GetId(), qzTriggerMessageMessage.id, {11, 0, 0, 0}},
                                                    {reset->GetId(), qzTriggerMessageMessage.id, {12, 0, 0, 0}}}));
  g_gameSession->hostScene = nullptr;
}

TEST_F(EntityActions, GiveItemForwardsTheQueryToItsSubjectsInOrder) {
  auto* give = Add<qzGiveItem>();
  give->subjects = {Standing({5, 6})->GetId(), 0, Standing({7})->GetId(), Standing({5})->GetId()};
  EXPECT_EQ(AskEntities(&scene, give->GetId()), (std::vector<int32_t>{5, 6, 7, 5}));
  give->subjects.clear();
  EXPECT_TRUE(AskEntities(&scene, give->GetId()).empty());
}

// What a subject answers may be any entity: only cars are given items, and
// the node fires all the same, as itself with subjects and as its activator
// without.
TEST_F(EntityActions, GiveItemSkipsWhatIsNotACarAndFiresWithTheRightActivator) {
  Victim* notACar = AddVictim();
  auto* give = Add<qzGiveItem>();
  give->kind = qzGiveItem::kRocket;
  give->targets = {AddProbe()->GetId()};
  const int32_t activator = Standing({notACar->GetId()})->GetId();
  Trigger(give, activator);
  give->subjects = {activator};
  Trigger(give, 55);
  give->kind = 99;  // unknown: nothing given, still fired
  Trigger(give, 56);
  EXPECT_EQ(deliveries,
            (std::vector<Delivery>{
                {give->targets[0], activator}, {give->targets[0], give->GetId()}, {give->targets[0], give->GetId()}}));
  EXPECT_EQ(Nodes().size(), 4u) << "no item was made";
}

// Disabled or not, the node ends the game: it relays its trigger, closes the
// host's connection (which flushes the relay first) and passes its activator on.
TEST_F(EntityActions, EndGameRelaysClosesTheHostAndFiresAsItsActivatorEvenDisabled) {
  RelayingHostScene host;
  g_gameSession->hostScene = &host;
  auto* end = Add<qzEndGame>();
  end->targets = {AddProbe()->GetId()};
  Send1(end, qzTriggerDisableMessage);
  Trigger(end, 321);
  ASSERT_NE(host.host, nullptr);
  EXPECT_EQ(host.host->ListeningSocket(), -1) << "the listening socket is closed";
  EXPECT_TRUE(host.host->Slots().empty());
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{end->targets[0], 321}}));
  g_gameSession->hostScene = nullptr;
}

}  // namespace
