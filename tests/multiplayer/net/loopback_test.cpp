// Host and client over real loopback sockets in one process: every row of
// the wire table crosses in its direction and stops in the other, beacons
// reach every browser on the machine, and slow readers with small buffers
// (python peers) see whole frames, every reliable one in order.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/core/hash.h"
#include "multiplayer/net/net_common.h"
#include "tests/multiplayer/net/loopback_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

struct Row {
  std::string name;
  int32_t toHostSize = 0, toClientSize = 0;
  std::string toHost, toClient;  // "-", "listener", "listener+id", "entity", "entity+id", "owncar"
};

std::vector<Row> DescribedRows() {
  std::vector<Row> rows;
  std::istringstream lines(NetFormats("rows"));
  Row r;
  while (lines >> r.name >> r.toHostSize >> r.toClientSize >> r.toHost >> r.toClient) rows.push_back(r);
  return rows;
}

constexpr int32_t kEntity = 50;

TEST_F(LoopbackTest, EveryRowCrossesInItsDirectionAndStopsInTheOther) {
  std::vector<Delivery> hostLog, clientLog;
  Probe hostListener(&hostLog), clientListener(&clientLog);
  qzNetHostNode hostScene;
  qzNetClientNode clientScene;
  Probe hostEntity(&hostLog), clientEntity(&clientLog);
  hostScene.AddEntityWithId(&hostEntity, kEntity);
  clientScene.AddEntityWithId(&clientEntity, kEntity);
  qzNetHost host;
  qzNetClient client;
  hostScene.SetConnection(&host);
  clientScene.SetConnection(&client);
  hostScene.SetDefaultListener(&hostListener);
  clientScene.SetDefaultListener(&clientListener);
  StartHost(host, false);
  ASSERT_TRUE(client.Connect(u"127.0.0.1", kSysGamePort));
  const auto poll = [&] {
    host.Poll(0.01f);
    client.Poll(0.01f, true);
  };
  ASSERT_TRUE(PollUntil(poll, [&] { return host.Slots().size() == 1; }));
  const int32_t id = host.Slots()[0].clientId;
  hostEntity.owner = id;  // the client drives the host's entity 50
  hostLog.clear();

  const std::vector<Row> rows = DescribedRows();
  ASSERT_EQ(rows.size(), 44u);
  std::vector<SentFrame> toHost, toClient;  // what must arrive, in order
  uint8_t first = 0x20;
  for (const Row& row : rows) {
    const int32_t message = HashTypeName(row.name.c_str());
    for (bool hostward : {true, false}) {
      const std::string& route = hostward ? row.toHost : row.toClient;
      const std::string& other = hostward ? row.toClient : row.toHost;
      const int32_t size = route != "-" ? (hostward ? row.toHostSize : row.toClientSize)
                                        : (hostward ? row.toClientSize : row.toHostSize);
      // Where this message would go in its own direction; the listener's
      // target of this side for the listener's messages.
      const std::string& kind = route != "-" ? route : other;
      const int32_t target = kind.rfind("listener", 0) == 0 ? (hostward ? 0 : 1) : kEntity;
      Bytes payload = Pattern(size, first++);
      if (size >= 4) WriteWireInt(payload.data(), 0x7777);  // a claimed client ID
      if (hostward) ASSERT_EQ(client.Send(target, message, payload.data(), size), size + 12) << row.name;
      else ASSERT_EQ(host.SendReliable(target, message, payload.data(), size, 0), size + 12) << row.name;
      if (route == "-") continue;
      if (route.find("+id") != std::string::npos) WriteWireInt(payload.data(), id);
      (hostward ? toHost : toClient).push_back(SentFrame{target, message, payload});
    }
  }
  // A last ping each way: once it is in, everything before it was read.
  const uint8_t last = 0xEE;
  client.Send(0, qzLobbyPingMessageMessage.id, &last, 1);
  host.SendReliable(1, qzLobbyPingMessageMessage.id, &last, 1, 0);
  toHost.push_back(SentFrame{0, qzLobbyPingMessageMessage.id, Bytes{last}});
  toClient.push_back(SentFrame{1, qzLobbyPingMessageMessage.id, Bytes{last}});
  const auto arrived = [](const std::vector<Delivery>& log) {
    return !log.empty() && log.back().messageId == qzLobbyPingMessageMessage.id && log.back().payload == Bytes{0xEE};
  };
  ASSERT_TRUE(PollUntil(poll, [&] { return arrived(hostLog) && arrived(clientLog); }));

  const auto heard = [](const std::vector<Delivery>& log) {
    std::vector<SentFrame> out;
    for (const Delivery& d : log)
      out.push_back(SentFrame{d.receiver == kEntity ? kEntity : -1, d.messageId, d.payload});
    return out;
  };
  for (SentFrame& f : toHost) f.target = f.target == kEntity ? kEntity : -1;
  for (SentFrame& f : toClient) f.target = f.target == kEntity ? kEntity : -1;
  EXPECT_EQ(heard(hostLog), toHost);
  EXPECT_EQ(heard(clientLog), toClient);
  for (const Delivery& d : hostLog) EXPECT_EQ(d.extra, id);
  for (const Delivery& d : clientLog) EXPECT_EQ(d.extra, 0);
}

