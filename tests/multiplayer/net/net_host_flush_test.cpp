// The host's sending: reliable data kept until it went, unreliable data only
// behind it with begun frames finished, the drop of a client that reads
// nothing, and the read budget against a client that sends without pause.
#include <gtest/gtest.h>

#include "tests/multiplayer/net/host_fixture.h"
#include "vehicles/car/car_messages.h"

namespace {

class HostFlushTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    socket = Accept();
    id = ClientOf(socket);
  }
  sysFakeSockets::Socket& Peer() { return fake.Get(socket); }
  void Reliable(uint8_t n, int32_t size = 20) {
    Bytes payload = Pattern(size, n);
    host.SendReliable(7, qzLoadingMessageMessage.id, payload.data(), size, 0);
  }
  void Unreliable(uint8_t n) {
    const Bytes state = Pattern(64, n);
    host.SendUnreliable(9, qzCarDataMessage.id, state.data(), 64, 0);
  }
  // The first payload byte of every frame the client received, in order.
  std::vector<int> Received() {
    bool whole = false;
    std::vector<int> out;
    for (const SentFrame& f : SentTo(socket, &whole)) out.push_back(f.payload[0]);
    EXPECT_TRUE(whole) << "the stream is whole frames";
    return out;
  }

  int socket = -1;
  int32_t id = 0;
};

TEST_F(HostFlushTest, ReliableDataTheSocketDidNotTakeGoesFirstNextTime) {
  Reliable(1);
  Reliable(2);
  Reliable(3);
  Peer().sendSteps = {10};
  host.Flush();
  EXPECT_EQ(host.Slots()[0].reliable.size(), 86u);
  Reliable(4);
  host.Flush();
  EXPECT_EQ(Received(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(host.Slots()[0].reliable.empty());
}

TEST_F(HostFlushTest, AClientWithMoreThan1024ReliableBytesWaitingIsDropped) {
  // 32 + 32 + 960 = 1024 bytes that cannot go: the client stays.
  Peer().room = 0;
  Reliable(1);
  Reliable(2);
  Reliable(3, 948);
  host.Flush();
  ASSERT_EQ(host.Slots().size(), 1u);
  EXPECT_TRUE(Of(qzDisconnectMessageMessage.id).empty());
  // One byte more, and the next flush that cannot send drops it.
  Reliable(4, 0);
  host.Poll(0.01f);
  EXPECT_TRUE(host.Slots().empty());
  EXPECT_FALSE(Peer().open);
  const std::vector<Delivery> gone = Of(qzDisconnectMessageMessage.id);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].extra, id);
  EXPECT_EQ(gone[0].disconnect.clientId, id);
}

// The host machine's own client reads in the same process each frame: a
// burst it has not taken yet is sent later, never a reason to end the host
// player's own game (a chat flood relayed to it did).
TEST_F(HostFlushTest, TheHostsOwnClientIsNeverDroppedForItsBacklog) {
  host.FindSlot(id)->ownClient = 1;
  const int other = Accept(kLoopback);
  for (int socket : {socket, other}) fake.Get(socket).room = 0;
  for (uint8_t n = 0; n < 40; ++n) Reliable(n, 100);
  host.Poll(0.01f);
  ASSERT_EQ(host.Slots().size(), 1u) << "the other client reads nothing and goes";
  EXPECT_EQ(host.Slots()[0].clientId, id);
  EXPECT_EQ(host.Slots()[0].reliable.size(), 40u * 112u);
  Peer().room = -1;
  host.Poll(0.01f);
  EXPECT_EQ(Received().size(), 40u) << "all of it, later";
}

TEST_F(HostFlushTest, UnreliableDataGoesOnlyBehindWholeReliableData) {
  Reliable(1);
  Peer().sendSteps = {10};
  Unreliable(0x50);
  host.Flush();
  EXPECT_TRUE(host.Slots()[0].unreliable.empty()) << "a frame's state is not kept for the next";
  Unreliable(0x60);
  host.Flush();
  EXPECT_EQ(Received(), (std::vector<int>{1, 0x60}));
}

TEST_F(HostFlushTest, AnUnreliableFrameTheSocketBeganIsFinishedAndTheRestLost) {
  struct Case {
    const char* what;
    int takes;
    std::vector<int> received;
  };
  // Three 76-byte frames: 0x51, 0x52, 0x53; then 0x60 on the next flush.
  const Case cases[] = {
      {"the socket stops inside the second frame", 100, {0x51, 0x52, 0x60}},
      {"the socket stops between frames", 76, {0x51, 0x60}},
      {"the socket takes one byte", 1, {0x51, 0x60}},
      {"the socket would block", -1, {0x60}},
      {"the socket takes everything", 1000, {0x51, 0x52, 0x53, 0x60}},
  };
  for (const Case& c : cases) {
    Peer().sent.clear();
    Peer().sendSteps = {c.takes};
    Unreliable(0x51);
    Unreliable(0x52);
    Unreliable(0x53);
    host.Flush();
    Unreliable(0x60);
    host.Flush();
    EXPECT_EQ(Received(), c.received) << c.what;
    EXPECT_EQ(host.Slots().size(), 1u) << c.what;
  }
}

TEST_F(HostFlushTest, AClientSendingWithoutPauseIsReadThirtyTwoKilobytesAPoll) {
  const Bytes ping = Frame(0, qzLobbyPingMessageMessage.id, Bytes{1});
  const int quiet = Accept(kLoopback);
  const int32_t quietId = ClientOf(quiet);
  Peer().endless = ping;
  fake.Feed(quiet, ping);
  log.clear();
  host.Poll(0.01f);
  EXPECT_LE(Peer().bytesRead, kHostReadBudget);
  EXPECT_GT(Peer().bytesRead, kHostReadBudget - 13);
  int fromQuiet = 0;
  for (const Delivery& d : log) fromQuiet += d.extra == quietId ? 1 : 0;
  EXPECT_EQ(fromQuiet, 1) << "the flood does not starve the next client";
  EXPECT_EQ(static_cast<int64_t>(log.size()) - 1, Peer().bytesRead / 13);

  // Dropping it reads what is still coming, again at most the budget.
  const int64_t before = Peer().bytesRead;
  EXPECT_TRUE(host.DropClient(id));
  EXPECT_LE(Peer().bytesRead - before, kReadBudget);
  EXPECT_FALSE(Peer().open);
}

}  // namespace
