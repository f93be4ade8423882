// Hostile and broken peers, on both sides: impossible frame lengths, messages
// no peer may send, wrong targets and sizes, spoofed IDs, a fifth connection,
// floods and resets. Nothing crashes or hangs, a broken stream ends its
// connection as a close does, and the log gets at most one line per reason.
#include <gtest/gtest.h>

#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "tests/multiplayer/net/host_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// What must have become of the connection once the bytes have been fed.
enum class Ending { Kept, Closed };

// One row for either side: the host's and the client's tests feed it in the same way and differ
// only in their tables.
struct BadInput {
  const char* what;
  Bytes bytes;         // fed twenty times, one poll each
  Ending ending;       // of the connection
  int delivered;       // messages that reached a receiver, all polls together
  bool reset = false;  // the connection is reset after the bytes
};

// gtest finds this by its name and uses it to show a row; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const BadInput& c, std::ostream* out) { *out << c.what; }

const int32_t kPing = qzLobbyPingMessageMessage.id;
const int32_t kLoading = qzLoadingMessageMessage.id;
constexpr int32_t kProbeId = 3;  // a loading-screen stand-in, the scene's first entity

// The length in a frame counts its 12-byte header, so 12 is the smallest and 65,524 bytes of
// payload give the largest, 65,536. Only a length outside that range breaks the stream; a whole
// frame with a wrong message, target or size is dropped and the connection kept. Target 0 is the
// host's listener. The player record is accepted in all twenty polls, hence 20 deliveries.
std::vector<BadInput> HostCases() {
  return {
      {"a frame length of 0", FrameWithLength(0, kPing, 0, Bytes(20, 0)), Ending::Closed, 0},
      {"a frame length of 11", FrameWithLength(0, kPing, 11, Bytes(20, 0)), Ending::Closed, 0},
      {"a frame length of -1", FrameWithLength(0, kPing, -1, Bytes(20, 0)), Ending::Closed, 0},
      {"a frame length of 65,537", FrameWithLength(0, kPing, 65537, Bytes(20, 0)), Ending::Closed, 0},
      {"an empty frame (length 12)", Frame(0, kPing, {}), Ending::Kept, 0},
      {"a frame of the largest length, 65,536", Frame(0, kPing, Bytes(65524, 1)), Ending::Kept, 0},
      {"an unknown message", Frame(0, 0x12345678, Bytes(4, 0)), Ending::Kept, 0},
      {"the host's own beacon record", Frame(0, qzServerMessageMessage.id, Bytes(140, 0)), Ending::Kept, 0},
      {"the owner query", Frame(kProbeId, qzNetOwnerQueryMessage.id, Bytes(4, 0)), Ending::Kept, 0},
      {"a pointer-carrying engine message", Frame(kProbeId, HashTypeName("qzRender"), Bytes(16, 0)), Ending::Kept, 0},
      {"a message only the host sends", Frame(0, qzStartLoadMessageMessage.id, Bytes(8, 0)), Ending::Kept, 0},
      {"a ping to the client's listener target", Frame(1, kPing, Bytes{0}), Ending::Kept, 0},
      {"a ping to an entity", Frame(kProbeId, kPing, Bytes{0}), Ending::Kept, 0},
      {"a loading report to the listener", Frame(0, kLoading, Bytes(12, 0)), Ending::Kept, 0},
      {"a loading report to nobody", Frame(999, kLoading, Bytes(12, 0)), Ending::Kept, 0},
      {"a ping two bytes long", Frame(0, kPing, Bytes{0, 0}), Ending::Kept, 0},
      {"an odd chat", Frame(0, qzChatMessageMessage.id, Bytes(5, 'a')), Ending::Kept, 0},
      {"a chat longer than 512 bytes", Frame(0, qzChatMessageMessage.id, Bytes(514, 'a')), Ending::Kept, 0},
      {"a player record claiming another ID (stamped, delivered)", Frame(0, qzPlayerMessageMessage.id, Bytes(144, 9)),
       Ending::Kept, 20},
      {"a good ping, then a reset", Frame(0, kPing, Bytes{0}), Ending::Closed, 1, true},
  };
}

class BadHostInput : public HostTest, public testing::WithParamInterface<BadInput> {};