TEST_F(LoopbackTest, ABeaconReachesEveryBrowserOnTheMachine) {
  std::vector<Delivery> hostLog, browseLog;
  Probe hostListener(&hostLog), browser(&browseLog);
  hostListener.onMessage = [](int32_t id, void* data, int32_t, int32_t) {
    if (id != qzServerMessageMessage.id) return;
    auto* message = static_cast<qzServerMessage*>(data);
    message->gameId = 0x022B00B2;
    message->hostName = u"Loop";
  };
  qzNetHostNode hostScene;
  qzNetClientNode first, second;
  qzNetHost host;
  qzNetClient a, b;
  hostScene.SetConnection(&host);
  hostScene.SetDefaultListener(&hostListener);
  first.SetConnection(&a);
  second.SetConnection(&b);
  first.SetDefaultListener(&browser);
  second.SetDefaultListener(&browser);
  ASSERT_EQ(a.StartDiscovery(kSysGamePort), 0);
  ASSERT_EQ(b.StartDiscovery(kSysGamePort), 0) << "two browsers share the port";
  StartHost(host, true);
  ASSERT_TRUE(PollUntil(
      [&] {
        host.Poll(0.01f);
        a.Poll(0.01f, true);
        b.Poll(0.01f, true);
      },
      [&] { return browseLog.size() >= 2; }));
  for (const Delivery& d : browseLog) {
    EXPECT_EQ(d.server.gameId, 0x022B00B2);
    EXPECT_EQ(d.server.hostName, u"Loop");
    EXPECT_EQ(d.server.hostId, host.HostId());
    EXPECT_EQ(d.server.port, kSysGamePort) << "the game's own port, wherever the sockets are";
    EXPECT_EQ(d.server.address, u"127.0.0.1");
  }
}

// Runs a python peer; its first line (or "" when there is none).
struct PythonPeer {
  explicit PythonPeer(const std::string& arguments) {
    const std::string command =
        "cd '" + SourcePath("tests/multiplayer/net") + "' && /usr/bin/python3 slow_reader.py " + arguments;
    pipe = popen(command.c_str(), "r");
  }
  std::string Line() {
    char buffer[512] = {};
    if (!pipe || !fgets(buffer, sizeof buffer, pipe)) return "";
    std::string line(buffer);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }
  int Close() { return pipe ? pclose(pipe) : -1; }
  FILE* pipe = nullptr;
};

TEST_F(LoopbackTest, ASlowReaderGetsEveryReliableFrameWholeAndInOrderFromTheHost) {
  std::vector<Delivery> log;
  Probe listener(&log);
  qzNetHostNode scene;
  qzNetHost host;
  scene.SetConnection(&host);
  scene.SetDefaultListener(&listener);
  StartHost(host, false);
  TempDir folder;
  const std::string go = folder.File("go");
  PythonPeer reader("connect " + std::to_string(port) + " 7 '" + go + "'");
  ASSERT_TRUE(PollUntil([&] { host.Poll(0.01f); }, [&] { return host.Slots().size() == 1; }));
  ASSERT_TRUE(sysShrinkSendBuffer(host.Slots()[0].socket, 4096));

  // A reliable report whenever the last one went, and a burst of car state
  // every poll, more than the reader takes. The reader starts once a report
  // could not go at once.
  int32_t reliable = 0, unreliable = 0;
  Bytes report(12, 0), state(64, 0);
  bool stalled = false;
  const bool done = PollUntil(
      [&] {
        if (host.Slots().empty()) return;
        if (host.Slots()[0].reliable.empty()) {
          WriteWireInt(report.data(), reliable++);
          host.SendReliable(7, qzLoadingMessageMessage.id, report.data(), 12, 0);
        }
        for (int i = 0; i < 40; ++i) {
          WriteWireInt(state.data(), unreliable++);
          host.SendUnreliable(9, HashTypeName("qzCarData"), state.data(), 64, 0);
        }
        host.Poll(0.01f);
        if (!stalled && !host.Slots().empty() && !host.Slots()[0].reliable.empty()) {
          stalled = true;
          std::ofstream(go).put('1');
        }
      },
      [&] { return reliable >= 400 || host.Slots().empty(); });
  ASSERT_TRUE(done);
  ASSERT_EQ(host.Slots().size(), 1u) << "the reader was dropped";
  // Let the last report go out, then close.
  ASSERT_TRUE(PollUntil([&] { host.Poll(0.01f); }, [&] { return host.Slots()[0].reliable.empty(); }));
  host.Close();
  const std::string result = reader.Line();
  EXPECT_EQ(reader.Close(), 0) << result;
  int got = 0, gotUnreliable = 0;
  ASSERT_EQ(std::sscanf(result.c_str(), "whole reliable=%d unreliable=%d", &got, &gotUnreliable), 2) << result;
  EXPECT_EQ(got, reliable);
  EXPECT_GT(gotUnreliable, 0);
  EXPECT_LT(gotUnreliable, unreliable) << "the reader was slow enough that state was dropped";
}

