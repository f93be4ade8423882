// The trigger base: its messages, its saved part and the firing rules.
#include "script/logic_triggers.h"
#include "tests/script/script_fixture.h"

namespace {

using TriggerFiring = ScriptTest;

// The delay node stands second in the list but is served last, so the expected order is a, c, d,
// delay. The nodes without a delay keep their list order, and all four receive the same activator,
// 77.
TEST_F(TriggerFiring, DelayNodesFireAfterTheOthersInListOrder) {
  Probe* a = AddProbe();
  Probe* delay = AddProbe(true);
  Probe* c = AddProbe();
  Probe* d = AddProbe();
  qzTrigger::FireTargetList(&scene, 77, {a->GetId(), delay->GetId(), c->GetId(), d->GetId()}, false);
  EXPECT_EQ(deliveries,
            (std::vector<Delivery>{{a->GetId(), 77}, {c->GetId(), 77}, {d->GetId(), 77}, {delay->GetId(), 77}}));
}

// The list is walked entry by entry without merging duplicates, so a is served twice. The entries
// 0 and 424242 match no entity in the scene, and they don't stop the walk: the second a still
// comes after them.
TEST_F(TriggerFiring, RepeatedTargetsFireTwiceAndEmptyOrUnknownEntriesAreSkipped) {
  Probe* a = AddProbe();
  qzTrigger::FireTargetList(&scene, 5, {a->GetId(), 0, 424242, a->GetId()}, false);
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{a->GetId(), 5}, {a->GetId(), 5}}));
  deliveries.clear();
  // Without a scene no id can be looked up, so the call must return quietly even though the list
  // names a live probe.
  qzTrigger::FireTargetList(nullptr, 5, {a->GetId()}, false);
  EXPECT_TRUE(deliveries.empty());
}

// The probe counts alternate messages apart from its deliveries. Checking both shows that the
// alternate message arrived and that it carried the activator 9, like an ordinary trigger.
TEST_F(TriggerFiring, AlternateListsSendTheAlternateMessage) {
  Probe* a = AddProbe();
  qzTrigger::FireTargetListAlternate(&scene, 9, {a->GetId()}, false);
  EXPECT_EQ(a->alternates, 1);
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{a->GetId(), 9}}));
}

// A target removed by an earlier target's handler is looked up anew and
// skipped, even when it removes the firing node's whole list.
TEST_F(TriggerFiring, ATargetRemovedByAnEarlierOneIsSkipped) {
  auto* firer = new qzDummyTrigger;
  scene.AddEntity(firer);
  Probe* first = AddProbe();
  Probe* second = AddProbe();
  firer->targets = {first->GetId(), second->GetId()};
  // The handler runs in the middle of the firing walk and deletes the owner of the list being
  // walked. The walk therefore can't go back to the firer's own list after a delivery, nor keep
  // entity pointers gathered in advance.
  first->onTrigger = [&] {
    delete second;
    delete firer;
  };
  Trigger(firer, 3);
  EXPECT_EQ(deliveries, (std::vector<Delivery>{{first->GetId(), 3}}));
}

// The host and client flags say which of the session's scenes exist during the case. With neither
// set the game is offline.
struct NetworkCase {
  const char* name;
  bool host;
  bool client;
  bool forced;
  bool fires;
};

class TriggerNetworkRule : public ScriptTest, public ::testing::WithParamInterface<NetworkCase> {};

TEST_P(TriggerNetworkRule, OnlyAHostOrAnOfflineGameFiresUnlessForced) {
  OwningNetScene<qzNetHostNode> host;
  OwningNetScene<qzNetClientNode> client;
  // The session holds plain pointers to these two local scenes, so they have to stay alive until
  // the firing below is done.
  if (GetParam().host) g_gameSession->hostScene = &host;
  if (GetParam().client) g_gameSession->clientScene = &client;
  auto* node = new qzDummyTrigger;
  scene.AddEntity(node);
  node->targets = {AddProbe()->GetId()};
  node->FireTargets(GetParam().forced);
  EXPECT_EQ(deliveries.size(), GetParam().fires ? 1u : 0u);
}

