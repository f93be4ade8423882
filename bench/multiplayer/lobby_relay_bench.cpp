// 10,000 qzPlayerMessage frames from three clients through a host lobby:
// the host's receive, the wire table, the lobby's OnPlayerMessage (the row
// and the player list kept) and its relay to every client, against the same
// receive and table with a listener that only relays the same bytes with
// SendReliable, in the same run (ratio "vs_relay_only", goal 2 or less).
// Rounds of the two alternate, so a busy machine slows both alike.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/support/rounds.h"
#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "engine/platform/window.h"
#include "framework/core/engine.h"
#include "frontend/select_menu.h"
#include "multiplayer/lobby/lobby_section.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "multiplayer/net/net_messages.h"
#include "render/video/d3d9_video.h"
#include "sys/net_fake_sockets.h"
#include "sys/video/recording_device.h"
#include "world/session/game_session.h"

namespace {

constexpr int kFrames = 10000;
constexpr int kClients = 3;

// Relays what it hears, as the lobby's relay does, and nothing else.
class Relay : public qzEntity {
  QZ_DECLARE_TYPE(Relay)

 public:
  bool CanHandle(int32_t) override { return true; }
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) override {
    if (id == qzPlayerMessageMessage.id && host) host->SendReliable(1, id, data, size, 0);
    (void)extra;
    return 1;
  }
  qzNetHost* host = nullptr;
};

// The engine, the session and the language the lobby's texts need, in a
// folder of their own.
struct Game {
  Game() {
    dir = std::filesystem::temp_directory_path() /
          ("corvantis_lobby_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir / "Misc");
    std::filesystem::copy_file(std::filesystem::path(CORVANTIS_GAME_DIR) / "Misc" / "English.QZL",
                               dir / "Misc" / "English.QZL");
    std::filesystem::current_path(dir);
    qzFileSystem::AddSource(new qzFolderSource);
    g_engine = &engine;
    engine.Setup(0);
    window = qzWindow::Create(u"lobby bench", qzIntRect{0, 0, 800, 600}, false);
    engine.SetWindow(window);
    script.countOnly = true;
    auto* video = new D3D9Video(std::make_unique<sysRecordingAdapter>(script));
    video->CreateOrReset(window, qzVideoSize{800, 600}, nullptr);
    engine.Init(video, nullptr, nullptr, u"English");
    engine.StartLoop();
    session = std::make_unique<qzGameSession>();
  }
  ~Game() {
    session.reset();
    engine.Shutdown();
    g_engine = nullptr;
    qzFileSystem::RemoveAllSources();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  sysRecordingScript script;
  qzEngine engine;
  qzWindow* window = nullptr;
  std::unique_ptr<qzGameSession> session;
};

// A started host on the scripted sockets with three clients accepted, and
// the frames each will send: its player record over and over.
struct Host {
  Host(sysFakeSockets& sockets, std::unique_ptr<qzNetHost> connection, qzNetHostNode* node)
      : fake(sockets), host(connection.get()), owned(std::move(connection)) {
    node->SetConnection(host);
    host->Start(u"", kSysGamePort, false);
  }
  void Accept() {
    for (int c = 0; c < kClients; ++c) {
      sockets.push_back(fake.QueueConnection(host->ListeningSocket(), 0x0100007Fu + (static_cast<uint32_t>(c) << 24)));
      host->Poll(0.0f);
    }
    for (int c = 0; c < kClients; ++c) {
      std::vector<uint8_t> stream;
      const auto record = EncodePlayerRecord(qzPlayerRecord{0, u"Player", 12345, 1, 0});
      for (int i = c; i < kFrames; i += kClients) {
        uint8_t header[12];
        WriteWireInt(header, 0);
        WriteWireInt(header + 4, qzPlayerMessageMessage.id);
        WriteWireInt(header + 8, 12 + kPlayerRecordSize);
        stream.insert(stream.end(), header, header + 12);
        stream.insert(stream.end(), record.begin(), record.end());
      }
      streams.push_back(std::move(stream));
    }
  }
  // One round: every client's frames received and handled, what went out
  // forgotten.
  void Round() {
    for (int c = 0; c < kClients; ++c) {
      sysFakeSockets::Socket& socket = fake.Get(sockets[static_cast<size_t>(c)]);
      const std::vector<uint8_t>& stream = streams[static_cast<size_t>(c)];
      for (size_t at = 0; at < stream.size(); at += kMaxFrameSize)
        socket.incoming.emplace_back(
            stream.begin() + static_cast<std::ptrdiff_t>(at),
            stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + kMaxFrameSize)));
    }
    for (bool pending = true; pending;) {
      host->Poll(0.0f);
      pending = false;
      for (int s : sockets) pending = pending || !fake.Get(s).incoming.empty();
    }
    sentBytes = 0;
    for (int s : sockets) {
      sentBytes += fake.Get(s).sent.size();
      fake.Get(s).sent.clear();
    }
  }
  size_t sentBytes = 0;
  sysFakeSockets& fake;
  qzNetHost* host;
  std::unique_ptr<qzNetHost> owned;  // none once the lobby holds it
  std::vector<int> sockets;
  std::vector<std::vector<uint8_t>> streams;
};

void PlayerRecordsThroughTheLobby(benchmark::State& state) {
  Game game;
  sysFakeSockets fake;
  sysSetNet(&fake);
  {
    // The scenes outlive the lobby that listens to one of them.
    qzNetHostNode lobbyScene;
    qzWidgetContext context;
    qzNewSelectMenu menu(&context, true);
    menu.SetSinglePlayer(false);
    menu.SetHost(true);
    menu.CreateCarSection();
    qzNewCarMPSection& lobby = *menu.Lobby();
    Host withLobby(fake, std::make_unique<qzNetHost>(), &lobbyScene);
    lobby.AttachHost(std::move(withLobby.owned), &lobbyScene);
    withLobby.Accept();
    Relay relay;
    qzNetHostNode plainScene;
    plainScene.SetDefaultListener(&relay);
    Host plain(fake, std::make_unique<qzNetHost>(), &plainScene);
    relay.host = plain.host;
    plain.Accept();
    if (lobby.players.size() != kClients) state.SkipWithError("the lobby did not accept three clients");

    for (auto _ : state) withLobby.Round();
    const double ratio = benchrounds::MedianRatio([&] { withLobby.Round(); }, [&] { plain.Round(); }, 15, 2);
    state.counters["vs_relay_only"] = ratio;
    state.counters["lobby_sent"] = static_cast<double>(withLobby.sentBytes);
    state.counters["relay_sent"] = static_cast<double>(plain.sentBytes);
    state.SetItemsProcessed(state.iterations() * kFrames);
    // The lobby's own work really happened: every row took the record.
    for (const qzLobbyPlayer& player : lobby.players)
      if (player.car != 12345 || player.name != u"Player") state.SkipWithError("a record was lost");
  }
  sysSetNet(nullptr);
}
BENCHMARK(PlayerRecordsThroughTheLobby)->Unit(benchmark::kMillisecond);

}  // namespace