TEST_F(LoopbackTest, ASlowHostGetsEveryFrameAClientSendsWholeAndInOrder) {
  TempDir folder;
  const std::string go = folder.File("go");
  PythonPeer reader("listen " + std::to_string(port) + " 11 '" + go + "'");
  ASSERT_EQ(reader.Line(), "LISTENING");
  qzNetClient client;
  ASSERT_TRUE(client.Connect(u"127.0.0.1", kSysGamePort));
  ASSERT_TRUE(sysShrinkSendBuffer(client.Socket(), 4096));
  Bytes report(12, 0);
  int32_t sent = 0, mostQueued = 0;
  ASSERT_TRUE(PollUntil(
      [&] {
        while (client.QueuedBytes() < 16384 && sent < 40000) {
          WriteWireInt(report.data(), sent++);
          ASSERT_EQ(client.Send(0, qzLoadingMessageMessage.id, report.data(), 12), 24);
        }
        // The reader starts once the socket refused part of a frame.
        if (mostQueued == 0 && client.QueuedBytes() > 0) std::ofstream(go).put('1');
        mostQueued = std::max(mostQueued, client.QueuedBytes());
        client.Poll(0.01f, true);
      },
      [&] { return sent >= 40000 && client.QueuedBytes() == 0; }));
  EXPECT_TRUE(client.IsConnected());
  client.Disconnect();
  const std::string result = reader.Line();
  EXPECT_EQ(reader.Close(), 0) << result;
  EXPECT_EQ(result, "whole reliable=40000 unreliable=0");
  EXPECT_GT(mostQueued, 0) << "the socket refused part of a frame at least once";
}

// A host that takes no connection (its queue full here; a machine that drops
// the packets alike) holds a join five seconds at most: the client gives up
// with the usual failure, and the game's frame goes on. The connect blocked
// until the system gave up, over two minutes later.
TEST_F(LoopbackTest, AJoinToAHostThatTakesNoConnectionGivesUpAfterFiveSeconds) {
  const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = kLoopback;
  socklen_t length = sizeof(a);
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  ASSERT_EQ(::getsockname(listening, reinterpret_cast<sockaddr*>(&a), &length), 0);
  ASSERT_EQ(::listen(listening, 0), 0);
  const int port = ntohs(a.sin_port);
  qzNetClient queued;
  ASSERT_TRUE(queued.Connect(u"127.0.0.1", port)) << "the one connection the queue holds";

  qzNetClient client;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Connect(u"127.0.0.1", port));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(client.IsConnected());
  EXPECT_GE(seconds, kConnectTimeoutMs / 1000.0 - 0.5) << "a slow host gets its five seconds";
  EXPECT_LT(seconds, 60.0);
  ::close(listening);
}

TEST(LoopbackGuard, AHostIsNotStartedWhileTheBeaconWouldLeaveTheMachine) {
  unsetenv("CORVANTIS_NET_BROADCAST");
  EXPECT_FALSE(BroadcastStaysHome());
  setenv("CORVANTIS_NET_BROADCAST", "255.255.255.255", 1);
  EXPECT_FALSE(BroadcastStaysHome());
  setenv("CORVANTIS_NET_BROADCAST", "127.255.255.255", 1);
  EXPECT_TRUE(BroadcastStaysHome());
  unsetenv("CORVANTIS_NET_BROADCAST");
}

}  // namespace