TEST_P(BadHostInput, EndsOnlyABrokenStreamAndLogsEachReasonOnce) {
  const BadInput& c = GetParam();
  Probe loading(&log, {kLoading});
  // Gives the frames aimed at kProbeId a real entity to reach, so a count of zero means they were
  // refused and not that nobody was there.
  scene.AddEntityWithId(&loading, kProbeId);
  const int socket = Accept();
  // The ID is read while the client is connected; after a close ClientOf gives 0.
  const int32_t id = ClientOf(socket);
  // Whatever the joining left in the log must not count as delivered by the bad bytes.
  log.clear();
  LogCapture capture;
  // Twenty rounds show that repeating the input changes nothing and adds no log lines. The loop
  // stops at a close, since there is no client left to feed.
  for (int i = 0; i < 20 && ClientOf(socket); ++i) {
    fake.Feed(socket, c.bytes);
    // The failure is set after the bytes are fed, and the good ping before it must still arrive:
    // the row expects one delivery and then the close.
    if (c.reset) fake.Get(socket).readFailure = sysNetError::Reset;
    host.Poll(0.01f);
  }
  const bool closed = ClientOf(socket) == 0;
  EXPECT_EQ(closed, c.ending == Ending::Closed);
  EXPECT_EQ(fake.Get(socket).open, !closed);
  int delivered = 0;
  for (const Delivery& d : log) {
    // The listener's notice of a closed client comes from the host, not from the peer's bytes, so
    // it is not counted here. The size is checked as well, so a message with that ID but another
    // size would still count.
    if (d.messageId == qzDisconnectMessageMessage.id && d.size == static_cast<int32_t>(sizeof(qzDisconnectMessage)))
      continue;
    ++delivered;
    if (d.messageId == qzPlayerMessageMessage.id) {
      // The peer filled its record with nines, which reads as ID 0x09090909; the host must have
      // put the connection's own ID over it.
      EXPECT_EQ(ReadWireInt(d.payload.data()), id);
    }
  }
  EXPECT_EQ(delivered, c.delivered);
  // Exactly one notice for a closed client and none for a kept one.
  EXPECT_EQ(Of(qzDisconnectMessageMessage.id).size(), closed ? 1u : 0u) << "the listener hears of a closed client";
  EXPECT_LE(capture.lines.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Peers, BadHostInput, testing::ValuesIn(HostCases()));

// The same rules seen from the client, whose listener is target 1, so here a ping to target 0 is
// the wrong one. The chat limit is wider than the host's: 2,046 bytes are delivered each time and
// 2,048 are refused.
std::vector<BadInput> ClientCases() {
  return {
      {"a frame length of 0", FrameWithLength(1, kPing, 0, Bytes(20, 0)), Ending::Closed, 0},
      {"a frame length of 11", FrameWithLength(1, kPing, 11, Bytes(20, 0)), Ending::Closed, 0},
      {"a frame length of -1", FrameWithLength(1, kPing, -1, Bytes(20, 0)), Ending::Closed, 0},
      {"a frame length of 65,537", FrameWithLength(1, kPing, 65537, Bytes(20, 0)), Ending::Closed, 0},
      {"an empty frame (length 12)", Frame(1, kPing, {}), Ending::Kept, 0},
      {"a frame of the largest length, 65,536", Frame(1, kPing, Bytes(65524, 1)), Ending::Kept, 0},
      {"an unknown message", Frame(1, 0x12345678, Bytes(4, 0)), Ending::Kept, 0},
      {"a beacon record as a frame", Frame(1, qzServerMessageMessage.id, Bytes(140, 0)), Ending::Kept, 0},
      {"a message only clients send", Frame(kProbeId, HashTypeName("qzCarInput"), Bytes(56, 0)), Ending::Kept, 0},
      {"a ping to the host's listener target", Frame(0, kPing, Bytes{0}), Ending::Kept, 0},
      {"a loading report to the listener", Frame(1, kLoading, Bytes(12, 0)), Ending::Kept, 0},
      {"a chat of 2,048 bytes", Frame(1, qzChatMessageMessage.id, Bytes(2048, 'a')), Ending::Kept, 0},
      {"a chat of 2,046 bytes (delivered)", Frame(1, qzChatMessageMessage.id, Bytes(2046, 'a')), Ending::Kept, 20},
      {"a good ping, then a reset", Frame(1, kPing, Bytes{0}), Ending::Closed, 1, true},
  };
}

class BadClientInput : public FakeNetTest, public testing::WithParamInterface<BadInput> {};

TEST_P(BadClientInput, EndsOnlyABrokenStreamAndLogsEachReasonOnce) {
  const BadInput& c = GetParam();
  // Declared first so that it outlives both probes, which write into it.
  std::vector<Delivery> log;
  Probe listener(&log);
  qzNetClientNode scene;
  Probe loading(&log, {kLoading});
  scene.AddEntityWithId(&loading, kProbeId);
  qzNetClient client;
  scene.SetConnection(&client);
  // The listener receives what is addressed to target 1, and the probe at kProbeId stands for an
  // entity; both write to one log, so its size is the number of deliveries.
  scene.SetDefaultListener(&listener);
  // Without a connection the loop below would not run once and the rows expecting zero deliveries
  // would prove nothing, so the test stops here on failure.
  ASSERT_TRUE(client.Connect(u"127.0.0.1", 24958));
  const int socket = client.Socket();
  LogCapture capture;
  for (int i = 0; i < 20 && client.IsConnected(); ++i) {
    fake.Feed(socket, c.bytes);
    if (c.reset) fake.Get(socket).readFailure = sysNetError::Reset;
    client.Poll(0.01f, true);
  }
  EXPECT_EQ(!client.IsConnected(), c.ending == Ending::Closed);
  EXPECT_EQ(fake.Get(socket).open, client.IsConnected());
  // Nothing is filtered out as in the host's test: the rows that end in a close for a bad length
  // expect an empty log.
  EXPECT_EQ(static_cast<int>(log.size()), c.delivered);
  EXPECT_LE(capture.lines.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, BadClientInput, testing::ValuesIn(ClientCases()));

// An unknown message does not end the connection, so only the read budget limits how long such a
// peer can keep one Poll busy.
TEST_F(HostTest, AFloodingClientNeitherHoldsThePollNorFloodsTheLog) {
  LogCapture capture;
  const int socket = Accept();
  // Frames no peer may send, without end.
  fake.Get(socket).endless = Frame(0, 0x12345678, Bytes(20, 0));
  for (int i = 0; i < 3; ++i) host.Poll(0.01f);
  // Three polls may take at most three budgets; a host that read until the socket was empty would
  // never return.
  EXPECT_LE(fake.Get(socket).bytesRead, 3 * kReadBudget);
  // One line for all the refused frames together, however many fit into the three polls.
  EXPECT_EQ(capture.lines.size(), 1u);
  // The flooding client keeps its slot.
  EXPECT_EQ(host.Slots().size(), 1u);
}

}  // namespace
