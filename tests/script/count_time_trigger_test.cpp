// The count and time triggers: when they fire, what they relay, their texts.
#include <climits>

#include "script/logic_triggers.h"
#include "tests/script/script_fixture.h"

namespace {

// Drives count and time trigger nodes through messages and checks what reaches a probe target.
// Tables of parameters cover the count comparisons and the time texts, while single tests cover
// enabling, relaying and restarting. A count trigger answers within the activation itself, so its
// tests compare deliveries around one Trigger call. A time trigger delivers only as the scene is
// stepped, so its tests alternate Trigger and Step. Text queries pass a struct that the node fills
// in place.
struct CountCase {
  const char* name;
  int32_t initial;
  int32_t op;
  int32_t limit;
  int activations;
  std::vector<int> fires;  // the activations (from 1) that fire
};

class CountTriggerFiring : public ScriptTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountTriggerFiring, FiresAtTheActivationsItsComparisonHolds) {
  auto* node = new qzCountTrigger;
  scene.AddEntity(node);
  node->initialCount = GetParam().initial;
  node->op = GetParam().op;
  node->limit = GetParam().limit;
  // The reset loads initialCount into the running count, so it must follow the assignments above;
  // the cases that start at 2 or INT_MAX depend on it.
  Send1(node, qzTriggerResetMessage);
  node->targets = {AddProbe()->GetId()};
  std::vector<int> fired;
  for (int i = 1; i <= GetParam().activations; ++i) {
    const size_t before = deliveries.size();
    Trigger(node, 9);
    if (deliveries.size() > before) fired.push_back(i);
  }
  EXPECT_EQ(fired, GetParam().fires);
}

// The comparison sees the count before this activation is added: from 0 with limit 3, activations
// 1 to 4 compare 0, 1, 2 and 3, so equality fires at the fourth. Remainder fires when count %
// limit is 0, and a zero limit must not divide. INT_MAX wraps to INT_MIN, which is below 0 at the
// second activation.
INSTANTIATE_TEST_SUITE_P(
    Operators, CountTriggerFiring,
    ::testing::Values(CountCase{"EqualAtTheFourth", 0, 0, 3, 6, {4}}, CountCase{"NotEqual", 0, 1, 1, 3, {1, 3}},
                      CountCase{"LessTheFirstThree", 0, 2, 3, 5, {1, 2, 3}}, CountCase{"Greater", 0, 3, 1, 4, {3, 4}},
                      CountCase{"LessOrEqual", 2, 4, 3, 3, {1, 2}}, CountCase{"GreaterOrEqual", 2, 5, 3, 3, {2, 3}},
                      CountCase{"RemainderEveryThird", 0, 6, 3, 7, {1, 4, 7}},
                      CountCase{"RemainderByZeroNever", 0, 6, 0, 3, {}},
                      CountCase{"RemainderOfTheLowestByMinusOne", INT_MIN, 6, -1, 2, {1, 2}},
                      CountCase{"UnknownOperatorNever", 0, 7, 0, 3, {}},
                      CountCase{"NegativeOperatorNever", 0, -1, 0, 3, {}},
                      CountCase{"CountWrapsAround", INT_MAX, 2, 0, 2, {2}}),
    [](const auto& info) { return std::string(info.param.name); });

// Operators outside the table are named "==" and unknown texts parse to 0, although a count
// trigger holding operator 7 or -1 never fires. The compare trigger knows just the first two, so
// "<" falls back to 0 there.
TEST(CountTriggerOperators, NamesAndParsedTextsFollowTheEditorsTable) {
  const char16_t* names[] = {u"==", u"!=", u"<", u">", u"<=", u">=", u"%"};
  for (int32_t op = 0; op < 7; ++op) {
    EXPECT_EQ(qzWideString(qzCountTrigger::OperatorName(op)), names[op]);
    EXPECT_EQ(qzCountTrigger::ParseOperator(names[op]), op);
  }
  EXPECT_EQ(qzWideString(qzCountTrigger::OperatorName(7)), u"==");
  EXPECT_EQ(qzWideString(qzCountTrigger::OperatorName(-1)), u"==");
  EXPECT_EQ(qzCountTrigger::ParseOperator(u"=>"), 0);
  EXPECT_EQ(qzWideString(qzCompareTrigger::OperatorName(1)), u"!=");
  EXPECT_EQ(qzWideString(qzCompareTrigger::OperatorName(0)), u"==");
  EXPECT_EQ(qzWideString(qzCompareTrigger::OperatorName(5)), u"==");
  EXPECT_EQ(qzCompareTrigger::ParseOperator(u"!="), 1);
  EXPECT_EQ(qzCompareTrigger::ParseOperator(u"=="), 0);
  EXPECT_EQ(qzCompareTrigger::ParseOperator(u"<"), 0);
}

using CountTrigger = ScriptTest;

