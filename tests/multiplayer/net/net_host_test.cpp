// The host connection over scripted sockets: starting, the beacon, accepting
// clients, receiving their frames and handlers that drop clients meanwhile.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "engine/maths/random.h"
#include "tests/multiplayer/net/host_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// Each round reseeds the game's generator before Start, so the draw that follows equals firstDraw
// only if Start took nothing from that sequence. The host IDs must then differ for some other
// reason than the seed.
TEST_F(HostTest, StartDrawsTheHostIdAndOpensBothSockets) {
  // The game's generator starts alike in every process: hosts started alike
  // must still differ, and the game's own sequence is left as it was.
  qzSrand(77);
  const int32_t firstDraw = qzRand();
  std::set<int32_t> ids;
  for (int i = 0; i < 4; ++i) {
    qzSrand(77);
    qzNetHost host;
    ASSERT_TRUE(host.Start(u"127.0.0.1", 24958, true));
    ids.insert(host.HostId());
    EXPECT_EQ(qzRand(), firstDraw) << "no draw of the game's taken";
  }
  // Asks only that the four IDs are not all the same. Requiring four distinct ones would fail
  // whenever two random draws happened to coincide.
  EXPECT_GT(ids.size(), 1u) << "four hosts started alike";
  qzNetHost other;
  ASSERT_TRUE(other.Start(u"127.0.0.1", 24958, true));

  const sysFakeSockets::Socket& broadcast = fake.Get(other.BroadcastSocket());
  EXPECT_EQ(broadcast.kind, sysSocketKind::Datagram);
  EXPECT_TRUE(broadcast.nonBlocking);
  EXPECT_TRUE(broadcast.broadcast);
  EXPECT_EQ(broadcast.boundPort, -1) << "the broadcast socket is not bound";
  const sysFakeSockets::Socket& listening = fake.Get(other.ListeningSocket());
  EXPECT_EQ(listening.kind, sysSocketKind::Stream);
  EXPECT_TRUE(listening.nonBlocking);
  EXPECT_TRUE(listening.reuseAddress) << "hosting again while old connections linger";
  EXPECT_TRUE(listening.listening);
  EXPECT_TRUE(listening.noDelay);
  EXPECT_EQ(listening.boundAddress, kLoopback);
  EXPECT_EQ(listening.boundPort, 24958);
}

TEST_F(HostTest, StartRefusesABindAddressThatIsNotDottedAndAFailedBind) {
  // The fixture's own host already has sockets in the fake, so the test compares the count before
  // and after instead of expecting none.
  const int before = static_cast<int>(fake.Sockets().size());
  qzNetHost other;
  EXPECT_FALSE(other.Start(u"localhost", 24958, false));
  EXPECT_EQ(static_cast<int>(fake.Sockets().size()), before) << "no socket is made";

  fake.failBind = true;
  // An empty address is one Start takes, as HostDelivery shows below, so here it is the bind that
  // fails and not the address check.
  EXPECT_FALSE(other.Start(u"", 24958, false));
  EXPECT_EQ(other.ListeningSocket(), -1);
  EXPECT_GE(other.BroadcastSocket(), 0);
  // The host's own handle is back at -1 by now, so the socket has to be found as the last stream
  // socket the fake opened.
  EXPECT_FALSE(fake.Get(fake.LastOpened(sysSocketKind::Stream)).open) << "the socket that failed to bind is closed";
}

