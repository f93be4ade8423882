// An internet host's lobby over the scripted sockets and HTTP: its own
// client comes in at once, others only once the lobby web server vouches for
// their address; its record goes to the server with every update, and the
// game is unregistered when the lobby goes.
#include "frontend/load_screen.h"
#include "multiplayer/lobby/lobby_records.h"
#include "multiplayer/lobby/lobby_return.h"
#include "sys/http_fake.h"
#include "tests/multiplayer/lobby/lobby_fixture.h"
#include "tests/support/log_capture.h"
#include "world/session/game_session.h"

namespace {

constexpr sysIPv4 kSecondPeer = 0x0B01A8C0u;  // 192.168.1.11

class InternetHost : public ScriptedLobbyTest {
 protected:
  void SetUp() override {
    setenv("CORVANTIS_LOBBY_SERVER", "127.0.0.1:8080", 1);
    sysSetHttp(&http);
    ScriptedLobbyTest::SetUp();
  }
  void TearDown() override {
    ScriptedLobbyTest::TearDown();
    sysSetHttp(nullptr);
    unsetenv("CORVANTIS_LOBBY_SERVER");
  }
  // The requests sent to a path, oldest first, by handle.
  std::vector<int> SentTo(const std::string& path) {
    std::vector<int> handles;
    for (const auto& [handle, t] : http.transfers)
      if (t.request.path == path) handles.push_back(handle);
    return handles;
  }
  void Answer(int handle, const std::string& reply) {
    char size[16];
    std::snprintf(size, sizeof size, "%zX\r\n", reply.size());
    http.Feed(handle,
              "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n" + std::string(size) + reply + "\r\n0\r\n\r\n");
  }
  const qzNetClientSlot* SlotFrom(qzNewCarMPSection& lobby, const char16_t* address) {
    for (const qzNetClientSlot& slot : lobby.Host()->Slots())
      if (slot.address == address) return &slot;
    return nullptr;
  }

  sysFakeHttp http;
};

TEST_F(InternetHost, LetsInItsOwnClientAtOnceAndOthersOnlyWhenTheServerVouchesForTheirAddress) {
  qzNewCarMPSection& lobby = HostLobby(u"Olvek", true);
  ASSERT_EQ(lobby.players.size(), 1u) << "the host's own client needs no word from the server";
  EXPECT_TRUE(lobby.HasServer());
  EXPECT_TRUE(SentTo("/Game_ValidateClient.php").empty());

  const int first = Peer(kPeerAddress);
  const int second = Peer(kSecondPeer);
  const std::vector<int> asked = SentTo("/Game_ValidateClient.php");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(http.Get(asked[0]).request.body, "IP=192.168.1.10");
  EXPECT_EQ(http.Get(asked[1]).request.body, "IP=192.168.1.11");
  EXPECT_EQ(lobby.players.size(), 1u);
  ASSERT_NE(SlotFrom(lobby, u"192.168.1.10"), nullptr);
  EXPECT_FALSE(SlotFrom(lobby, u"192.168.1.10")->active);

  // The first is refused; the second's answer, though it comes first, lets
  // in the second alone.
  Answer(asked[1], "<VC_OK 192.168.1.11>");
  Answer(asked[0], "<VC_NOTOK>");
  for (int i = 0; i < 3; ++i) Step();
  ASSERT_EQ(lobby.players.size(), 2u);
  EXPECT_TRUE(SlotFrom(lobby, u"192.168.1.11")->active);
  EXPECT_EQ(SlotFrom(lobby, u"192.168.1.10"), nullptr) << "a refused client goes";
  EXPECT_EQ(Only(Take(second), qzLoginMessage).size(), 1u);
  EXPECT_TRUE(Take(first).empty()) << "the refused client hears nothing";
}

// A client waiting for the server's word holds a place in a game of four.
// It goes when the server refuses it, when its validation ends without a
// word for it, and when it closes its connection (read while it waits):
// before, three such tries filled the game for good and every later player
// was closed at once.
TEST_F(InternetHost, AClientNotLetInFreesItsPlace) {
  const struct {
    const char* what;
    std::function<void(int socket, int validation)> end;
  } rows[] = {
      {"the server refuses it", [this](int, int validation) { Answer(validation, "<VC_NOTOK>"); }},
      {"its validation runs out of time",
       [this](int, int validation) { http.End(validation, sysHttpState::TimedOut); }},
      {"the server's answer is no reply",
       [this](int, int validation) {
         http.Feed(validation, "HTTP/1.1 500 Oops\r\nContent-Type: text/plain\r\n\r\n");
         http.End(validation);
       }},
      {"it closes its connection", [this](int socket, int) { fake.Get(socket).peerClosed = true; }},
  };
  qzNewCarMPSection& lobby = HostLobby(u"Olvek", true);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    LogCapture log;
    // Three at once, with the host's own client a full game.
    std::vector<std::pair<int, int>> waiting;
    for (uint32_t i = 0; i < 3; ++i) {
      const int socket = Peer(kPeerAddress + (i << 24));
      waiting.push_back({socket, SentTo("/Game_ValidateClient.php").back()});
    }
    ASSERT_EQ(lobby.Host()->Slots().size(), 4u);
    for (const auto& [socket, validation] : waiting) row.end(socket, validation);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(lobby.Host()->Slots().size(), 1u) << log.All();
    EXPECT_EQ(log.Count("went before it was let in") + log.Count("did not let in client"), 3) << log.All();
    for (const auto& [socket, validation] : waiting) EXPECT_FALSE(fake.Get(socket).open);
    EXPECT_EQ(lobby.players.size(), 1u);
  }
  // A player who comes now is heard and let in.
  const int late = Peer(kSecondPeer);
  ASSERT_EQ(lobby.Host()->Slots().size(), 2u) << "not closed at once";
  Answer(SentTo("/Game_ValidateClient.php").back(), "<VC_OK 192.168.1.11>");
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(lobby.players.size(), 2u);
  EXPECT_EQ(Only(Take(late), qzLoginMessage).size(), 1u);
}

