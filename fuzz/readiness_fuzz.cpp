// Readiness messages into a loading screen: the first byte picks the host's
// screen (its peer a client of the host, beside the host machine's own
// client) or a client's (its peer the host, which starts the game with the
// second byte as the seed); the third byte gives the frame time; the rest is
// the peer's stream, cut into recv chunks the input chooses, while the
// screen loads. Whatever arrives, the screen starts only a loaded mission,
// its peers stay those of the lobby, and its progress stays in [0, 1].
#include "fuzz/fuzz_lobby.h"
#include "multiplayer/lobby/lobby_records.h"
#include "multiplayer/net/net_messages.h"
#include "world/session/player_list.h"

namespace {

// The frame of the host's start record: to the client's listener.
std::vector<uint8_t> StartFrame(int32_t firstId, int32_t seed) {
  std::vector<uint8_t> frame(12 + kStartRecordSize);
  WriteWireInt(&frame[0], 1);
  WriteWireInt(&frame[4], qzStartLoadMessageMessage.id);
  WriteWireInt(&frame[8], static_cast<int32_t>(frame.size()));
  const auto record = EncodeStartRecord(qzStartRecord{firstId, seed});
  std::copy(record.begin(), record.end(), frame.begin() + 12);
  return frame;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartLobbyFuzz("corvantis_readiness_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 14)) return 0;
  InFolder here(g_lobbyFuzz->folder);
  sysFakeSockets fake;
  sysSetNet(&fake);
  {
    const bool host = (data[0] & 1) != 0;
    FuzzLobby hub(fake, host, true);
    qzEngine& engine = g_lobbyFuzz->engine;
    hub.Step(0.01f);
    // The start: a host alone starts at once; a client hears its host.
    if (host) {
      hub.Step(0.01f);
      hub.lobby->StartLoading();
    } else {
      fake.Feed(hub.peer, StartFrame(2000, static_cast<int32_t>(data[1]) * 7919));
    }
    for (int i = 0; i < 4 && !dynamic_cast<qzLoadScreen*>(engine.CurrentMLP()); ++i) hub.Step(0.01f);
    auto* loading = dynamic_cast<qzLoadScreen*>(engine.CurrentMLP());
    FuzzCheck(loading != nullptr);
    const size_t peers = loading ? loading->peers.size() : 0;
    const int64_t micros = 10000 + static_cast<int64_t>(data[2]) * 2000;
    uint32_t x = data[0];
    // Frames run while the bytes come and a few seconds after, as long as
    // the screen is there: the game session's push removes it.
    size_t at = 3;
    for (int frame = 0; frame < 400 && dynamic_cast<qzLoadScreen*>(engine.CurrentMLP()) == loading; ++frame) {
      if (at < size) {
        x = x * 1664525u + 1013904223u;
        const size_t n = std::min<size_t>(size - at, 1 + (x >> 16) % 64);
        fake.Feed(hub.peer, std::vector<uint8_t>(data + at, data + at + n));
        at += n;
      } else if (frame > 300) {
        break;
      }
      hub.Carry();
      g_lobbyFuzz->Frame(micros);
      hub.Carry();
      if (dynamic_cast<qzLoadScreen*>(engine.CurrentMLP()) != loading) break;
      FuzzCheck(loading->peers.size() == peers);
      FuzzCheck(!loading->start || loading->loaded);
      FuzzCheck(!loading->loaded || loading->StagesDone());
      FuzzCheck(loading->progress >= 0.0f && loading->progress <= 1.0f);
    }
    if (engine.CurrentMLP() == g_gameSession) engine.SetMLP(&g_lobbyFuzz->idle, false);
  }
  sysSetNet(nullptr);
  return 0;
}
