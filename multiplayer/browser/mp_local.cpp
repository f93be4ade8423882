// qzMPScreen_Local: the beacons heard, the entries aged out, and joining and
// opening games with the discovery client.
#include "multiplayer/browser/mp_local.h"

#include "engine/log/log_hub.h"
#include "multiplayer/lobby/lobby_records.h"
#include "multiplayer/net/net_messages.h"
#include "sys/net_sockets.h"

namespace {

// Keeps a list of games from the server messages a discovery client hears, and gives that client
// away when a game is opened or joined. Bind ties client, node and receiver together; the receiver
// passes messages of the right size to OnServerMessage, which adds an entry or renews a known one.
// Update polls the client, then ages the entries. Entry i stands for row i of the owner's list, so
// an entry added or timed out changes both. A null client means a game has taken it.
constexpr float kEntryLife = 10.0f;

}  // namespace

bool qzMPScreen_Local::Receiver::CanHandle(int32_t id) { return id == qzServerMessageMessage.id; }

int32_t qzMPScreen_Local::Receiver::HandleMessage(int32_t id, void* data, int32_t size, int32_t) {
  // The size must match exactly, because the buffer is read in place as a qzServerMessage.
  if (id != qzServerMessageMessage.id || !data || size != static_cast<int32_t>(sizeof(qzServerMessage))) return 0;
  mode->OnServerMessage(*static_cast<const qzServerMessage*>(data));
  return 1;
}

qzMPScreen_Local::qzMPScreen_Local(qzMPScreen* screen) : qzMPBrowserMode(screen) {
  Bind();
  client->StartDiscovery(kSysGamePort);
}

qzMPScreen_Local::~qzMPScreen_Local() {
  if (client) client->Disconnect();
  // Members die in reverse order of declaration, so receiver would go before the node that was
  // given it as listener; resetting here ends the node first.
  client.reset();
  clientNode.reset();
}

void qzMPScreen_Local::Bind() {
  client = std::make_unique<qzNetClient>();
  clientNode = std::make_unique<qzNetClientNode>();
  clientNode->SetConnection(client.get());
  clientNode->SetDefaultListener(&receiver);
}

void qzMPScreen_Local::Update(float dt) {
  if (client) client->Poll(dt, true);
  for (size_t i = 0; i < entries.size();) {
    entries[i].timeLeft -= dt;
    // After an erase the next entry slides into slot i, so i advances only past an entry that
    // stays.
    if (entries[i].timeLeft >= 0.0f) {
      ++i;
      continue;
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    if (owner) owner->RemoveHostRow(static_cast<int32_t>(i));
  }
}

void qzMPScreen_Local::Refresh() {
  // The rows are left alone here; both callers clear the host list before they refresh.
  entries.clear();
  // A mode whose client went to a game listens with a new one.
  if (!client) Bind();
  client->Disconnect();
  client->StartDiscovery(kSysGamePort);
}

void qzMPScreen_Local::ConnectTo(const qzWideString& host, int32_t port) {
  if (!client) return;
  JoinGame(client, clientNode, host, port);
}

void qzMPScreen_Local::Join(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(entries.size())) return;
  const qzMPHostEntry entry = entries[static_cast<size_t>(index)];
  ConnectTo(entry.address, entry.port);
}

void qzMPScreen_Local::Create() {
  if (!client) return;
  OpenGame(client, clientNode, false);
}

void qzMPScreen_Local::OnServerMessage(const qzServerMessage& message) {
  if (message.gameId != kLobbyGameId) return;
  // A port the socket layer would cut to 16 bits names another game's.
  if (message.port < 1 || message.port > 65535) {
    LogVerbose(g_logHub, "qzMPScreen_Local: a beacon from %s names port %d; ignored", message.address, message.port);
    return;
  }
  qzMPHostEntry* entry = nullptr;
  // All four fields must match, so one address announcing two host IDs gets two entries.
  for (qzMPHostEntry& e : entries)
    if (e.gameId == message.gameId && e.hostId == message.hostId && e.address == message.address &&
        e.port == message.port)
      entry = &e;
  const bool added = entry == nullptr;
  if (added) {
    entries.emplace_back();
    entry = &entries.back();
  }
  entry->gameId = message.gameId;
  entry->hostId = message.hostId;
  entry->address = message.address;
  entry->port = message.port;
  entry->hostName = message.hostName;
  entry->description = message.block;
  entry->timeLeft = kEntryLife;
  if (!added) return;
  LogVerbose(g_logHub, "qzMPScreen_Local: listed %s at %s:%d", message.hostName, message.address, message.port);
  if (owner) owner->AddHostRow(static_cast<int32_t>(entries.size()) - 1);
}
