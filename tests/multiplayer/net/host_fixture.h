// A started host over the scripted sockets, its scene and a listener that
// notes what it hears.
#pragma once

#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "tests/multiplayer/net/net_fixture.h"

class HostTest : public FakeNetTest {
 protected:
  HostTest() {
    scene.SetConnection(&host);
    scene.SetDefaultListener(&listener);
  }
  void SetUp() override { ASSERT_TRUE(host.Start(u"", 24958, false)); }

  // A connection from the peer, accepted by one poll; its socket.
  int Accept(sysIPv4 peer = kPeerAddress) {
    const int socket = fake.QueueConnection(host.ListeningSocket(), peer);
    host.Poll(0.01f);
    return socket;
  }
  // The client ID the host gave the connection with that socket (0: none).
  int32_t ClientOf(int socket) const {
    for (const qzNetClientSlot& slot : host.Slots())
      if (slot.socket == socket) return slot.clientId;
    return 0;
  }
  std::vector<SentFrame> SentTo(int socket, bool* whole = nullptr) { return SplitFrames(fake.Get(socket).sent, whole); }
  // The deliveries of one message, in order.
  std::vector<Delivery> Of(int32_t messageId) const {
    std::vector<Delivery> out;
    for (const Delivery& d : log)
      if (d.messageId == messageId) out.push_back(d);
    return out;
  }

  // The listener outlives the host, whose last flush may still tell it of a
  // dropped client.
  std::vector<Delivery> log;
  Probe listener{&log};
  qzNetHostNode scene;
  qzNetHost host;
};
