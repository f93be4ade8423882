// The world the mission fuzz targets stand on: a ground with the sample
// figures and the car catalogue in its game folder, so that script nodes make
// real characters, pedestrians and cars. A run works in the game folder (the
// nodes read figures while it lasts); the fuzzer's own paths are relative to
// where it started.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "characters/pedestrian_type.h"
#include "framework/core/engine.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/wire_table.h"
#include "render/models/camera.h"
#include "script/script_loading.h"
#include "script/trigger_messages.h"
#include "tests/support/game_world.h"
#include "tests/support/mission_bytes.h"
#include "tools/script/mission_writer.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "world/session/game_session.h"
#include "world/session/player_list.h"

struct ScriptFuzzWorld : GameWorld {
  explicit ScriptFuzzWorld(const char* name, const qzWorldFile& world = GroundWorld(1000.0f)) {
    Open(name, world);
    namespace fs = std::filesystem;
    for (const char* folder : {"Pedestrians", "Player", "Vehicles"})
      fs::copy(fs::path(CORVANTIS_GAME_DIR) / folder, folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directories("Models");
    fs::copy_file(fs::path(CORVANTIS_GAME_DIR) / "Models" / "PlayerFlame.QZM", "Models/PlayerFlame.QZM",
                  fs::copy_options::overwrite_existing);
    LoadPedestrianTypes();
    LoadCarCatalogue(false);
    KeepProjectilePools();
    folder = fs::current_path();
    fs::current_path(previousFolder);
  }

  // In the game folder, on an engine of its own, for as long as it lives.
  class Run {
   public:
    explicit Run(const ScriptFuzzWorld& world) : back_(world.previousFolder), engineBefore_(g_engine) {
      std::filesystem::current_path(world.folder);
      g_engine = &engine_;
    }
    ~Run() {
      CloseScreens();
      g_engine = engineBefore_;
      std::filesystem::current_path(back_);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

   private:
    // A mission that ends the game opens the next screen (the host browser,
    // the car select) on the engine, which no frame here ever removes: the
    // screens go with the run, as the game's frame removes covered ones, or
    // each run would leave them behind and the search would find them leaked.
    void CloseScreens() {
      std::vector<MLP*> screens = engine_.MLPStack();
      screens.push_back(engine_.CurrentMLP());
      engine_.SetMLP(nullptr, false);
      std::set<MLP*> closed;
      for (MLP* screen : screens)
        if (screen && closed.insert(screen).second) screen->Removed();
    }

    std::filesystem::path back_;
    qzEngine* engineBefore_;
    qzEngine engine_;
  };

  std::filesystem::path folder;
};

// The same world in a client's role: the session's scene is a client's
// network scene, a small camera looks on, and a mission written from its
// description loads numbered from the host's IDs.
struct ClientScriptFuzzWorld : ScriptFuzzWorld {
  qzCamera camera;
  qzNetClientNode* clientScene = nullptr;
  std::vector<uint8_t> mission;
  std::vector<int32_t> own;  // what the session made itself

  ClientScriptFuzzWorld(const char* name, const char* description, const qzWorldFile& world = GroundWorld(1000.0f))
      : ScriptFuzzWorld(name, world) {
    camera.SetViewport(0, 0, 64, 48);
    camera.SetFarClip(4000.0f);
    camera.Update();
    session->World().camera = &camera;
    // A client's network scene is its entity scene.
    auto scene = std::make_unique<qzNetClientNode>();
    clientScene = scene.get();
    session->ReplaceScene(std::move(scene));
    session->clientScene = clientScene;
    std::string error;
    if (!WriteMission(description, mission, error)) std::abort();
    BuildScriptFactoryList();
    for (const auto& entry : clientScene->Entities()) own.push_back(entry.first);
  }

  // Loads the mission with its nodes numbered from the host's ID, as a
  // client does, then numbers its own entities from the top bit.
  int32_t LoadMission() {
    constexpr int32_t kHostNext = 4000;
    clientScene->SetNextId(kHostNext);
    LoadMissionBytes(clientScene, u"Scripts\\Net.qzScript", mission.data(), mission.size());
    clientScene->SetNextId(static_cast<int32_t>(0x80000000u));
    return kHostNext;
  }

  // Deletes what the run made: drivers, players and cars first (each takes
  // what it owns with it), every one looked up again.
  void EndRun() {
    while (clientScene->BroadcastDepth() > 0) clientScene->LowerBroadcastDepth();
    clientScene->DeletePending();
    uint8_t unused = 0;
    clientScene->Broadcast(qzTriggerDestroyMessage.id, &unused, 1, 0);
    clientScene->DeletePending();
    std::vector<int32_t> made;
    for (const auto& entry : clientScene->Entities())
      if (std::find(own.begin(), own.end(), entry.first) == own.end()) made.push_back(entry.first);
    const auto deleteMade = [&](auto* kind) {
      for (int32_t id : made) {
        qzEntity* entity = clientScene->FindEntity(id);
        if (entity && (!kind || dynamic_cast<decltype(kind)>(entity))) clientScene->DeleteEntity(entity);
      }
    };
    deleteMade(static_cast<qzDriver*>(nullptr));
    deleteMade(static_cast<qzPlayer*>(nullptr));
    deleteMade(static_cast<qzCar*>(nullptr));
    deleteMade(static_cast<qzEntity*>(nullptr));
    session->SendGameReset();
    clientScene->DeletePending();
    qzScriptParameterList.clear();
  }

  // Hands the client's scene what a host sent, as a client's connection
  // admits it through the wire table. A record: the node (firstNode plus the
  // byte modulo nodeCount or, past 239, an ID the next four bytes give), the
  // message (a byte picking from messages), a size byte, then that many
  // payload bytes as they come.
  void FeedHostRecords(const uint8_t* data, size_t size, int32_t firstNode, int32_t nodeCount,
                       const std::vector<int32_t>& messages, int mostRecords) {
    size_t at = 0;
    auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    for (int record = 0; record < mostRecords && at < size; ++record) {
      const uint8_t t = byte();
      int32_t target = firstNode + t % nodeCount;
      if (t >= 240) {
        target = 0;
        for (int i = 0; i < 4; ++i) target |= static_cast<int32_t>(static_cast<uint32_t>(byte()) << (8 * i));
      }
      const int32_t message = messages[byte() % messages.size()];
      const size_t length = std::min<size_t>(byte(), size - at);
      std::vector<uint8_t> payload(data + at, data + at + length);
      at += length;
      const qzWireVerdict verdict = CheckWireFrame(qzNetDirection::ToClient, clientScene, target, message,
                                                   static_cast<int32_t>(payload.size()), 0);
      if (verdict.refusal == qzWireRefusal::None && verdict.receiver)
        verdict.receiver->HandleMessage(message, payload.data(), static_cast<int32_t>(payload.size()), 0);
    }
  }

  // Ten fixed steps of the session, as the game runs them.
  void TenSteps() {
    for (int step = 0; step < 10; ++step) {
      clientScene->DeletePending();
      session->HandleInput();
      if (!session->waitingForKey) session->World().FixedStep(nullptr, 1.0f / 75.0f);
    }
  }
};
