// qzMPScreen_Live: the lobby web server's replies turned into list rows, a
// hosted game and a joined one.
#include "multiplayer/browser/mp_live.h"

#include <climits>
#include <memory>

#include "engine/log/log_hub.h"
#include "multiplayer/lobby/lobby_records.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "sys/net_sockets.h"

namespace {

// A listed game: the decimal ID, one space, 64 bytes of name, 64 of block.
constexpr size_t kListedNameSize = 64;

// A client and its scene for one internet game, bound to each other.
void MakeClient(std::unique_ptr<qzNetClient>& client, std::unique_ptr<qzNetClientNode>& node) {
  client = std::make_unique<qzNetClient>();
  node = std::make_unique<qzNetClientNode>();
  node->SetConnection(client.get());
}

}  // namespace

qzMPScreen_Live::qzMPScreen_Live(qzMPScreen* screen) : qzMPBrowserMode(screen) {
  web.gameId = kLobbyGameId;
  web.UseLobbyServer();
}

void qzMPScreen_Live::Update(float) { web.Poll(); }

void qzMPScreen_Live::Refresh() {
  entries.clear();
  web.GetHosts();
}

void qzMPScreen_Live::ConnectTo(const qzWideString&, int32_t) {}

void qzMPScreen_Live::Join(int32_t index) {
  if (entered_ || index < 0 || index >= static_cast<int32_t>(entries.size())) return;
  web.ClientConnect(entries[static_cast<size_t>(index)].hostId);
}

void qzMPScreen_Live::Create() {
  if (!entered_) web.CreateHost();
}

void qzMPScreen_Live::OnReply(const qzWideString& word, const std::vector<uint8_t>& data) {
  if (word == u"GH_OK") {
    AddListed(data);
    return;
  }
  // One game at a time: a second answer (a server that answers twice, or a
  // game opened and another joined in one frame) would build a second lobby
  // whose scene replaces the first one's while the first still lives.
  if (entered_) return;
  std::unique_ptr<qzNetClient> client;
  std::unique_ptr<qzNetClientNode> node;
  // One game tried per request, whether it opens or not: the rest of the
  // answer is not read. A join that fails takes as long as a connect may
  // (seconds, to a host that takes no connection), and an answer naming
  // the game again and again held the frame that long for each.
  if (word == u"CH_OK") {
    web.EndAnsweredRequest();
    MakeClient(client, node);
    // On failure the new objects go with this scope.
    entered_ = OpenGame(client, node, true);
  } else if (word == u"CC_OK") {
    const std::string address(data.begin(), data.end());
    sysIPv4 parsed = 0;
    if (!sysParseIPv4(address, &parsed)) {
      LogVerbose(g_logHub, "qzMPScreen_Live: the server's address to join is not one: %s", address);
      return;
    }
    web.EndAnsweredRequest();
    MakeClient(client, node);
    entered_ = JoinGame(client, node, WideFromNarrow(address.c_str()), kSysGamePort);
  }
  // The browser is done: what else it asked the server is of no use.
  if (entered_) web.DropRequests();
}

void qzMPScreen_Live::AddListed(const std::vector<uint8_t>& data) {
  if (entries.size() >= kMaxInternetEntries) return;
  size_t space = 0;
  while (space < data.size() && data[space] != ' ') ++space;
  if (space == data.size() || data.size() - space - 1 < kListedNameSize + kGameBlockSize) {
    LogVerbose(g_logHub, "qzMPScreen_Live: a listed game of %d bytes is too short; ignored", data.size());
    return;
  }
  // The integer value of the text before the space, saturating.
  int64_t id = 0;
  bool negative = false;
  size_t i = 0;
  if (i < space && (data[i] == '-' || data[i] == '+')) negative = data[i++] == '-';
  for (; i < space && data[i] >= '0' && data[i] <= '9'; ++i)
    id = std::min<int64_t>(id * 10 + (data[i] - '0'), INT64_C(1) << 32);
  if (negative) id = -id;
  qzMPHostEntry entry;
  entry.hostId = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, id)));
  entry.gameId = kLobbyGameId;
  const uint8_t* name = data.data() + space + 1;
  size_t length = kListedNameSize;
  while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == 0)) --length;
  entry.hostName.assign(name, name + length);
  std::copy(name + kListedNameSize, name + kListedNameSize + kGameBlockSize, entry.description.begin());
  entries.push_back(entry);
  const qzGameBlock block = DecodeGameBlock(entry.description.data());
  LogVerbose(g_logHub, "qzMPScreen_Live: listed %s, %d (%d)", entry.hostName, block.players, block.maxPlayers);
  if (owner) owner->AddHostRow(static_cast<int32_t>(entries.size()) - 1);
}
