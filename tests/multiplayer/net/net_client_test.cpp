// The client connection over scripted sockets: discovery, connecting,
// receiving frames, the send queue, and handlers that end the connection.
#include "multiplayer/net/net_client.h"

#include <gtest/gtest.h>

#include <memory>

#include "multiplayer/net/net_client_node.h"
#include "script/trigger_messages.h"
#include "tests/multiplayer/net/net_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// Tests script a fake socket (bytes to read, how much a send takes, which error a read gives),
// call the client's Send or Poll, and check the log, the bytes sent and the socket's state. The
// constructor ties the scene to the client and makes the probe its default listener, so messages
// without an entity of their own end up in the log. Connect returns the socket handle, with which
// a test reaches the fake's side of the connection. Fed bytes are delivered only by an enabled
// Poll.
class ClientTest : public FakeNetTest {
 protected:
  ClientTest() {
    scene.SetConnection(&client);
    scene.SetDefaultListener(&listener);
  }
  int Connect() {
    // EXPECT, not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(client.Connect(u"127.0.0.1", 24958));
    return client.Socket();
  }

  // Declared before the listener, which keeps a pointer to it.
  std::vector<Delivery> log;
  qzNetClientNode scene;
  qzNetClient client;
  Probe listener{&log};
};

TEST_F(ClientTest, DiscoveryListensOnTheGamePortUntilConnectLeavesIt) {
  EXPECT_EQ(client.StartDiscovery(24958), 0);
  const int udp = client.Socket();
  // Still read after Connect has closed the socket: the fake keeps closed sockets so that their
  // last state can be checked.
  const sysFakeSockets::Socket& discovery = fake.Get(udp);
  EXPECT_EQ(discovery.kind, sysSocketKind::Datagram);
  EXPECT_TRUE(discovery.nonBlocking);
  EXPECT_TRUE(discovery.reuseAddress) << "a second browser on the machine shares the port";
  EXPECT_EQ(discovery.boundAddress, kSysAnyAddress);
  EXPECT_EQ(discovery.boundPort, 24958);
  EXPECT_TRUE(client.Discovering());
  EXPECT_FALSE(client.IsConnected());

  ASSERT_TRUE(client.Connect(u"localhost", 24958));
  EXPECT_FALSE(discovery.open);
  EXPECT_FALSE(client.Discovering());
  EXPECT_TRUE(client.IsConnected());
  const sysFakeSockets::Socket& tcp = fake.Get(client.Socket());
  EXPECT_EQ(tcp.kind, sysSocketKind::Stream);
  EXPECT_EQ(tcp.peer, kLoopback);
  EXPECT_EQ(tcp.peerPort, 24958);
  EXPECT_TRUE(tcp.nonBlocking);
  EXPECT_TRUE(tcp.noDelay);

  // A failed bind still leaves the client discovering.
  qzNetClient other;
  fake.failBind = true;
  // Discovering() therefore does not tell whether the port was bound; only the return value does.
  EXPECT_EQ(other.StartDiscovery(24958), -1);
  EXPECT_TRUE(other.Discovering());
}

TEST_F(ClientTest, ConnectFailsOnAnUnknownNameOrARefusalAndHoldsNoSocket) {
  // The name fails to resolve here, while the address below resolves and is refused. Both must
  // leave the handle at -1.
  EXPECT_FALSE(client.Connect(u"no.such.host", 24958));
  EXPECT_EQ(client.Socket(), -1);
  fake.refuseConnect = true;
  EXPECT_FALSE(client.Connect(u"10.1.2.3", 24958));
  EXPECT_EQ(client.Socket(), -1);
  EXPECT_EQ(fake.OpenCount(), 0) << "the refused socket is closed";
  EXPECT_EQ(client.Send(5, qzTriggerMessageMessage.id, "abcd", 4), -1);
}

