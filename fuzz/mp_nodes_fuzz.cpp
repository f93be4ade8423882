// Network team missions on a client: a mission file from the input (the
// sample network mission's bytes in the seeds) loaded numbered as the host's
// nodes, a team of three players, one of them this machine's, then what a
// host may send the nodes (team car creations, score and end-game actions,
// relayed triggers) of any target, size and content, admitted by the wire
// table as a client's connection admits them; then ten fixed steps, whose
// updates put wrecked cars back and count the score menu down. Nothing may
// crash or abort the physics library; refusals are logged.
//
// Input: a 16-bit little-endian mission length, the mission's bytes, then
// records: a target byte (a node loaded, or past 239 an ID the next four
// bytes give), a message byte, a size byte (255, 254 and 253 stand for 260,
// 259 and 261, the team message's size and its neighbours) and that many
// payload bytes. An odd last byte wrecks every car before the steps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/fuzz_script_world.h"
#include "multiplayer/net/net_client.h"
#include "script/messages/mp_messages.h"
#include "script/mp_nodes.h"
#include "script/mp_team.h"
#include "script/script_nesting.h"

namespace {

// The world's own mission, never loaded: the input brings the mission.
const char* const kUnused = "roots d\nnode d qzDummyTrigger\n";
constexpr int32_t kHostNext = 4000;
constexpr int32_t kTeamId = 3000;
constexpr int32_t kLocalClient = 2;
constexpr int kMostRecords = 32;
constexpr int kMostMissionNodes = 64;

const int32_t kMessages[] = {qzMPCreateCarMessageMessage.id, qzMPActionMessageMessage.id, qzTriggerMessageMessage.id};

struct World : ClientScriptFuzzWorld {
  World() : ClientScriptFuzzWorld("corvantis_mp_nodes_fuzz", kUnused) {
    session->client = std::make_unique<qzNetClient>();
    session->client->ownClientId = kLocalClient;
  }

  // The input's mission, numbered from the host's next ID as a client loads
  // it; the IDs it took.
  std::vector<int32_t> LoadBytes(const uint8_t* data, size_t size) {
    clientScene->SetNextId(kHostNext);
    LoadMissionBytes(clientScene, u"Scripts\\MP\\Fuzz.qzScript", data, size);
    std::vector<int32_t> loaded;
    for (int32_t id = kHostNext; id < clientScene->NextId() && loaded.size() < kMostMissionNodes; ++id)
      if (clientScene->FindEntity(id)) loaded.push_back(id);
    clientScene->SetNextId(static_cast<int32_t>(0x80000000u));
    return loaded;
  }
};

std::vector<qzMPTeamPlayer> Players() {
  std::vector<qzMPTeamPlayer> players(3);
  const int32_t clients[3] = {1, kLocalClient, 3};
  const char16_t* cars[3] = {u"Scooter1", u"Scooter1", u"NoSuchCar"};
  for (size_t i = 0; i < players.size(); ++i) {
    players[i].clientId = clients[i];
    players[i].name = u"P";
    players[i].carName = cars[i];
  }
  return players;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192 || size < 2) return 0;
  static World* world = new World;
  World& w = *world;
  ScriptFuzzWorld::Run inFolder(w);
  qzSetScriptDeliveryBudget(20000);
  const size_t missionSize = std::min<size_t>(static_cast<size_t>(data[0] | data[1] << 8), size - 2);
  const std::vector<int32_t> nodes = w.LoadBytes(data + 2, missionSize);
  qzMPTeam::Create(*w.clientScene, kTeamId, u"Team", Players());
  size_t at = 2 + missionSize;
  auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  for (int record = 0; record < kMostRecords && at < size; ++record) {
    const uint8_t t = byte();
    int32_t target = nodes.empty() ? kTeamId : nodes[t % nodes.size()];
    if (t >= 240) {
      target = 0;
      for (int i = 0; i < 4; ++i) target |= static_cast<int32_t>(static_cast<uint32_t>(byte()) << (8 * i));
    }
    const int32_t message = kMessages[byte() % std::size(kMessages)];
    size_t length = byte();
    if (length >= 253) length = length == 255 ? 260 : length == 254 ? 259 : 261;
    length = std::min(length, size - at);
    std::vector<uint8_t> payload(data + at, data + at + length);
    at += length;
    const qzWireVerdict verdict =
        CheckWireFrame(qzNetDirection::ToClient, w.clientScene, target, message, static_cast<int32_t>(length), 0);
    if (verdict.refusal == qzWireRefusal::None && verdict.receiver)
      verdict.receiver->HandleMessage(message, payload.data(), static_cast<int32_t>(length), 0);
  }
  // An odd last byte wrecks every car made long enough ago to come back at
  // the next update.
  if (size > 2 + missionSize && data[size - 1] % 2 == 1)
    for (const auto& entry : w.clientScene->Entities())
      if (auto* car = dynamic_cast<qzCar*>(entry.second)) {
        car->health = 0.0f;
        car->wreckTime = 5.0f;
      }
  w.TenSteps();
  w.EndRun();
  qzSetScriptDeliveryBudget(-1);
  return 0;
}