TEST_F(HostTest, BeaconGoesOutAtOnceThenEverySecondWithWhatTheListenerFilled) {
  // The host hands the listener a record to fill in place. What the handler writes through data is
  // what the beacon later carries.
  listener.onMessage = [](int32_t id, void* data, int32_t, int32_t) {
    if (id != qzServerMessageMessage.id) return;
    auto* message = static_cast<qzServerMessage*>(data);
    message->gameId = 0x022B00B2;
    message->hostName = u"Ringo";
    message->block[0] = 9;
  };
  host.SetAnnounce(true);
  const sysFakeSockets::Socket& broadcast = fake.Get(host.BroadcastSocket());
  std::vector<size_t> beaconsAfter;
  for (int i = 0; i < 8; ++i) {
    host.Poll(0.4f);
    beaconsAfter.push_back(broadcast.sentDatagrams.size());
  }
  // Beacons leave on polls 1, 4 and 7. After the first, steps of 0.4 add up to 0.4, 0.8 and 1.2
  // seconds, and 1.2 is the first total past one second. Poll 8 is only 0.4 after the third
  // beacon, so the count stays at 3.
  EXPECT_EQ(beaconsAfter, (std::vector<size_t>{1, 1, 1, 2, 2, 2, 3, 3}));

  const std::vector<Delivery> asked = Of(qzServerMessageMessage.id);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].receiver, 0);
  EXPECT_EQ(asked[0].extra, 0);
  // Probe notes the record before it runs onMessage, so this is the record as the host handed it
  // over, not as the handler left it.
  EXPECT_TRUE(asked[0].server.address.empty());

  const sysFakeSockets::Datagram& beacon = broadcast.sentDatagrams[0];
  EXPECT_EQ(beacon.address, kSysBroadcastAddress);
  EXPECT_EQ(beacon.port, 24958);
  qzServerMessage read;
  ASSERT_TRUE(DecodeBeacon(beacon.bytes.data(), static_cast<int32_t>(beacon.bytes.size()), read));
  EXPECT_EQ(read.gameId, 0x022B00B2);
  // The handler set only gameId, hostName and block. The host ID and the port are the host's own
  // contribution to the beacon.
  EXPECT_EQ(read.hostId, host.HostId());
  EXPECT_EQ(read.port, 24958);
  EXPECT_EQ(read.hostName, u"Ringo");
  EXPECT_EQ(read.block[0], 9);

  host.SetAnnounce(false);
  // Five polls make two seconds, long enough for another beacon if announcing were still on.
  for (int i = 0; i < 5; ++i) host.Poll(0.4f);
  EXPECT_EQ(broadcast.sentDatagrams.size(), 3u);
}

// What a client has the host pass on to other clients is bounded: a burst
// of kRelayBurst frames and kRelayRate more a second. A client past it is the
// one dropped, with a line naming it, before it has the others flooded;
// frames answered to the sender alone cost nothing, and the host machine's
// own client is never dropped for it.
TEST_F(HostTest, AClientThatHasTheHostPassOnTooMuchIsTheOneDropped) {
  const int flooder = Accept(), steady = Accept(), pinger = Accept(), own = Accept(kLoopback);
  host.FindSlot(ClientOf(own))->ownClient = 1;
  // The listener relays chat to everyone and answers pings to the sender.
  listener.onMessage = [this](int32_t id, void* data, int32_t size, int32_t extra) {
    // The last argument picks who gets the frame. With 0 it goes to the clients at large and
    // counts against the sender's allowance; with extra, the sender's ID, it goes back to that
    // client alone.
    if (id == qzChatMessageMessage.id) host.SendReliable(1, id, data, size, 0);
    if (id == qzLobbyPingMessageMessage.id) host.SendReliable(1, id, data, size, extra);
  };
  const auto frames = [](const qzTypeRecord& message, int count) {
    Bytes stream;
    // Two bytes are the single UTF-16 unit of the text; its terminating zero is not sent.
    for (int i = 0; i < count; ++i) AppendFrame(stream, 0, message.id, u"x", 2);
    return stream;
  };
  const int burst = static_cast<int>(kRelayBurst);
  fake.Feed(flooder, frames(qzChatMessageMessage, burst));
  fake.Feed(steady, frames(qzChatMessageMessage, burst));
  fake.Feed(pinger, frames(qzLobbyPingMessageMessage, 4 * burst));
  fake.Feed(own, frames(qzChatMessageMessage, 4 * burst));
  // No time passes in this poll, so no allowance is earned back and the burst is counted exactly.
  // The pinger and the host's own client send four times the burst, which would get them dropped
  // if their frames were charged.
  host.Poll(0.0f);
  ASSERT_EQ(host.Slots().size(), 4u) << "a whole burst is allowed";

  // One frame more, and the flooder goes; the others stay.
  LogCapture capture;
  // Taken before the poll, because ClientOf gives 0 once the slot is gone and the log line is
  // searched for by this ID.
  const int32_t flooderId = ClientOf(flooder);
  fake.Feed(flooder, frames(qzChatMessageMessage, 1));
  fake.Feed(pinger, frames(qzLobbyPingMessageMessage, 4 * burst));
  fake.Feed(own, frames(qzChatMessageMessage, 4 * burst));
  host.Poll(0.0f);
  EXPECT_EQ(ClientOf(flooder), 0);
  EXPECT_FALSE(fake.Get(flooder).open);
  EXPECT_EQ(capture.Count("qzNetHost: client " + std::to_string(flooderId) + " (192.168.1.10) had the host pass on"), 1)
      << capture.All();
  ASSERT_EQ(Of(qzDisconnectMessageMessage.id).size(), 1u) << "the listener hears it went";
  EXPECT_EQ(host.Slots().size(), 3u);

  // A second later the steady client may pass on kRelayRate more, and not
  // one beyond.
  fake.Feed(steady, frames(qzChatMessageMessage, static_cast<int>(kRelayRate)));
  // The steady client used up its whole burst in the first poll, so these frames are paid for only
  // by the second that passes here. That second has to be credited before the frames of the same
  // poll are counted, or the client would be dropped.
  host.Poll(1.0f);
  EXPECT_NE(ClientOf(steady), 0);
  fake.Feed(steady, frames(qzChatMessageMessage, 1));
  // Again no time passes, so the one extra frame finds the allowance spent.
  host.Poll(0.0f);
  EXPECT_EQ(ClientOf(steady), 0);
  EXPECT_NE(ClientOf(pinger), 0);
  EXPECT_NE(ClientOf(own), 0);
}

