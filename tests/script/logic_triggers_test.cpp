// The junction, delay, enable, disable, random, compare and key triggers.
#include "script/logic_triggers.h"

#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/script/script_fixture.h"

namespace {

using LogicTriggers = ScriptTest;

// Trigger() hands the activator 31 to the dummy, and both probes must see that same 31, the late
// one through two nodes, so neither the dummy nor the delay puts its own id in its place.
TEST_F(LogicTriggers, ADummyPassesTriggersAndResetsOnAndADelayComesLast) {
  auto* dummy = new qzDummyTrigger;
  scene.AddEntity(dummy);
  auto* delay = new qzDelayTrigger;
  scene.AddEntity(delay);
  auto* counter = new qzCountTrigger;
  scene.AddEntity(counter);
  Probe* late = AddProbe();
  Probe* early = AddProbe();
  delay->targets = {late->GetId()};
  // The delay stands first here, so plain list order would deliver to late before early; the
  // expected order below is the reverse.
  dummy->targets = {delay->GetId(), early->GetId(), counter->GetId()};
  Trigger(dummy, 31);
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{early->GetId(), 31}, {late->GetId(), 31}}));
  EXPECT_EQ(counter->count, 1);
  // The counter went from 0 to 1 through the dummy, so a count back at 0 can come from the
  // forwarded reset alone.
  Send1(dummy, qzTriggerResetMessage);
  EXPECT_EQ(counter->count, 0) << "the reset went on to the counter";
}

TEST_F(LogicTriggers, EnableAndDisableSwitchTheirTargetsOnEveryMachine) {
  OwningNetScene<qzNetClientNode> client;
  g_gameSession->clientScene = &client;  // a client fires nothing, but switches
  auto* disable = new qzDisableTrigger;
  scene.AddEntity(disable);
  auto* enable = new qzEnableTrigger;
  scene.AddEntity(enable);
  auto* target = new qzDummyTrigger;
  scene.AddEntity(target);
  // The test takes 0 and 999 from no entity it made; the real target must still be switched with
  // them in the list.
  disable->targets = {target->GetId(), 0, 999};
  enable->targets = {target->GetId()};
  Trigger(disable, 1);
  EXPECT_EQ(target->enabled, 0);
  Trigger(enable, 1);
  EXPECT_EQ(target->enabled, 1);
}

TEST_F(LogicTriggers, EnableAndDisableRelayFromTheHost) {
  RelayingHostScene host;
  g_gameSession->hostScene = &host;
  auto* disable = new qzDisableTrigger;
  scene.AddEntity(disable);
  Trigger(disable, 77);
  ASSERT_EQ(host.Sent().size(), 1u);
  EXPECT_EQ(host.Sent()[0].target, disable->GetId());
  // The payload is the activator as a 32-bit number, lowest byte first: 77 fits in the first byte
  // and leaves three zeros.
  EXPECT_EQ(host.Sent()[0].payload, (std::vector<uint8_t>{77, 0, 0, 0}));
}

TEST_F(LogicTriggers, ARandomTriggerFiresDistinctEnabledTargets) {
  auto* random = new qzRandomTrigger;
  scene.AddEntity(random);
  random->pickCount = 2;
  std::vector<int32_t> ids;
  for (int i = 0; i < 3; ++i) {
    auto* target = new qzDummyTrigger;
    scene.AddEntity(target);
    ids.push_back(target->GetId());
  }
  Probe* silent = AddProbe();  // answers no enabled query: never picked
  Send1(scene.FindEntity(ids[1]), qzTriggerDisableMessage);
  // Of the four, ids[1] is disabled and the probe does not answer, which leaves two candidates for
  // two picks. The result is therefore fixed whatever the random numbers are, and a repeated pick
  // in one of the 20 rounds would show.
  random->targets = {ids[0], silent->GetId(), ids[1], ids[2]};
  for (int round = 0; round < 20; ++round) {
    g_traced.clear();
    Trigger(random, 4);
    std::vector<int32_t> fired;
    for (const Traced& t : g_traced)
      if (t.id != random->GetId()) fired.push_back(t.id);
    // The picks come in random order, so they are sorted before the comparison.
    std::sort(fired.begin(), fired.end());
    EXPECT_EQ(fired, (std::vector<int32_t>{ids[0], ids[2]}));
  }
  EXPECT_TRUE(deliveries.empty());
}

TEST_F(LogicTriggers, ARandomTriggerStandsForTheEntitiesOfItsPicks) {
  auto* random = new qzRandomTrigger;
  scene.AddEntity(random);
  for (int32_t stand : {10, 20, 30}) {
    Probe* source = AddProbe();
    source->answers = true;
    source->stands = {stand};
    random->targets.push_back(source->GetId());
  }
  random->pickCount = 2;
  std::vector<int32_t> ids = AskEntities(&scene, random->GetId());
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
  // Asking for 5 picks out of 3 sources gives each source once, with no repeats to fill up the
  // number.
  random->pickCount = 5;
  ids = AskEntities(&scene, random->GetId());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{10, 20, 30}));
}

// Mode 0 takes the targets when the two sides share an id, mode 1 when they share none; mode 2
// goes to the alternates even though both sides hold 5.
struct CompareCase {
  // Also the suffix of the gtest name, so it must be unique in the table and free of spaces and
  // punctuation.
  const char* name;
  int32_t mode;
  std::vector<int32_t> first;   // what the first source stands for
  std::vector<int32_t> behind;  // what the activator stands for
  std::vector<int32_t> second;
  bool fires;  // the targets, else the alternate targets
};

