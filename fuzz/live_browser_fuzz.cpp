// Lobby web server replies into the internet browser: each input is a run of
// replies (a word byte, a length byte, the data) handed to the mode between
// its frames. The list shows one row per entry, never more than the mode
// keeps; only an answer that opens a game ("CH_OK") or names an address to
// join ("CC_OK") makes connections, and only the first such answer of an
// input: the browser opens or joins one game and drops the rest. The game's
// hub goes with the input, and a fresh browser takes the next.
#include "fuzz/fuzz_lobby.h"
#include "multiplayer/browser/mp_live.h"
#include "multiplayer/lobby/lobby_records.h"
#include "sys/http_fake.h"

namespace {

qzMPScreen* g_screen = nullptr;
const char16_t* const kWords[] = {u"GH_OK", u"CH_OK", u"CC_OK", u"CC_NOTOK", u"CH_NOTOK", u"UH_OK", u"VC_OK"};
constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
// A game opened makes the host's two sockets and its own client's.
constexpr int kHostSockets = 3;

sysFakeHttp& Http() {
  static sysFakeHttp http;
  return http;
}

// A browser laid out on sockets of its own and made current, without a mode.
void ShowBrowser() {
  sysFakeSockets layout;
  sysSetNet(&layout);
  g_screen = new qzMPScreen;
  g_lobbyFuzz->engine.SetMLP(g_screen, true);
  g_screen->mode.reset();
  sysSetNet(nullptr);
}

// The hub of a game the input opened goes, and with it the browser under it
// (an opaque frame lets the engine remove it, and it deletes itself).
void DropGame() {
  qzEngine& engine = g_lobbyFuzz->engine;
  MLP* hub = engine.CurrentMLP();
  engine.SetMLP(&g_lobbyFuzz->idle, false);
  delete hub;
  g_lobbyFuzz->Frame(1000);
  FuzzCheck(engine.MLPStack().empty());
  ShowBrowser();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartLobbyFuzz("corvantis_live_browser_fuzz");
  InFolder here(g_lobbyFuzz->folder);
  setenv("CORVANTIS_LOBBY_SERVER", "127.0.0.1", 1);
  sysSetHttp(&Http());
  ShowBrowser();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  InFolder here(g_lobbyFuzz->folder);
  qzEngine& engine = g_lobbyFuzz->engine;
  sysFakeSockets fake;
  sysSetNet(&fake);
  g_screen->hostList.Clear();
  g_screen->mode = std::make_unique<qzMPScreen_Live>(g_screen);
  auto* live = static_cast<qzMPScreen_Live*>(g_screen->mode.get());
  int games = 0;
  for (size_t at = 0; at + 2 <= size;) {
    const qzWideString word = kWords[data[at] % kWordCount];
    const size_t length = std::min<size_t>(size - at - 2, static_cast<size_t>(data[at + 1]) * 2);
    const std::vector<uint8_t> reply(data + at + 2, data + at + 2 + static_cast<std::ptrdiff_t>(length));
    at += 2 + length;
    const int sockets = fake.OpenCount();
    const MLP* before = engine.CurrentMLP();
    live->OnReply(word, reply);
    live->Update(0.05f);
    const bool opened = engine.CurrentMLP() != before;
    games += opened ? 1 : 0;
    FuzzCheck(games <= 1);
    sysIPv4 address = 0;
    const bool isAddress = sysParseIPv4(std::string(reply.begin(), reply.end()), &address);
    const bool opens = games == (opened ? 1 : 0) && (word == u"CH_OK" || (word == u"CC_OK" && isAddress));
    FuzzCheck(opened == opens);
    FuzzCheck(fake.OpenCount() == sockets + (!opened ? 0 : word == u"CH_OK" ? kHostSockets : 1));
    FuzzCheck(g_screen->hostList.rows.size() == live->entries.size());
    FuzzCheck(live->entries.size() <= kMaxInternetEntries);
  }
  if (games > 0) DropGame();
  else g_screen->mode.reset();
  sysSetNet(nullptr);
  return 0;
}