TEST_F(HostTest, AcceptsOneConnectionPerPollAndTellsTheListener) {
  const int first = fake.QueueConnection(host.ListeningSocket(), kPeerAddress);
  const int second = fake.QueueConnection(host.ListeningSocket(), kLoopback);
  // Both connections are already queued, so a host that emptied its queue in one poll would have
  // two slots here.
  host.Poll(0.01f);
  ASSERT_EQ(host.Slots().size(), 1u);
  host.Poll(0.01f);
  ASSERT_EQ(host.Slots().size(), 2u);

  const std::vector<Delivery> connects = Of(qzConnectMessageMessage.id);
  ASSERT_EQ(connects.size(), 2u);
  EXPECT_EQ(connects[0].receiver, 0);
  EXPECT_EQ(connects[0].extra, ClientOf(first));
  EXPECT_EQ(connects[0].connect.clientId, ClientOf(first));
  EXPECT_EQ(connects[0].connect.address, u"192.168.1.10");
  // The record arrives with accepted already at 1: a listener that does nothing lets the client
  // in, and one that refuses has to clear the field.
  EXPECT_EQ(connects[0].connect.accepted, 1);
  EXPECT_EQ(connects[0].connect.validated, 0);
  EXPECT_EQ(connects[1].connect.address, u"127.0.0.1");
  EXPECT_EQ(host.Slots()[0].address, u"192.168.1.10");
  EXPECT_TRUE(host.Slots()[0].active);
  EXPECT_TRUE(fake.Get(second).noDelay);
}

TEST_F(HostTest, ClientIdsSkipZeroOneAndEveryIdInUseAcrossTheWrap) {
  std::vector<Delivery> none;
  Probe held(&none);
  scene.AddEntityWithId(&held, 2);
  // Client IDs come from the scene's counter, here set just before the wrap. The first client gets
  // -1; the second passes over 0, 1 and the entity's 2 and gets 3. With the counter put back to
  // -1, the third finds -1 and 3 taken as well and gets 4.
  scene.SetNextId(-1);
  const int a = Accept();
  const int b = Accept();
  EXPECT_EQ(ClientOf(a), -1);
  EXPECT_EQ(ClientOf(b), 3) << "0 and 1 are the listeners' targets, 2 is an entity's";
  scene.SetNextId(-1);
  const int c = Accept();
  EXPECT_EQ(ClientOf(c), 4) << "-1 and 3 are held by slots";
}

