// Lobby web server replies into the internet browser: each input is a run of
// replies (a word byte, a length byte, the data) handed to the mode between
// its frames, every connection refused. The list shows one row per entry,
// never more than the mode keeps; only an answer that is an address tries a
// connection, and a refused one leaves the player at the browser.
#include "fuzz/fuzz_lobby.h"
#include "multiplayer/browser/mp_live.h"
#include "multiplayer/lobby/lobby_records.h"
#include "sys/http_fake.h"

namespace {

qzMPScreen* g_screen = nullptr;
const char16_t* const kWords[] = {u"GH_OK", u"CC_OK", u"CC_NOTOK", u"CH_NOTOK", u"UH_OK", u"VC_OK"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartLobbyFuzz("corvantis_live_browser_fuzz");
  InFolder here(g_lobbyFuzz->folder);
  setenv("CORVANTIS_LOBBY_SERVER", "127.0.0.1", 1);
  static sysFakeSockets layout;
  static sysFakeHttp http;
  sysSetNet(&layout);
  sysSetHttp(&http);
  g_screen = new qzMPScreen;
  g_lobbyFuzz->engine.SetMLP(g_screen, true);
  g_screen->mode.reset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  InFolder here(g_lobbyFuzz->folder);
  sysFakeSockets fake;
  fake.refuseConnect = true;
  sysSetNet(&fake);
  g_screen->hostList.Clear();
  g_screen->mode = std::make_unique<qzMPScreen_Live>(g_screen);
  auto* live = static_cast<qzMPScreen_Live*>(g_screen->mode.get());
  for (size_t at = 0; at + 2 <= size;) {
    const qzWideString word = kWords[data[at] % 6];
    const size_t length = std::min<size_t>(size - at - 2, static_cast<size_t>(data[at + 1]) * 2);
    const std::vector<uint8_t> reply(data + at + 2, data + at + 2 + static_cast<std::ptrdiff_t>(length));
    at += 2 + length;
    const int sockets = fake.OpenCount();
    live->OnReply(word, reply);
    live->Update(0.05f);
    FuzzCheck(g_lobbyFuzz->engine.CurrentMLP() == g_screen);
    sysIPv4 address = 0;
    const bool isAddress = sysParseIPv4(std::string(reply.begin(), reply.end()), &address);
    FuzzCheck(fake.OpenCount() == sockets + (word == u"CC_OK" && isAddress ? 1 : 0));
    FuzzCheck(g_screen->hostList.rows.size() == live->entries.size());
    FuzzCheck(live->entries.size() <= kMaxInternetEntries);
  }
  g_screen->mode.reset();
  sysSetNet(nullptr);
  return 0;
}