TEST_F(ClientTest, DeliversEachCompleteFrameInTheFrameItsLastByteArrives) {
  const int socket = Connect();
  Probe trigger(&log, {qzTriggerMessageMessage.id});
  scene.AddEntity(&trigger);
  // Target 1 goes to the default listener, logged as receiver 0, while the second frame names the
  // entity's own ID.
  const Bytes login = Frame(1, qzLoginMessage.id, Int32Bytes(17));
  const Bytes fire = Frame(trigger.GetId(), qzTriggerMessageMessage.id, Int32Bytes(99));

  // Two frames in one read: both in the same poll.
  fake.Feed(socket, Concat({login, fire}));
  client.Poll(0.01f, true);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].receiver, 0);
  EXPECT_EQ(log[0].messageId, qzLoginMessage.id);
  EXPECT_EQ(log[0].payload, Int32Bytes(17));
  EXPECT_EQ(log[1].receiver, trigger.GetId());
  EXPECT_EQ(log[1].payload, Int32Bytes(99));
  EXPECT_EQ(log[1].extra, 0);

  // A frame that comes a byte at a time, over two polls.
  log.clear();
  // The frame is 16 bytes, 12 of header and 4 of payload. Fifteen arrive one by one, so the first
  // poll must keep an incomplete frame for the next.
  for (size_t i = 0; i + 1 < fire.size(); ++i) fake.Feed(socket, Bytes{fire[i]});
  client.Poll(0.01f, true);
  EXPECT_TRUE(log.empty());
  fake.Feed(socket, Bytes{fire.back()});
  client.Poll(0.01f, true);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].payload, Int32Bytes(99));

  // Target 0 is the host's; an empty 12-byte frame matches no row. Neither
  // is delivered, and what follows them still is.
  log.clear();
  // The two undeliverable frames take 16 and 12 bytes of the stream. The client must step over
  // exactly these to find the start of the third.
  fake.Feed(socket, Concat({Frame(0, qzLoginMessage.id, Int32Bytes(1)), Frame(1, qzLoginMessage.id, {}), login}));
  client.Poll(0.01f, true);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].payload, Int32Bytes(17));
  EXPECT_TRUE(client.IsConnected());
}