// The host case has a client scene as well, and it still fires: having a host scene outweighs
// having a client scene. A client alone fires nothing unless forced.
INSTANTIATE_TEST_SUITE_P(Roles, TriggerNetworkRule,
                         ::testing::Values(NetworkCase{"offline", false, false, false, true},
                                           NetworkCase{"host", true, true, false, true},
                                           NetworkCase{"client", false, true, false, false},
                                           NetworkCase{"clientForced", false, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerFiring, RelaysReachTheClientsOnlyFromAHost) {
  qzTrigger::RelayTriggerToClients(12, 34);  // offline: nothing to send to
  RelayingHostScene host;
  g_gameSession->hostScene = &host;
  // The first relay found no host scene and left no trace, so this call must account for the
  // single frame. Node 12 is the addressee, and the activator 34 travels as four bytes, lowest
  // first.
  qzTrigger::RelayTriggerToClients(12, 34);
  // To every client (Sent compares the two), framed as the wire has it.
  EXPECT_EQ(host.Sent(), (std::vector<RelayedFrame>{{12, qzTriggerMessageMessage.id, {34, 0, 0, 0}}}));
}

// FireTargets names the node itself as the activator, while FireTargetsAs passes 55 on. The two
// list calls ignore the node's targets and serve the list they are given, again as the node. Of
// the two deliveries to b, one is the alternate message.
TEST_F(TriggerFiring, TheOwnOperationsFireAsTheNodeOrPassTheActivatorOn) {
  auto* node = new qzDummyTrigger;
  scene.AddEntity(node);
  Probe* a = AddProbe();
  Probe* b = AddProbe();
  node->targets = {a->GetId()};
  node->FireTargets(false);
  node->FireTargetsAs(55, false);
  node->FireList({b->GetId()}, false);
  node->FireListAlternate({b->GetId()}, false);
  EXPECT_EQ(
      deliveries,
      (std::vector<Delivery>{
          {a->GetId(), node->GetId()}, {a->GetId(), 55}, {b->GetId(), node->GetId()}, {b->GetId(), node->GetId()}}));
  EXPECT_EQ(b->alternates, 1);
}

// Before the front end builds the session, nodes behave as offline.
TEST_F(TriggerFiring, WithoutASessionNodesFireAsOffline) {
  // The pointer is put back before the check, so the fixture finds its session again when the test
  // ends. The relay must also cope with the null session, and it adds no delivery to the one from
  // the trigger.
  qzGameSession* session = g_gameSession;
  g_gameSession = nullptr;
  auto* node = new qzDummyTrigger;
  scene.AddEntity(node);
  node->targets = {AddProbe()->GetId()};
  Trigger(node, 2);
  qzTrigger::RelayTriggerToClients(node->GetId(), 2);
  g_gameSession = session;
  EXPECT_EQ(deliveries.size(), 1u);
}

using TriggerMessages = ScriptTest;

TEST_F(TriggerMessages, EnableDisableAndTheEnabledQuery) {
  auto* node = new qzDummyTrigger;
  scene.AddEntity(node);
  // The 7 is neither of the two valid answers, so reading 1 afterwards proves that the node wrote
  // the byte. HandleMessage returns 1 for a message the node has a handler for and 0 otherwise.
  uint8_t answer = 7;
  EXPECT_EQ(node->HandleMessage(qzTriggerEnabledMessage.id, &answer, 1, 0), 1);
  EXPECT_EQ(answer, 1);
  Send1(node, qzTriggerDisableMessage);
  node->HandleMessage(qzTriggerEnabledMessage.id, &answer, 1, 0);
  EXPECT_EQ(answer, 0);
  Send1(node, qzTriggerEnableMessage);
  node->HandleMessage(qzTriggerEnabledMessage.id, &answer, 1, 0);
  EXPECT_EQ(answer, 1);
  uint8_t unused = 0;
  EXPECT_EQ(node->HandleMessage(qzUpdateMessage.id, &unused, 1, 0), 0) << "a message no table lists";
}

TEST_F(TriggerMessages, DestroyRemovesTheNodeAndDefersWhileTheSceneIsBusy) {
  auto* node = new qzDummyTrigger;
  scene.AddEntity(node);
  // The id is read first because the node must not be touched once it has been told to destroy
  // itself.
  const int32_t id = node->GetId();
  scene.RaiseBroadcastDepth();
  Send1(node, qzTriggerDestroyMessage);
  EXPECT_EQ(scene.FindEntity(id), nullptr);
  scene.LowerBroadcastDepth();  // deletes nothing yet: the caller may be the node
  uint8_t unused = 0;
  scene.Broadcast(qzTriggerResetMessage.id, &unused, 1, 0);  // the deferred node goes here
  auto* other = new qzDummyTrigger;
  scene.AddEntity(other);
  Send1(other, qzTriggerDestroyMessage);
  EXPECT_TRUE(Nodes().empty());
}

// A relayed trigger comes from the network: a frame without its activator
// must not make the node read past it.
TEST_F(TriggerMessages, AShortTriggerPayloadIsDropped) {
  auto* node = new qzDummyTrigger;
  scene.AddEntity(node);
  node->targets = {AddProbe()->GetId()};
  uint8_t shortFrame[2] = {1, 2};
  // The activator takes four bytes and the frame has two. The message still counts as handled,
  // hence the 1, but nothing is fired.
  EXPECT_EQ(node->HandleMessage(qzTriggerMessageMessage.id, shortFrame, 2, 0), 1);
  EXPECT_TRUE(deliveries.empty());
}

TEST_F(TriggerMessages, TheTriggerPartLoadsItsRectangleEvenWithoutTargets) {
  const auto roots = Load(R"(
roots n
node n qzDummyTrigger
  rect 1 -2 300 40
)");
  auto* node = Node<qzDummyTrigger>(roots.at(0));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(std::vector<int32_t>(node->rect, node->rect + 4), (std::vector<int32_t>{1, -2, 300, 40}));
  EXPECT_TRUE(node->targets.empty());
  EXPECT_EQ(node->enabled, 1) << "a loaded node starts enabled";
}

TEST_F(TriggerMessages, GetTriggerTargetsAsksOnlyNodesThatAnswer) {
  Probe* answering = AddProbe();
  answering->answers = true;
  answering->stands = {7, 8};
  Probe* silent = AddProbe();
  // The list starts with an entry of its own to show that answers are appended, not assigned. The
  // silent probe, the id 0 and the null scene each return 0 and leave the list alone, so it ends
  // as 1, 7, 8.
  std::vector<int32_t> ids = {1};
  EXPECT_EQ(GetTriggerTargets(&scene, answering->GetId(), &ids, 0), 1);
  EXPECT_EQ(GetTriggerTargets(&scene, silent->GetId(), &ids, 0), 0);
  EXPECT_EQ(GetTriggerTargets(&scene, 0, &ids, 0), 0);
  EXPECT_EQ(GetTriggerTargets(nullptr, answering->GetId(), &ids, 0), 0);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 7, 8}));
}

}  // namespace
