// The script game's loading and starting of a mission graph, and putting a
// car back on the road.
#include "world/session/script_game.h"

#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "multiplayer/net/net_client_node.h"
#include "script/rush_nodes.h"
#include "script/script_loading.h"
#include "script/serialize.h"
#include "script/trigger_messages.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/driver.h"
#include "world/city/path_graph.h"
#include "world/city/world_geometry.h"
#include "world/city/world_render.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

qzWideString BareScriptName(const qzWideString& path) {
  const size_t slash = path.rfind(u'\\');
  const size_t start = slash == qzWideString::npos ? 0 : slash + 1;
  const size_t dot = path.rfind(u'.');
  const size_t end = dot == qzWideString::npos || dot < start ? path.size() : dot;
  return path.substr(start, end - start);
}

qzScriptGame::qzScriptGame(const qzWideString& scriptPath) : lastPath_(scriptPath) {
  scriptName = scriptPath;
  this->scriptPath = scriptPath;
  AddCommands();
}

qzScriptGame::~qzScriptGame() {
  if (g_gameSession)
    for (const auto& command : commands_) g_gameSession->RemoveCommand(command.get());
}

void qzScriptGame::LoadScript(const qzWideString& path) {
  // The path may be the name field this overwrites.
  const qzWideString file = path;
  lastPath_ = file;
  scriptName = BareScriptName(file);
  BuildScriptFactoryList();

  // Everything resets; this game survives with a new local player.
  qzGameReset reload{1};
  if (qzScene* own = GetScene()) own->Broadcast(qzGameResetMessage.id, &reload, static_cast<int32_t>(sizeof reload), 0);
  // The previous graph's nodes remove what they made.
  uint8_t destroy = 0;
  if (g_gameSession) g_gameSession->Scene()->Broadcast(qzTriggerDestroyMessage.id, &destroy, 1, 0);

  if (!qzFileSystem::Exists(file)) {
    LogWarning(g_logHub, "Cannot find script %s", file);
    return;
  }
  if (!g_gameSession) return;
  qzSerializeLoad reader;
  reader.scene = g_gameSession->Scene();
  RegisterScriptFactories(reader);
  reader.LoadFile(file, roots, true);
}

void qzScriptGame::StartMission() {
  qzGameSession* session = g_gameSession;
  if (!session) return;
  // On a network game the host fires the roots and relays them.
  if (session->host || !session->client) {
    qzScene* scene = session->Scene();
    const std::vector<int32_t> fired = roots;
    for (int32_t id : fired) {
      qzTriggerMessage trigger{0};
      if (qzEntity* root = scene->FindEntity(id))
        root->HandleMessage(qzTriggerMessageMessage.id, &trigger, static_cast<int32_t>(sizeof trigger), 0);
    }
    uint8_t preCache = 0;
    scene->Broadcast(qzTriggerPreCacheMessage.id, &preCache, 1, 0);
  }
  // A client's own entities are numbered apart from the host's.
  if (session->client && session->clientScene) session->clientScene->SetNextId(static_cast<int32_t>(0x80000000u));
}

void qzScriptGame::PlaceCarOnRoad(qzCar* car) {
  if (!car) return;
  qzVector3 position;
  car->GetPosition(position);
  const int32_t node = g_roadGraph2.FindNearestNode(position, false);
  if (node < 0 || static_cast<size_t>(node) >= g_roadGraph1.nodes.size()) return;
  if (qzDriver* driver = car->GetDriver())
    driver->Place(g_roadGraph1.nodes[static_cast<size_t>(node)].position, qzQuaternion::Identity);
}