TEST_F(HostTest, WhatTheListenerSendsANewcomerWhileItHearsOfItGoesOut) {
  listener.onMessage = [&](int32_t id, void*, int32_t, int32_t extra) {
    // The slot must already be found under its ID while the connect message is being handled, or
    // this send would reach nobody. The payload points at the handler's own parameter, so its four
    // bytes have to be taken during the call.
    if (id == qzConnectMessageMessage.id) host.SendReliable(1, qzLoginMessage.id, &extra, 4, extra);
  };
  const int socket = Accept();
  EXPECT_EQ(SentTo(socket), (std::vector<SentFrame>{{1, qzLoginMessage.id, Int32Bytes(ClientOf(socket))}}));
}

TEST_F(HostTest, AConnectionTheListenerDoesNotAcceptWaitsUnreadAndUnaddressed) {
  listener.onMessage = [&](int32_t id, void* data, int32_t, int32_t extra) {
    if (id != qzConnectMessageMessage.id) return;
    // Queued before the host learns of the refusal, so the host must hold back data it has already
    // been given, not just turn away later sends.
    host.SendReliable(1, qzLoginMessage.id, &extra, 4, extra);
    static_cast<qzConnectMessage*>(data)->accepted = 0;
  };
  const int waiting = Accept();
  listener.onMessage = nullptr;
  const int32_t id = ClientOf(waiting);
  ASSERT_NE(id, 0);
  EXPECT_FALSE(host.Slots()[0].active);
  fake.Feed(waiting, Frame(0, qzLobbyPingMessageMessage.id, Bytes{0}));
  uint8_t ping = 0;
  // Tries both ways of reaching the client, by its own ID and through 0 for everyone; neither may
  // put a byte on its socket.
  host.SendReliable(1, qzLobbyPingMessageMessage.id, &ping, 1, id);
  host.SendReliable(1, qzLobbyPingMessageMessage.id, &ping, 1, 0);
  for (int i = 0; i < 3; ++i) host.Poll(0.01f);
  EXPECT_TRUE(fake.Get(waiting).sent.empty()) << "nothing goes to it, not even what the listener sent it";
  EXPECT_TRUE(Of(qzLobbyPingMessageMessage.id).empty()) << "its frames are kept, not delivered";

  // Once active (the lobby validates it), it is read; and dropping works
  // either way.
  host.FindSlot(id)->active = 1;
  // Nothing new is fed: the ping delivered now is the one that was sent while the client was
  // waiting.
  host.Poll(0.01f);
  EXPECT_EQ(Of(qzLobbyPingMessageMessage.id).size(), 1u);
  EXPECT_TRUE(host.DropClient(id));
  // The ID no longer names a slot, so a second drop reports false and does nothing more.
  EXPECT_FALSE(host.DropClient(id));
  EXPECT_FALSE(fake.Get(waiting).open);
  EXPECT_TRUE(Of(qzDisconnectMessageMessage.id).empty()) << "DropClient tells nobody";

  // A waiting client that closes its connection goes at once, and the
  // listener hears of it: its place in the game is free again.
  listener.onMessage = [](int32_t id, void* data, int32_t, int32_t) {
    if (id == qzConnectMessageMessage.id) static_cast<qzConnectMessage*>(data)->accepted = 0;
  };
  const int leaving = Accept();
  const int32_t leavingId = ClientOf(leaving);
  // The unread ping lies ahead of the close, so the host has to notice the end of the connection
  // without delivering what comes before it.
  fake.Feed(leaving, Frame(0, qzLobbyPingMessageMessage.id, Bytes{0}));
  fake.Get(leaving).peerClosed = true;
  host.Poll(0.01f);
  EXPECT_EQ(ClientOf(leaving), 0);
  const std::vector<Delivery> gone = Of(qzDisconnectMessageMessage.id);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].disconnect.clientId, leavingId);
  // The one ping counted here is the earlier client's, delivered after it became active.
  EXPECT_TRUE(Of(qzLobbyPingMessageMessage.id).size() == 1u) << "what it sent while waiting was never delivered";
}

