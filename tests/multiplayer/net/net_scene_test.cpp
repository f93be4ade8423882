// The network scenes: their numbering, where a delivery goes on each side,
// and sends without a connection.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "tests/multiplayer/net/net_fixture.h"

namespace {

QZ_MESSAGE(qzTestNetMessage);

TEST(NetScene, NumbersFromThreeAndLinesUpAcrossMachines) {
  qzNetHostNode host;
  qzNetClientNode client;
  EXPECT_EQ(host.NewId(), 3);
  EXPECT_EQ(client.NewId(), 3);

  // Two machines that set the same counter and create three entities in the
  // same order give them the same IDs.
  host.SetNextId(1234);
  client.SetNextId(1234);
  std::vector<Delivery> log;
  Probe h1(&log), h2(&log), h3(&log), c1(&log), c2(&log), c3(&log);
  for (Probe* p : {&h1, &h2, &h3}) host.AddEntity(p);
  for (Probe* p : {&c1, &c2, &c3}) client.AddEntity(p);
  EXPECT_EQ(h1.GetId(), c1.GetId());
  EXPECT_EQ(h2.GetId(), c2.GetId());
  EXPECT_EQ(h3.GetId(), 1236);
  EXPECT_EQ(c3.GetId(), 1236);
}

TEST(NetScene, CounterWrapsFromTheLargestIdToTheSmallest) {
  // A client numbers its own entities from 0x80000000; a counter run to the
  // top must wrap, not overflow (the sanitizer would stop here).
  qzNetClientNode client;
  client.SetNextId(INT_MAX);
  EXPECT_EQ(client.NewId(), INT_MAX);
  EXPECT_EQ(client.NewId(), INT_MIN);
  qzNetHostNode host;
  host.SetNextId(-1);
  EXPECT_EQ(host.NewId(), -1);
  EXPECT_EQ(host.NewId(), 0);
}

TEST(NetScene, ClientDeliversTargetOneToItsListenerAndDropsTargetZero) {
  qzNetClientNode scene;
  std::vector<Delivery> log;
  Probe listener(&log), entity(&log);
  scene.AddEntity(&entity);
  uint8_t byte = 7;
  scene.Deliver(1, qzTestNetMessageMessage.id, &byte, 1);  // no listener yet: dropped
  scene.SetDefaultListener(&listener);
  scene.Deliver(0, qzTestNetMessageMessage.id, &byte, 1);
  scene.Deliver(1, qzTestNetMessageMessage.id, &byte, 1);
  scene.Deliver(entity.GetId(), qzTestNetMessageMessage.id, &byte, 1);
  scene.Deliver(999, qzTestNetMessageMessage.id, &byte, 1);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].receiver, 0) << "the listener is in no scene";
  EXPECT_EQ(log[0].extra, 0);
  EXPECT_EQ(log[1].receiver, entity.GetId());
  EXPECT_EQ(log[1].extra, 0) << "a client's deliveries carry 0";
}

TEST(NetScene, HostDeliversTargetZeroToItsListenerWithTheSenderAndDropsTargetOne) {
  qzNetHostNode scene;
  std::vector<Delivery> log;
  Probe listener(&log), entity(&log);
  scene.AddEntity(&entity);
  scene.SetDefaultListener(&listener);
  uint8_t byte = 7;
  scene.Deliver(1, qzTestNetMessageMessage.id, &byte, 1, 5);
  scene.Deliver(0, qzTestNetMessageMessage.id, &byte, 1, 0);  // the host to itself
  scene.Deliver(0, qzTestNetMessageMessage.id, &byte, 1, 9);
  scene.Deliver(entity.GetId(), qzTestNetMessageMessage.id, &byte, 1, 9);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].extra, 0);
  EXPECT_EQ(log[1].extra, 9);
  EXPECT_EQ(log[2].receiver, entity.GetId());
  EXPECT_EQ(log[2].extra, 9);
}

TEST(NetScene, SendsWithoutAConnectionReturnMinusOne) {
  qzNetHostNode host;
  qzNetClientNode client;
  uint8_t byte = 0;
  EXPECT_EQ(host.SendReliable(5, qzTestNetMessageMessage.id, &byte, 1, 0), -1);
  EXPECT_EQ(host.SendUnreliable(5, qzTestNetMessageMessage.id, &byte, 1, 0), -1);
  EXPECT_EQ(client.Send(5, qzTestNetMessageMessage.id, &byte, 1), -1);
}

TEST(NetScene, SceneAndConnectionForgetEachOtherWhicheverGoesFirst) {
  // A connection polled after its scene went must not deliver into it, and
  // the other way round.
  auto host = std::make_unique<qzNetHost>();
  auto client = std::make_unique<qzNetClient>();
  {
    qzNetHostNode hostScene;
    qzNetClientNode clientScene;
    hostScene.SetConnection(host.get());
    clientScene.SetConnection(client.get());
    EXPECT_EQ(host->node, &hostScene);
    EXPECT_EQ(client->node, &clientScene);
  }
  EXPECT_EQ(host->node, nullptr);
  EXPECT_EQ(client->node, nullptr);

  qzNetHostNode hostScene;
  qzNetClientNode clientScene;
  hostScene.SetConnection(host.get());
  clientScene.SetConnection(client.get());
  host.reset();
  client.reset();
  EXPECT_EQ(hostScene.host, nullptr);
  EXPECT_EQ(clientScene.client, nullptr);
}

}  // namespace
