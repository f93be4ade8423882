// Script parameters: named receivers outside the mission get the target list
// of the parameter node of their name.
#include "script/script_parameter.h"

#include "script/rush_nodes.h"
#include "tests/script/script_fixture.h"

namespace {

// Waits in the parameter list under a name and keeps one entry for each Apply call, so a test can
// tell a call with no targets (one empty entry) from no call at all (applied itself empty).
class TargetReceiver : public qzScriptParameterImplBase {
  QZ_DECLARE_TYPE(TargetReceiver)

 public:
  explicit TargetReceiver(const char16_t* text) { name = text; }
  void Apply(const std::vector<int32_t>& targets) override { applied.push_back(targets); }
  std::vector<std::vector<int32_t>> applied;
};

class ScriptParameter : public ScriptTest {
 protected:
  // The receiver joins the scene before GetId is read, because the global list holds scene IDs,
  // not pointers.
  TargetReceiver* Wait(const char16_t* name) {
    auto* receiver = new TargetReceiver(name);
    scene.AddEntity(receiver);
    qzScriptParameterList.push_back(receiver->GetId());
    return receiver;
  }
  qzScriptParameter* MakeNode(const char16_t* name, std::vector<int32_t> targets) {
    auto* node = new qzScriptParameter;
    scene.AddEntity(node);
    node->name = name;
    node->targets = std::move(targets);
    return node;
  }
};

TEST_F(ScriptParameter, EveryReceiverOfTheSameNameGetsTheTargetsAndNothingIsFired) {
  Probe* target = AddProbe();
  TargetReceiver* first = Wait(u"Players");
  TargetReceiver* otherCase = Wait(u"players");
  TargetReceiver* second = Wait(u"Players");
  // 12 is a bare number not taken from an entity here; it must still arrive, after the probe's ID.
  qzScriptParameter* node = MakeNode(u"Players", {target->GetId(), 12});
  Trigger(node, 1);
  EXPECT_EQ(first->applied, (std::vector<std::vector<int32_t>>{{target->GetId(), 12}}));
  EXPECT_EQ(second->applied, first->applied);
  EXPECT_TRUE(otherCase->applied.empty());
  EXPECT_TRUE(deliveries.empty());
}

TEST_F(ScriptParameter, ReceiversThatHaveGoneLeaveTheList) {
  TargetReceiver* gone = Wait(u"P");
  TargetReceiver* stays = Wait(u"P");
  // The ID is read now because the receiver is freed on the next line.
  const int32_t goneId = gone->GetId();
  delete gone;
  // A number that belongs to no entity made here goes in at the front, so the sweep must drop a
  // first entry and still keep stays. The node fired is named Q, which no receiver waits for, so
  // the clearing cannot depend on a matching name.
  qzScriptParameterList.insert(qzScriptParameterList.begin(), 31337);
  Trigger(MakeNode(u"Q", {}), 1);
  EXPECT_EQ(qzScriptParameterList, (std::vector<int32_t>{stays->GetId()}));
  EXPECT_NE(goneId, stays->GetId());
}

TEST_F(ScriptParameter, ADisabledNodeNeitherRelaysNorApplies) {
  RelayingHostScene host;
  g_gameSession->hostScene = &host;
  TargetReceiver* receiver = Wait(u"P");
  qzScriptParameter* node = MakeNode(u"P", {5});
  Send1(node, qzTriggerDisableMessage);
  Trigger(node, 1);
  EXPECT_TRUE(receiver->applied.empty());
  EXPECT_TRUE(host.Sent().empty());
  Send1(node, qzTriggerEnableMessage);
  Trigger(node, 9);
  EXPECT_EQ(receiver->applied.size(), 1u);
  ASSERT_EQ(host.Sent().size(), 1u);
  EXPECT_EQ(host.Sent()[0].target, node->GetId());
  // The activator 9 is relayed as a four-byte integer, low byte first.
  EXPECT_EQ(host.Sent()[0].payload, (std::vector<uint8_t>{9, 0, 0, 0}));
}

TEST_F(ScriptParameter, AReceiverAnswersOnlyTheTriggerAndThePlayerParameterIsOne) {
  auto* player = new qzRushCreatePlayerParameter;
  scene.AddEntity(player);
  EXPECT_TRUE(player->CanHandle(qzTriggerMessageMessage.id));
  EXPECT_FALSE(player->CanHandle(qzTriggerDestroyMessage.id));
  uint8_t unused = 0;
  EXPECT_EQ(player->HandleMessage(qzTriggerDestroyMessage.id, &unused, 1, 0), 0);
  Trigger(player, 1);
  // Addresses are compared, because two separate lists with equal contents would pass a comparison
  // by value.
  EXPECT_EQ(&qzScriptParameterList, &qzPlayerParameterIds) << "one list under both names";
}

}  // namespace