TEST_F(HostTest, AFullHostClosesAFifthConnectionAtOnce) {
  // Four slots, one of them waiting unaccepted, fill the host.
  int accepted = 0;
  // The message ID is tested first, so accepted counts connect messages only and the second
  // newcomer is the one refused. Its slot still takes up one of the four places.
  listener.onMessage = [&](int32_t id, void* data, int32_t, int32_t) {
    if (id == qzConnectMessageMessage.id && ++accepted == 2) static_cast<qzConnectMessage*>(data)->accepted = 0;
  };
  for (int i = 0; i < 4; ++i) Accept();
  ASSERT_EQ(host.Slots().size(), 4u);
  const int fifth = Accept();
  EXPECT_FALSE(fake.Get(fifth).open);
  EXPECT_EQ(host.Slots().size(), 4u);
  EXPECT_EQ(Of(qzConnectMessageMessage.id).size(), 4u) << "nobody hears of the fifth";

  // A place that frees takes the next one.
  host.DropClient(host.Slots()[0].clientId);
  const int next = Accept();
  EXPECT_TRUE(fake.Get(next).open);
  EXPECT_EQ(host.Slots().size(), 4u);
}

TEST_F(HostTest, FramesArriveWithTheSendersIdWhereTheRecordCarriesOne) {
  // Takes loading reports only and writes to the same log as the listener, so the receiver field
  // tells which of the two was given a frame.
  Probe loading(&log, {qzLoadingMessageMessage.id});
  scene.AddEntity(&loading);
  const int socket = Accept();
  const int32_t id = ClientOf(socket);
  // The client claims to be client 777 in each record.
  Bytes player = Pattern(144);
  WriteWireInt(player.data(), 777);
  Bytes report = Pattern(12);
  WriteWireInt(report.data(), 777);
  fake.Feed(socket, Concat({Frame(0, qzPlayerMessageMessage.id, player),
                            Frame(0, qzDisconnectMessageMessage.id, Int32Bytes(777)),
                            Frame(loading.GetId(), qzLoadingMessageMessage.id, report),
                            Frame(0, qzChatMessageMessage.id, Bytes{'h', 0, 'i', 0})}));
  host.Poll(0.01f);

  // The expected record is the one sent with only its first four bytes replaced: 777 becomes the
  // sender's real ID, and the other 140 bytes stay.
  Bytes stamped = player;
  WriteWireInt(stamped.data(), id);
  const std::vector<Delivery> players = Of(qzPlayerMessageMessage.id);
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].payload, stamped);
  EXPECT_EQ(players[0].extra, id);
  ASSERT_EQ(Of(qzDisconnectMessageMessage.id).size(), 1u);
  EXPECT_EQ(Of(qzDisconnectMessageMessage.id)[0].payload, Int32Bytes(id));
  const std::vector<Delivery> reports = Of(qzLoadingMessageMessage.id);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].receiver, loading.GetId());
  EXPECT_EQ(ReadWireInt(reports[0].payload.data()), id);
  EXPECT_EQ(Bytes(reports[0].payload.begin() + 4, reports[0].payload.end()), Bytes(report.begin() + 4, report.end()));
  // The chat text is exactly four bytes, as long as an ID. A host that stamped any payload with
  // room for an ID would overwrite it, so the choice has to depend on the message type.
  const std::vector<Delivery> chat = Of(qzChatMessageMessage.id);
  ASSERT_EQ(chat.size(), 1u);
  EXPECT_EQ(chat[0].payload, (Bytes{'h', 0, 'i', 0})) << "a record without an ID is left as it came";
}