// ScriptTest is already a gtest fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class CompareTrigger : public ScriptTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(CompareTrigger, FiresItsTargetsOrItsAlternates) {
  auto* compare = new qzCompareTrigger;
  scene.AddEntity(compare);
  compare->mode = GetParam().mode;
  Probe* first = AddProbe();
  first->answers = true;
  first->stands = GetParam().first;
  Probe* second = AddProbe();
  second->answers = true;
  second->stands = GetParam().second;
  Probe* activator = AddProbe();
  activator->answers = true;
  activator->stands = GetParam().behind;
  Probe* target = AddProbe();
  Probe* alternate = AddProbe();
  compare->firstSources = {first->GetId()};
  compare->secondSources = {second->GetId()};
  compare->targets = {target->GetId()};
  compare->alternateTargets = {alternate->GetId()};
  // The activator is a probe's id, so that an empty first list has something to ask: in
  // EmptyFirstAsksTheActivator {} gives way to {2}, which shares 2 with the second side, and the
  // target fires.
  Trigger(compare, activator->GetId());
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].id, GetParam().fires ? target->GetId() : alternate->GetId());
  // Unlike the dummy, the compare trigger passes on its own id as the activator.
  EXPECT_EQ(deliveries[0].activator, compare->GetId());
}

INSTANTIATE_TEST_SUITE_P(Table, CompareTrigger,
                         ::testing::Values(CompareCase{"EqualSharesAnId", 0, {1, 2}, {}, {2, 3}, true},
                                           CompareCase{"EqualSharesNone", 0, {1}, {}, {2}, false},
                                           CompareCase{"EqualEmptyEverywhere", 0, {}, {}, {2}, false},
                                           CompareCase{"NotEqualEmptyEverywhere", 1, {}, {}, {2}, true},
                                           CompareCase{"EmptyFirstAsksTheActivator", 0, {}, {2}, {2}, true},
                                           CompareCase{"NotEqualShares", 1, {5}, {}, {5}, false},
                                           CompareCase{"UnknownModeIsFalse", 2, {5}, {}, {5}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pressed, released and held codes exactly as the test sets them.
class KeyInput : public ScriptedInput {
 public:
  bool Released(int32_t code) override { return released.count(code) != 0; }
  bool Held(int32_t code) override { return held.count(code) != 0; }
  bool Pressed(int32_t code) override { return pressed.count(code) != 0; }
  // Nothing here clears the sets between steps, so a code stays in its state until the test
  // changes it.
  std::set<int32_t> pressed, released, held;
};

class KeyTrigger : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    previous_ = g_engine;
    g_engine = &engine_;
    engine_.Init(new RecordingVideo, nullptr, &input, u"English");  // the engine owns it
  }
  void TearDown() override {
    // Shut down while g_engine still points to this engine, then put the previous one back before
    // the base fixture is torn down.
    engine_.Shutdown();
    g_engine = previous_;
    ScriptTest::TearDown();
  }
  // Returns a key trigger that is not armed yet, with one new probe as its target; the scene holds
  // the trigger, and its keys keep their default.
  qzKeyTrigger* MakeKey(int32_t mode) {
    auto* key = new qzKeyTrigger;
    scene.AddEntity(key);
    key->mode = mode;
    key->targets = {AddProbe()->GetId()};
    return key;
  }

  KeyInput input;

 private:
  // Declared before engine_, which is built from it and so must be destroyed first.
  ManualClock clock_;
  qzEngine engine_{clock_};
  qzEngine* previous_ = nullptr;
};

TEST_F(KeyTrigger, FiresOncePerArmingAtTheFirstKeyPressedAfterIt) {
  qzKeyTrigger* key = MakeKey(0);
  input.pressed = {kKeySpace};
  Step();
  EXPECT_TRUE(deliveries.empty()) << "not armed yet";
  Trigger(key, 1);
  Step();
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{key->targets[0], key->GetId()}}));
  // Space is still in the pressed set, so a second delivery here would mean that firing had not
  // disarmed the trigger.
  Step();
  EXPECT_EQ(deliveries.size(), 1u);
  Trigger(key, 1);
  Send1(key, qzTriggerResetMessage);
  Step();
  EXPECT_EQ(deliveries.size(), 1u) << "a reset disarms";
}

TEST_F(KeyTrigger, ModesPickPressedReleasedOrHeldAndOthersNeverFire) {
  const struct {
    int32_t mode;
    // A member pointer chooses which of the three sets gets the key for this case.
    std::set<int32_t> KeyInput::*state;
    bool fires;
  } cases[] = {{1, &KeyInput::released, true},
               {1, &KeyInput::pressed, false},
               {2, &KeyInput::held, true},
               {2, &KeyInput::released, false},
               {3, &KeyInput::held, false}};
  for (const auto& c : cases) {
    qzKeyTrigger* key = MakeKey(c.mode);
    key->keys = {30, kKeyReturn};
    // Without clearing, Return would still be released from the first case and would fire the
    // second, which expects nothing.
    input.pressed.clear();
    input.released.clear();
    input.held.clear();
    (input.*c.state) = {kKeyReturn};
    Trigger(key, 1);
    deliveries.clear();
    Step();
    EXPECT_EQ(deliveries.size(), c.fires ? 1u : 0u) << "mode " << c.mode;
    // A key that did not fire is still armed. Left in the scene, the mode 1 key of the second case
    // would fire in the fourth, where Return is released and no delivery is expected.
    key->Destroy();
  }
}

}  // namespace