TEST_F(CountTrigger, ADisabledNodeNeitherCountsNorRelays) {
  RelayingHostScene host;
  g_gameSession->hostScene = &host;
  auto* node = new qzCountTrigger;
  scene.AddEntity(node);
  Send1(node, qzTriggerDisableMessage);
  Trigger(node, 3);
  EXPECT_EQ(node->count, 0);
  EXPECT_TRUE(host.Sent().empty());
  Send1(node, qzTriggerEnableMessage);
  Trigger(node, 3);
  EXPECT_EQ(node->count, 1);
  ASSERT_EQ(host.Sent().size(), 1u);
  // The relayed frame addresses the count node itself, not one of its targets.
  EXPECT_EQ(host.Sent()[0].target, node->GetId());
}

TEST_F(CountTrigger, TextsShowTheCountTheRestOrBoth) {
  auto* node = new qzCountTrigger;
  scene.AddEntity(node);
  node->limit = 5;
  node->count = 2;
  const std::pair<int32_t, const char16_t*> cases[] = {{0, u"2"}, {1, u"3"}, {2, u"2/5"}, {3, u"kept"}};
  for (const auto& [mode, text] : cases) {
    // The text is filled beforehand so that mode 3, which writes nothing, can be told from a mode
    // that clears it. With limit 5 and count 2, mode 1 gives 5 - 2 = 3.
    qzTriggerText query{u"kept", mode};
    node->HandleMessage(qzTriggerTextMessage.id, &query, sizeof(query), 0);
    EXPECT_EQ(query.text, text) << mode;
  }
}

using TimeTrigger = ScriptTest;

TEST_F(TimeTrigger, AnActivationWithinTheDurationRestartsIt) {
  auto* node = new qzTimeTrigger;
  scene.AddEntity(node);
  node->duration = 1.0f;
  node->targets = {AddProbe()->GetId()};
  Trigger(node, 1);
  Step(60);
  Trigger(node, 1);
  // By now 133 steps have passed since the first activation, well over a second, so silence here
  // proves that the second one started the time afresh.
  Step(73);
  EXPECT_TRUE(deliveries.empty());
  Step(3);  // a second of 32-bit float steps ends within a step of 75
  // The delivery carries the timer's own id as activator, not the 1 that started it.
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{node->targets[0], node->GetId()}}));
  Step(200);
  EXPECT_EQ(deliveries.size(), 1u);
}

TEST_F(TimeTrigger, AZeroDurationFiresAtTheNextUpdate) {
  auto* node = new qzTimeTrigger;
  scene.AddEntity(node);
  node->targets = {AddProbe()->GetId()};
  Trigger(node, 1);
  EXPECT_TRUE(deliveries.empty());
  Step();
  EXPECT_EQ(deliveries.size(), 1u);
}

TEST_F(TimeTrigger, DisablingARunningTimerDoesNotStopItButAResetDoes) {
  auto* node = new qzTimeTrigger;
  scene.AddEntity(node);
  node->duration = 0.1f;
  node->targets = {AddProbe()->GetId()};
  Trigger(node, 1);
  Send1(node, qzTriggerDisableMessage);
  // A tenth of a second is about 7.5 steps, so 10 are enough for the running timer to end.
  Step(10);
  EXPECT_EQ(deliveries.size(), 1u);
  // Enabled again so that the next activation can start the timer; otherwise the reset would have
  // nothing to stop.
  Send1(node, qzTriggerEnableMessage);
  Trigger(node, 1);
  Send1(node, qzTriggerResetMessage);
  Step(20);
  EXPECT_EQ(deliveries.size(), 1u);
}

struct TimeTextCase {
  float duration;
  float elapsed;
  int32_t mode;
  const char16_t* text;
};

class TimeTriggerText : public ScriptTest, public ::testing::WithParamInterface<TimeTextCase> {};

// The total duration picks the format, not the value shown: 60 still gives seconds with one
// decimal, while 61 gives minutes even for 9 seconds left.
TEST_P(TimeTriggerText, ShowsSecondsUpToAMinuteAndMinutesAbove) {
  auto* node = new qzTimeTrigger;
  scene.AddEntity(node);
  node->duration = GetParam().duration;
  // The node stores the time left, so the elapsed time is set through it; no activation or step is
  // needed.
  node->remaining = GetParam().duration - GetParam().elapsed;
  qzTriggerText query{u"kept", GetParam().mode};
  node->HandleMessage(qzTriggerTextMessage.id, &query, sizeof(query), 0);
  EXPECT_EQ(qzWideToUtf8(query.text), qzWideToUtf8(GetParam().text));
}

// Mode 0 shows the elapsed time, 1 the rest and 2 elapsed/duration. In the last case 61 - 70
// leaves -9, which is shown as 0:00.
INSTANTIATE_TEST_SUITE_P(Table, TimeTriggerText,
                         ::testing::Values(TimeTextCase{90, 15, 0, u"0:15"}, TimeTextCase{90, 15, 1, u"1:15"},
                                           TimeTextCase{90, 15, 2, u"0:15/1:30"}, TimeTextCase{90, 15, 3, u"kept"},
                                           TimeTextCase{5, 2.5f, 0, u"2.5"}, TimeTextCase{5, 2.5f, 1, u"2.5"},
                                           TimeTextCase{5, 2.5f, 2, u"2.5/5.0"}, TimeTextCase{60, 0, 2, u"0.0/60.0"},
                                           TimeTextCase{61, 52, 1, u"0:09"}, TimeTextCase{61, 70, 1, u"0:00"}));

}  // namespace