TEST_F(HostTest, AConnectionThatEndsDropsItsSlotAndTellsTheListener) {
  struct Case {
    const char* what;
    bool peerClosed;
    sysNetError failure;
    Bytes bytes;
  };
  // WouldBlock only means that nothing more is waiting, so in the last two cases the length field
  // alone ends the connection. 11 is one less than the 12-byte header, and neither frame brings a
  // payload, so the host must judge the length without waiting for more bytes.
  const Case cases[] = {
      {"the client closed", true, sysNetError::WouldBlock, {}},
      {"the connection was reset", false, sysNetError::Reset, {}},
      {"a frame length below the header", false, sysNetError::WouldBlock, FrameWithLength(0, 1, 11, {})},
      {"a frame length beyond the buffer", false, sysNetError::WouldBlock, FrameWithLength(0, 1, 65537, {})},
  };
  for (const Case& c : cases) {
    // Accepting a client and losing the previous one both leave entries in the log; clearing it
    // lets each case expect exactly one disconnect.
    log.clear();
    const int socket = Accept();
    const int32_t id = ClientOf(socket);
    fake.Get(socket).peerClosed = c.peerClosed;
    fake.Get(socket).readFailure = c.failure;
    if (!c.bytes.empty()) fake.Feed(socket, c.bytes);
    host.Poll(0.01f);
    EXPECT_EQ(ClientOf(socket), 0) << c.what;
    EXPECT_FALSE(fake.Get(socket).open) << c.what;
    const std::vector<Delivery> gone = Of(qzDisconnectMessageMessage.id);
    ASSERT_EQ(gone.size(), 1u) << c.what;
    EXPECT_EQ(gone[0].receiver, 0);
    EXPECT_EQ(gone[0].extra, id);
    EXPECT_EQ(gone[0].disconnect.clientId, id);
  }
  EXPECT_TRUE(host.Slots().empty());
}

// Three clients each send two pings; a handler does something to one of
// them when it hears a given ping. Each remaining ping is delivered once.
struct DuringDelivery {
  const char* what;
  std::string at;      // "A1" is client A's first ping
  std::string action;  // "drop X", "close", "delete"
  // The pings expected in order. The one that triggers the action is among them, since it is noted
  // before the action runs.
  std::string heard;
};

// GoogleTest finds this by argument lookup and uses it to name the case in its output; otherwise
// it would print the struct's raw bytes.
void PrintTo(const DuringDelivery& c, std::ostream* out) { *out << c.what; }

class HostDelivery : public HostTest, public testing::WithParamInterface<DuringDelivery> {};

TEST_P(HostDelivery, HandlersMayDropAnyClientAndNoSlotIsSkippedOrRepeated) {
  const DuringDelivery& c = GetParam();
  // This host lives on the heap, apart from the fixture's, so that a handler can destroy it in the
  // middle of a poll.
  auto owned = std::make_unique<qzNetHost>();
  qzNetHostNode hostScene;
  hostScene.SetConnection(owned.get());
  std::vector<Delivery> seen;
  Probe receiver(&seen);
  hostScene.SetDefaultListener(&receiver);
  ASSERT_TRUE(owned->Start(u"", 24958, false));
  std::map<int32_t, char> names;
  std::map<char, int32_t> ids;
  for (char name : {'A', 'B', 'C'}) {
    fake.QueueConnection(owned->ListeningSocket(), kPeerAddress);
    owned->Poll(0.01f);
    // Each poll accepts one connection and its slot goes to the end, so back() is the client just
    // queued and the slots stand in the order A, B, C.
    names[owned->Slots().back().clientId] = name;
    ids[name] = owned->Slots().back().clientId;
  }
  for (const qzNetClientSlot& slot : owned->Slots())
    fake.Feed(slot.socket, Concat({Frame(0, qzLobbyPingMessageMessage.id, Bytes{1}),
                                   Frame(0, qzLobbyPingMessageMessage.id, Bytes{2})}));
  std::string heard;
  receiver.onMessage = [&](int32_t id, void* data, int32_t, int32_t extra) {
    if (id != qzLobbyPingMessageMessage.id) return;
    const std::string ping = std::string(1, names[extra]) + std::to_string(*static_cast<uint8_t*>(data));
    heard += (heard.empty() ? "" : " ") + ping;
    if (ping != c.at) return;
    // Only "close" and "delete" are compared whole. Any other action is a drop whose last letter
    // names the client, so "drop B" looks up ids['B'].
    if (c.action == "close") owned->Close();
    else if (c.action == "delete") owned.reset();
    else owned->DropClient(ids[c.action.back()]);
  };
  // The delete case empties owned while Poll is still running, so Poll must return without
  // touching the host again. Nothing uses raw after the call.
  qzNetHost* raw = owned.get();
  raw->Poll(0.01f);
  EXPECT_EQ(heard, c.heard) << c.what;
  EXPECT_EQ(fake.badHandleCalls, 0);
}