TEST_F(ClientTest, PollDoesNothingWhileNotEnabled) {
  const int socket = Connect();
  fake.Feed(socket, Frame(1, qzLoginMessage.id, Int32Bytes(1)));
  client.Poll(0.01f, false);
  // Not even a read is made, so the bytes stay in the socket instead of being read and dropped.
  EXPECT_EQ(fake.Get(socket).recvCalls, 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(ClientTest, EndsTheConnectionSilentlyWhenTheHostGoes) {
  struct Case {
    const char* what;
    bool peerClosed;
    sysNetError failure;
    bool ends;
  };
  // An end of stream, a reset or a failure ends the connection. WouldBlock and Interrupted only
  // mean that this read brought nothing.
  const Case cases[] = {
      {"the host closed", true, sysNetError::WouldBlock, true},
      {"the connection was reset", false, sysNetError::Reset, true},
      {"the socket failed", false, sysNetError::Failed, true},
      {"nothing to read yet", false, sysNetError::WouldBlock, false},
      {"a signal interrupted the read", false, sysNetError::Interrupted, false},
  };
  for (const Case& c : cases) {
    const int socket = Connect();
    fake.Get(socket).peerClosed = c.peerClosed;
    fake.Get(socket).readFailure = c.failure;
    client.Poll(0.01f, true);
    EXPECT_EQ(client.IsConnected(), !c.ends) << c.what;
    EXPECT_EQ(fake.Get(socket).open, !c.ends) << c.what;
    if (c.ends) {
      EXPECT_EQ(fake.Get(socket).shutdowns.size(), 1u) << c.what << ": closed gracefully";
    }
    // Leaves no connection for the next case. Where the poll already ended it this is a second
    // disconnect, which the bad handle count below shows to be harmless.
    client.Disconnect();
  }
  EXPECT_TRUE(log.empty()) << "nobody is told";
  EXPECT_EQ(fake.badHandleCalls, 0);
}

TEST_F(ClientTest, DisconnectingTwiceClosesTheSocketOnce) {
  const int socket = Connect();
  client.Disconnect();
  // The system may give a closed handle's number to another socket, so a repeated close could hit
  // a stranger.
  client.Disconnect();
  EXPECT_FALSE(fake.Get(socket).open);
  EXPECT_EQ(client.Socket(), -1);
  EXPECT_EQ(fake.badHandleCalls, 0) << "a closed handle is never closed again";
}

TEST_F(ClientTest, WhatTheSocketDoesNotTakeIsSentFirstLaterSoFramesStayWhole) {
  const int socket = Connect();
  sysFakeSockets::Socket& s = fake.Get(socket);
  const Bytes a = Pattern(20, 0x10), b = Pattern(30, 0x40), c = Pattern(8, 0x80);

  // Each step is what one send takes, -1 standing for would block; with no steps left the socket
  // takes everything.
  s.sendSteps = {5};  // takes 5 bytes of the first frame
  // Send returns the whole frame's size, 12 + 20 = 32, although only 5 bytes went; the other 27
  // wait in the queue.
  EXPECT_EQ(client.Send(7, qzLoadingMessageMessage.id, a.data(), 20), 32);
  EXPECT_EQ(client.QueuedBytes(), 27);
  s.sendSteps = {-1};  // would block: the second frame waits behind the first
  // The second frame adds 12 + 30 = 42 bytes to the 27, which makes 69.
  EXPECT_EQ(client.Send(8, qzLoadingMessageMessage.id, b.data(), 30), 42);
  EXPECT_EQ(client.QueuedBytes(), 69);
  s.sendSteps = {10};  // a poll sends from the queue before it reads
  client.Poll(0.01f, true);
  EXPECT_EQ(client.QueuedBytes(), 59);
  // The 59 queued bytes go first and the new 20 after them. Sending the new frame ahead would put
  // it in the middle of the second one.
  EXPECT_EQ(client.Send(9, qzLoadingMessageMessage.id, c.data(), 8), 20);
  EXPECT_EQ(client.QueuedBytes(), 0);

  bool whole = false;
  const std::vector<SentFrame> frames = SplitFrames(s.sent, &whole);
  EXPECT_TRUE(whole);
  EXPECT_EQ(frames, (std::vector<SentFrame>{{7, qzLoadingMessageMessage.id, a},
                                            {8, qzLoadingMessageMessage.id, b},
                                            {9, qzLoadingMessageMessage.id, c}}));
}

TEST_F(ClientTest, DisconnectGivesWhatIsQueuedALastTry) {
  // A farewell queued behind a full socket still goes if the socket takes it
  // as the connection closes.
  const int socket = Connect();
  // Blocks only the send made by Send, so the 16-byte farewell is queued whole and the try in
  // Disconnect succeeds.
  fake.Get(socket).sendSteps = {-1};
  const int32_t own = 4;
  client.Send(0, qzDisconnectMessageMessage.id, &own, 4);
  ASSERT_EQ(client.QueuedBytes(), 16);
  client.Disconnect();
  EXPECT_EQ(SplitFrames(fake.Get(socket).sent),
            (std::vector<SentFrame>{{0, qzDisconnectMessageMessage.id, Int32Bytes(4)}}));
  EXPECT_FALSE(fake.Get(socket).open);
}

TEST_F(ClientTest, AHostThatTakesNothingEndsTheConnectionOnceTheQueueOutgrowsItsLimit) {
  LogCapture capture;
  const int socket = Connect();
  // The socket never takes a byte, so every frame sent adds its full size to the queue.
  fake.Get(socket).room = 0;
  const Bytes payload(1000, 1);
  int sent = 0;
  while (client.Send(5, qzChatMessageMessage.id, payload.data(), 1000) > 0) ++sent;
  // Each frame is 1012 bytes: 64 of them make 64768, and the 65th would make 65780, over the limit
  // of 65536. That Send returns -1 and closes the connection.
  EXPECT_EQ(sent, 65536 / 1012);
  EXPECT_FALSE(client.IsConnected());
  EXPECT_FALSE(fake.Get(socket).open);
  EXPECT_EQ(capture.Count("takes nothing"), 1);
  EXPECT_EQ(client.Send(5, qzChatMessageMessage.id, payload.data(), 1000), -1);
}

TEST_F(ClientTest, SendRefusesWhatNoFrameCanCarry) {
  Connect();
  // One byte longer than the largest payload, so the oversized call still points at enough real
  // data.
  const Bytes big(kMaxFramePayload + 1, 0);
  EXPECT_EQ(client.Send(5, qzChatMessageMessage.id, big.data(), kMaxFramePayload + 1), -1);
  EXPECT_EQ(client.Send(5, qzChatMessageMessage.id, big.data(), -1), -1);
  // The largest payload itself is accepted; the limit is inclusive.
  EXPECT_EQ(client.Send(5, qzChatMessageMessage.id, big.data(), kMaxFramePayload), kMaxFrameSize);
  // Discovery replaces the connection, so the client holds an open socket again, but a datagram
  // one.
  client.StartDiscovery(24958);
  EXPECT_EQ(client.Send(5, qzChatMessageMessage.id, big.data(), 4), -1) << "not over the discovery socket";
}

TEST_F(ClientTest, DiscoveryDeliversOneWholeBeaconPerPollWithItsSender) {
  client.StartDiscovery(24958);
  const int socket = client.Socket();
  qzServerMessage first;
  first.gameId = 0x022B00B2;
  first.hostName = u"one";
  qzServerMessage second = first;
  second.hostName = u"two";
  const qzBeaconBytes a = EncodeBeacon(first, 11, 24958), b = EncodeBeacon(second, 22, 24958);
  // Addresses are in network byte order: on a little-endian machine the low byte 0A is the first
  // part, 10, and the high byte 05 the last.
  fake.FeedDatagram(socket, Bytes(a.begin(), a.end()), 0x0500000Au);  // 10.0.0.5
  // The short datagram sits between two good ones to show that it uses up a poll of its own: the
  // log holds 1, 1 and then 2 entries.
  fake.FeedDatagram(socket, Bytes(a.begin(), a.end() - 1), kLoopback);
  fake.FeedDatagram(socket, Bytes(b.begin(), b.end()), 0x0600000Au);

  client.Poll(0.01f, true);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].messageId, qzServerMessageMessage.id);
  EXPECT_EQ(log[0].server.hostName, u"one");
  EXPECT_EQ(log[0].server.hostId, 11);
  EXPECT_EQ(log[0].server.address, u"10.0.0.5");
  client.Poll(0.01f, true);
  EXPECT_EQ(log.size(), 1u) << "a datagram one byte short is no beacon";
  client.Poll(0.01f, true);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].server.hostName, u"two");
  EXPECT_EQ(log[1].server.address, u"10.0.0.6");
}

