// Datagrams into the LAN browser: each input is a run of datagrams (a length
// byte, a sender byte, the bytes) that reach the discovery socket between
// frames of the browser mode, with frame times from the input. The list
// shows one row per entry, entries are this game's, and no host is listed
// twice.
#include "fuzz/fuzz_lobby.h"
#include "multiplayer/browser/mp_local.h"
#include "multiplayer/lobby/lobby_records.h"

namespace {

qzMPScreen* g_screen = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartLobbyFuzz("corvantis_lan_browser_fuzz");
  InFolder here(g_lobbyFuzz->folder);
  // The screen is laid out once; each input gets a fresh mode on sockets of its own.
  static sysFakeSockets layout;
  sysSetNet(&layout);
  g_screen = new qzMPScreen;
  g_lobbyFuzz->engine.SetMLP(g_screen, true);
  g_screen->mode.reset();
  sysSetNet(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  InFolder here(g_lobbyFuzz->folder);
  sysFakeSockets fake;
  sysSetNet(&fake);
  g_screen->hostList.Clear();
  g_screen->mode = std::make_unique<qzMPScreen_Local>(g_screen);
  auto* lan = static_cast<qzMPScreen_Local*>(g_screen->mode.get());
  for (size_t at = 0; at + 3 <= size;) {
    const size_t length = std::min<size_t>(size - at - 3, static_cast<size_t>(data[at]) * 2);
    const sysIPv4 from = 0x0001A8C0u | static_cast<sysIPv4>(data[at + 1] % 4) << 24;
    const float dt = static_cast<float>(data[at + 2]) * 0.05f;
    fake.FeedDatagram(lan->client->Socket(),
                      std::vector<uint8_t>(data + at + 3, data + at + 3 + static_cast<std::ptrdiff_t>(length)), from);
    at += 3 + length;
    lan->Update(dt);
    FuzzCheck(g_screen->hostList.rows.size() == lan->entries.size());
    for (size_t i = 0; i < lan->entries.size(); ++i) {
      FuzzCheck(lan->entries[i].gameId == kLobbyGameId);
      FuzzCheck(lan->entries[i].timeLeft >= 0.0f);
      for (size_t j = i + 1; j < lan->entries.size(); ++j)
        FuzzCheck(lan->entries[i].hostId != lan->entries[j].hostId ||
                  lan->entries[i].address != lan->entries[j].address || lan->entries[i].port != lan->entries[j].port);
    }
  }
  g_screen->mode.reset();
  sysSetNet(nullptr);
  return 0;
}