// Dropping a client also discards its frames not yet delivered: "drop A" at A1 loses A2. Dropping
// A at B1 removes a slot ahead of the one being read and moves the others up, yet B2 must still
// follow and C must not be skipped. Closing at B1 ends everything, so neither B2 nor C's pings are
// heard.
INSTANTIATE_TEST_SUITE_P(
    Drops, HostDelivery,
    testing::Values(DuringDelivery{"the client whose frame it is", "A1", "drop A", "A1 B1 B2 C1 C2"},
                    DuringDelivery{"a client still to be read", "A1", "drop B", "A1 A2 C1 C2"},
                    DuringDelivery{"a client already read", "B1", "drop A", "A1 A2 B1 B2 C1 C2"},
                    DuringDelivery{"the last client, by its own frame", "C2", "drop C", "A1 A2 B1 B2 C1 C2"},
                    DuringDelivery{"every client: the host closes", "B1", "close", "A1 A2 B1"},
                    DuringDelivery{"the host itself", "A2", "delete", "A1 A2"}));

TEST_F(HostTest, AClientMadeToWaitMidStreamKeepsItsUnreadFramesForLater) {
  const int socket = Accept();
  const int32_t id = ClientOf(socket);
  std::string heard;
  listener.onMessage = [&](int32_t message, void* data, int32_t, int32_t) {
    if (message != qzLobbyPingMessageMessage.id) return;
    heard += std::to_string(*static_cast<uint8_t*>(data));
    // Runs inside the delivery of ping 2. Pings 3 and 4 came in the same stream, so the host has
    // to stop between frames and keep the rest.
    if (heard == "12") host.FindSlot(id)->active = 0;  // the lobby holds it back
  };
  Bytes pings;
  for (uint8_t n = 1; n <= 4; ++n) pings = Concat({pings, Frame(0, qzLobbyPingMessageMessage.id, Bytes{n})});
  fake.Feed(socket, pings);
  host.Poll(0.01f);
  EXPECT_EQ(heard, "12");
  // Emptied so that each poll is judged by itself: nothing while the client is held back, then
  // "34" once it is active again.
  heard.clear();
  host.Poll(0.01f);
  EXPECT_EQ(heard, "");
  host.FindSlot(id)->active = 1;
  host.Poll(0.01f);
  EXPECT_EQ(heard, "34") << "each frame once, none lost";
}

TEST_F(HostTest, RefusedFramesAreLoggedOncePerConnectionAndReason) {
  LogCapture capture;
  const int first = Accept();
  const int second = Accept(kLoopback);
  const Bytes unknown = Frame(0, 0x12345678, Pattern(5));
  // A known message going the wrong way: elsewhere in these tests it is the host that sends
  // qzLogin to target 1, so coming from a client it is refused for another reason than the unknown
  // ID.
  const Bytes wrongWay = Frame(1, qzLoginMessage.id, Int32Bytes(3));
  for (int i = 0; i < 50; ++i) {
    fake.Feed(first, Concat({unknown, wrongWay}));
    fake.Feed(second, unknown);
    host.Poll(0.01f);
  }
  // 150 refused frames give three lines: two reasons on the first connection and one on the
  // second. The same unknown message is logged again for the second client because the count is
  // kept per connection.
  EXPECT_EQ(capture.Count("refused"), 3);
  const std::string id = std::to_string(ClientOf(first));
  // An ID without a known name is shown as a question mark, and the size is that of the payload, 5
  // bytes, not of the 17-byte frame.
  EXPECT_EQ(capture.Count("client " + id + " (192.168.1.10): message ? (0x12345678) for target 0, 5 bytes"), 1);
  EXPECT_EQ(capture.Count("message qzLogin (0x"), 1);
  EXPECT_EQ(capture.Count("(127.0.0.1): message ?"), 1);
  EXPECT_EQ(host.Slots().size(), 2u) << "a refused frame does not end the connection";
  EXPECT_TRUE(log.size() == 2u) << "only the two connects were heard";
}

}  // namespace