TEST_F(ClientTest, HandlersMaySendOrEndTheConnectionWhileFramesAreDelivered) {
  // Sending from a handler goes out at once and the delivery goes on.
  int socket = Connect();
  // The handler runs inside Poll, so Send must work while the client is partway through its
  // received frames.
  listener.onMessage = [&](int32_t, void*, int32_t, int32_t) { client.Send(0, qzLobbyPingMessageMessage.id, "p", 1); };
  const Bytes ping = Frame(1, qzLobbyPingMessageMessage.id, Bytes{0});
  fake.Feed(socket, Concat({ping, ping, ping}));
  client.Poll(0.01f, true);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(SplitFrames(fake.Get(socket).sent).size(), 3u);

  // Disconnecting from a handler: the frames after it are not delivered.
  log.clear();
  listener.onMessage = [&](int32_t, void*, int32_t, int32_t) { client.Disconnect(); };
  fake.Feed(socket, Concat({ping, ping, ping}));
  client.Poll(0.01f, true);
  // All three pings were fed before the poll, yet the two behind the first are dropped with the
  // connection.
  EXPECT_EQ(log.size(), 1u);
  EXPECT_FALSE(fake.Get(socket).open);
  EXPECT_EQ(fake.badHandleCalls, 0);

  // Reconnecting from a handler: the new connection starts clean.
  log.clear();
  socket = Connect();
  listener.onMessage = [&](int32_t, void*, int32_t, int32_t) {
    listener.onMessage = nullptr;
    Connect();
  };
  fake.Feed(socket, Concat({ping, ping}));
  client.Poll(0.01f, true);
  // The second ping came over the old connection, so it must not be delivered as if the new host
  // had sent it.
  EXPECT_EQ(log.size(), 1u);
  EXPECT_NE(client.Socket(), socket);
  EXPECT_TRUE(client.IsConnected());
}

TEST_F(ClientTest, AHandlerMayDeleteTheClientWhoseFrameItHandles) {
  // Held by pointer, so that the handler can destroy the client while its Poll is still running.
  auto owned = std::make_unique<qzNetClient>();
  qzNetClientNode other;
  std::vector<Delivery> seen;
  Probe receiver(&seen);
  other.SetConnection(owned.get());
  other.SetDefaultListener(&receiver);
  ASSERT_TRUE(owned->Connect(u"127.0.0.1", 24958));
  const int socket = owned->Socket();
  // After this returns, Poll must not touch a member of the client again, not even to look for the
  // second frame.
  receiver.onMessage = [&](int32_t, void*, int32_t, int32_t) { owned.reset(); };
  const Bytes kicked = Frame(1, qzKickedMessageMessage.id, Bytes{0});
  fake.Feed(socket, Concat({kicked, kicked}));
  // Taken beforehand, because the owning pointer is empty by the time Poll returns.
  qzNetClient* raw = owned.get();
  raw->Poll(0.01f, true);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_FALSE(fake.Get(socket).open);
  // The client's destructor clears the node's pointer to it; otherwise the node would go on using
  // a deleted client.
  EXPECT_EQ(other.client, nullptr);
}

}  // namespace
