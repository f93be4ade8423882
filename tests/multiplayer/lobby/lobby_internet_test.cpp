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
      // No client sends so much before its login; with its buffer full it
      // was read no more, and held its place until its validation ended.
      {"it sends more than its buffer holds", [this](int socket, int) { fake.Get(socket).endless = Bytes(1000, 'x'); }},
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
    EXPECT_EQ(log.Count("before it was let in") + log.Count("did not let in client"), 3) << log.All();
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

// The lobby server's answer is for the connection it was asked about, never
// for another from the same address: a player who tries again, and two
// players behind one router, each wait for their own answer. Matched by
// address, the refusal or time-out of one connection dropped the other, and
// its "VC_OK" let the other in.
TEST_F(InternetHost, AnAnswerIsForTheConnectionItWasAskedForNotAnotherFromTheSameAddress) {
  const struct {
    const char* what;
    // Plays the connections and answers; gives the socket to be let in and
    // the one that must be gone.
    std::function<std::pair<int, int>()> play;
  } rows[] = {
      {"a player who tries again",
       [this] {
         const int first = Peer(kPeerAddress);
         const int asked = SentTo("/Game_ValidateClient.php").back();
         fake.Get(first).peerClosed = true;
         Step();
         const int again = Peer(kPeerAddress);
         EXPECT_TRUE(http.Get(asked).cancelled) << "the first try's request went with its connection";
         http.End(asked, sysHttpState::TimedOut);
         Step();
         Answer(SentTo("/Game_ValidateClient.php").back(), "<VC_OK 192.168.1.10>");
         return std::pair<int, int>{again, first};
       }},
      {"two players behind one router",
       [this] {
         const int one = Peer(kPeerAddress);
         const int oneAsked = SentTo("/Game_ValidateClient.php").back();
         const int two = Peer(kPeerAddress);
         http.End(SentTo("/Game_ValidateClient.php").back(), sysHttpState::TimedOut);
         Step();
         Answer(oneAsked, "<VC_OK 192.168.1.10>");
         return std::pair<int, int>{one, two};
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    qzNewCarMPSection& lobby = HostLobby(u"Olvek", true);
    const auto [letIn, gone] = row.play();
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(lobby.players.size(), 2u);
    EXPECT_EQ(Only(Take(letIn), qzLoginMessage).size(), 1u);
    EXPECT_TRUE(fake.Get(letIn).open);
    EXPECT_TRUE(Take(gone).empty());
    EXPECT_FALSE(fake.Get(gone).open);
    EXPECT_EQ(lobby.Host()->Slots().size(), 2u);
    ClearHubs();
  }
}

// A peer that connects and closes again and again leaves no request behind:
// each connection's validation ends with it, so no more are out than
// connections wait. Left open, they piled up by the hundred (each an open
// connection to the lobby server), and as they timed out one by one each
// dropped whoever from that address waited then, a late honest player too.
TEST_F(InternetHost, AConnectionThatComesAndGoesLeavesNoValidationBehind) {
  qzNewCarMPSection& lobby = HostLobby(u"Olvek", true);
  const auto out = [this] {
    int n = 0;
    for (int handle : SentTo("/Game_ValidateClient.php")) n += !http.Get(handle).cancelled;
    return n;
  };
  for (int i = 0; i < 50; ++i) {
    const int socket = Peer(kPeerAddress);
    ASSERT_EQ(out(), 1) << i;
    fake.Get(socket).peerClosed = true;
    Step();
    ASSERT_EQ(out(), 0) << i;
  }
  const int honest = Peer(kPeerAddress);
  const std::vector<int> asked = SentTo("/Game_ValidateClient.php");
  ASSERT_EQ(asked.size(), 51u);
  for (size_t i = 0; i + 1 < asked.size(); ++i) http.End(asked[i], sysHttpState::TimedOut);
  for (int i = 0; i < 3; ++i) Step();
  ASSERT_EQ(lobby.Host()->Slots().size(), 2u) << "the honest player still waits";
  Answer(asked.back(), "<VC_OK 192.168.1.10>");
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(lobby.players.size(), 2u);
  EXPECT_EQ(Only(Take(honest), qzLoginMessage).size(), 1u);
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

// A client the lobby did not let in is not a player when the game returns
// to the lobby: one still waiting for the server's word when the game
// started, and one that connected while the game loaded (nothing in the
// game hears a connection, so its slot was taken as it came). The new lobby
// holds each, unread, asks the server again and lets it in only on its
// word. Let in at once, the first had a row that could not ping and blocked
// the start until its silence dropped it, and the second a row and a login
// the server never vouched for.
TEST_F(InternetHost, AClientNotLetInBeforeTheReturnIsAskedForAgain) {
  qzNewCarMPSection& lobby = HostLobby(u"Olvek", true, true);
  const int waiting = Peer(kPeerAddress);
  ASSERT_EQ(SentTo("/Game_ValidateClient.php").size(), 1u);
  lobby.OnStartPressed();
  for (int i = 0; i < 5 && !dynamic_cast<qzLoadScreen*>(engine.CurrentMLP()); ++i) Step();
  auto* loading = dynamic_cast<qzLoadScreen*>(engine.CurrentMLP());
  ASSERT_NE(loading, nullptr);
  // The loading screen polls the host, as the game does.
  const int later = fake.QueueConnection(listener, kSecondPeer);
  g_gameSession->host->Poll(0.02f);
  ASSERT_EQ(g_gameSession->host->Slots().size(), 3u);
  EXPECT_TRUE(g_gameSession->host->Slots().back().active) << "a game takes a connection as it comes";

  ASSERT_TRUE(ReturnToLobby());
  delete loading;
  auto* hub = dynamic_cast<qzSelectScreen*>(engine.CurrentMLP());
  ASSERT_NE(hub, nullptr);
  hubs.emplace_back(hub);
  qzNewCarMPSection& back = LobbyOf(hub);
  for (int socket : {waiting, later}) Take(socket);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(back.players.size(), 1u) << "only the host's own player";
  EXPECT_TRUE(back.MayStart());
  const std::vector<int> asked = SentTo("/Game_ValidateClient.php");
  ASSERT_EQ(asked.size(), 3u) << "the server is asked again about each";
  for (const auto& [socket, address] :
       {std::pair<int, const char16_t*>{waiting, u"192.168.1.10"}, {later, u"192.168.1.11"}}) {
    SCOPED_TRACE(qzWideToUtf8(address));
    ASSERT_NE(SlotFrom(back, address), nullptr);
    EXPECT_FALSE(SlotFrom(back, address)->active);
    EXPECT_TRUE(Take(socket).empty()) << "it hears nothing of the lobby";
  }
  EXPECT_EQ(http.Get(asked[1]).request.body, "IP=192.168.1.10");
  EXPECT_EQ(http.Get(asked[2]).request.body, "IP=192.168.1.11");
  Answer(asked[2], "<VC_OK 192.168.1.11>");
  Answer(asked[1], "<VC_OK 192.168.1.10>");
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(back.players.size(), 3u);
  for (int socket : {waiting, later}) EXPECT_EQ(Only(Take(socket), qzLoginMessage).size(), 1u);
}

// A LAN game has no lobby server to ask: a connection made while the game
// ran is a player when the game returns to the lobby.
TEST_F(InternetHost, ALanHostNeedsNoWordForAConnectionMadeWhileItsGameRan) {
  HostLobby(u"Olvek", false, true).OnStartPressed();
  for (int i = 0; i < 5 && !dynamic_cast<qzLoadScreen*>(engine.CurrentMLP()); ++i) Step();
  auto* loading = dynamic_cast<qzLoadScreen*>(engine.CurrentMLP());
  ASSERT_NE(loading, nullptr);
  const int later = fake.QueueConnection(listener, kPeerAddress);
  g_gameSession->host->Poll(0.02f);
  ASSERT_TRUE(ReturnToLobby());
  delete loading;
  auto* hub = dynamic_cast<qzSelectScreen*>(engine.CurrentMLP());
  ASSERT_NE(hub, nullptr);
  hubs.emplace_back(hub);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(LobbyOf(hub).players.size(), 2u);
  EXPECT_EQ(Only(Take(later), qzLoginMessage).size(), 1u);
  EXPECT_TRUE(SentTo("/Game_ValidateClient.php").empty());
}

}  // namespace