TEST_F(InternetHost, PostsItsRecordWithEveryUpdateAndUnregistersWhenItGoes) {
  qzNewCarMPSection& lobby = HostLobby(u"Olvek", true);
  Play(0.5f);
  const std::vector<int> updates = SentTo("/Game_UpdateHost.php");
  ASSERT_FALSE(updates.empty());
  const auto record = EncodeHostRecord(lobby.MakeHostRecord());
  std::string escaped;
  ASSERT_TRUE(LobbyEncode(record.data(), record.size(), escaped));
  EXPECT_EQ(http.Get(updates.back()).request.body, "Data=" + escaped);
  EXPECT_TRUE(SentTo("/Game_DestroyHost.php").empty());

  ClearHubs();
  const std::vector<int> destroyed = SentTo("/Game_DestroyHost.php");
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(http.Get(destroyed[0]).request.body, "");
  EXPECT_GE(http.Get(destroyed[0]).finishMs, 0) << "given its half second to go out";
  // A LAN host posts nothing.
  const size_t before = http.transfers.size();
  HostLobby(u"Olvek", false);
  Play(0.5f);
  ClearHubs();
  EXPECT_EQ(http.transfers.size(), before);
}

// The game registered on the lobby web server goes with the start (the
// lobby lets go) and is registered again when the game returns to a lobby.
TEST_F(InternetHost, ReturningFromAGameRegistersTheGameAgain) {
  qzNewCarMPSection& lobby = HostLobby(u"Olvek", true, true);
  lobby.OnStartPressed();
  for (int i = 0; i < 5 && !dynamic_cast<qzLoadScreen*>(engine.CurrentMLP()); ++i) Step();
  auto* loading = dynamic_cast<qzLoadScreen*>(engine.CurrentMLP());
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(g_gameSession->internetHost, 1);
  EXPECT_TRUE(SentTo("/Game_CreateHost.php").empty());

  ASSERT_TRUE(ReturnToLobby());
  delete loading;  // still loading: the engine let go of it without removing it
  auto* hub = dynamic_cast<qzSelectScreen*>(engine.CurrentMLP());
  ASSERT_NE(hub, nullptr);
  hubs.emplace_back(hub);
  EXPECT_EQ(LobbyOf(hub).internetHost, 1);
  EXPECT_EQ(g_gameSession->internetHost, 0) << "the session forgets it with the connections";
  const std::vector<int> created = SentTo("/Game_CreateHost.php");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(http.Get(created[0]).request.body, "GameID=" + std::to_string(kLobbyGameId) + "\r\n");
}

// A client still waiting for the server's word when the game started is not
// a player when the game returns to the lobby: the new lobby asks the server
// again and lets it in only on its word. Let in at once, it had a row that
// could not ping (its slot is not read) and blocked the start until its
// silence dropped it.
TEST_F(InternetHost, AClientStillWaitingWhenTheGameStartedIsAskedForAgainOnTheReturn) {
  qzNewCarMPSection& lobby = HostLobby(u"Olvek", true, true);
  const int waiting = Peer(kPeerAddress);
  ASSERT_EQ(SentTo("/Game_ValidateClient.php").size(), 1u);
  lobby.OnStartPressed();
  for (int i = 0; i < 5 && !dynamic_cast<qzLoadScreen*>(engine.CurrentMLP()); ++i) Step();
  auto* loading = dynamic_cast<qzLoadScreen*>(engine.CurrentMLP());
  ASSERT_NE(loading, nullptr);

  ASSERT_TRUE(ReturnToLobby());
  delete loading;
  auto* hub = dynamic_cast<qzSelectScreen*>(engine.CurrentMLP());
  ASSERT_NE(hub, nullptr);
  hubs.emplace_back(hub);
  qzNewCarMPSection& back = LobbyOf(hub);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(back.players.size(), 1u) << "only the host's own player";
  EXPECT_TRUE(back.MayStart());
  ASSERT_NE(SlotFrom(back, u"192.168.1.10"), nullptr);
  EXPECT_FALSE(SlotFrom(back, u"192.168.1.10")->active);
  const std::vector<int> asked = SentTo("/Game_ValidateClient.php");
  ASSERT_EQ(asked.size(), 2u) << "the server is asked again";
  EXPECT_EQ(http.Get(asked[1]).request.body, "IP=192.168.1.10");
  Take(waiting);
  Answer(asked[1], "<VC_OK 192.168.1.10>");
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(back.players.size(), 2u);
  EXPECT_EQ(Only(Take(waiting), qzLoginMessage).size(), 1u);
}

}  // namespace
