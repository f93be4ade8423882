// Byte-coded pedestrians on the projectile tests' ground with the sample
// figures: a pavement graph of the input's own (self-links, no links,
// duplicate links, one node), walkers, hookers and script pedestrians of the
// sample types, their scripts (modes -1 to 20, health that is not a number
// or endless, targets unknown, themselves or another, animations or none),
// damage of every kind with odd amounts, alert spheres, visibility tests and
// draws, and at most 300 fixed steps. Nothing may crash or abort the physics
// library, and a reset leaves only the hookers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <vector>

#include "characters/ambient_ped.h"
#include "characters/pedestrian_type.h"
#include "characters/script_ped.h"
#include "effects/fire/fire.h"
#include "effects/messages/entity_messages.h"
#include "engine/physics/physics_world.h"
#include "fuzz/fuzz_reader.h"
#include "render/models/camera.h"
#include "tests/support/game_world.h"
#include "tools/world/qzw_writer.h"
#include "tools/world/sample_worlds.h"
#include "world/city/path_graph.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

// Off the ground mesh's shared edges (see the projectiles' target).
const qzVector3 kOffEdge(0.37f, 0.11f, 0.53f);

// The reader built over this table draws its floats from it, so NaN and both infinities reach
// headings, health and damage amounts as readily as ordinary numbers.
const float kValues[] = {0.0f,
                         1.0f,
                         -1.0f,
                         9.72f,
                         50.0f,
                         300.0f,
                         -250.0f,
                         4100.0f,
                         1e7f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         1.0f / 75.0f,
                         5000.0f};

// The step budget for one whole input, shared by all its step operations. Once it is spent, a
// later one still consumes its count byte but steps nothing.
constexpr int kMostSteps = 300;
constexpr int kMostPedestrians = 40;

// One world serves every input of the run, so whatever an input leaves in the scene has to be
// removed by Clear before the next one starts.
struct World : GameWorld {
  qzCamera camera;

  // The order matters: the copies go to relative paths, so they come after Open and before the
  // last line restores the previous working folder, and the types are loaded once their files are
  // in place.
  World() {
    qzWorldFile file = GroundWorld(1000.0f);
    Open("corvantis_pedestrians_fuzz", file);
    namespace fs = std::filesystem;
    fs::copy(fs::path(CORVANTIS_GAME_DIR) / "Pedestrians", "Pedestrians",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directories("Models");
    fs::copy_file(fs::path(CORVANTIS_GAME_DIR) / "Models" / "PlayerFlame.QZM", "Models/PlayerFlame.QZM",
                  fs::copy_options::overwrite_existing);
    LoadPedestrianTypes();
    KeepProjectilePools();
    // The fire pool is a static that exit destroys: what it holds goes first.
    (void)qzFire::Pool();
    // Exit runs handlers and static destructors in reverse order of registration, so the pool has
    // to be touched before this line for the handler to run while the pool still exists.
    std::atexit([] { qzFire::ReleasePool(); });
    camera.SetViewport(0, 0, 64, 48);
    camera.SetFarClip(4000.0f);
    camera.Update();
    session->World().camera = &camera;
    std::filesystem::current_path(previousFolder);
  }

  // The result is a separate list of unowned pointers, so a caller may delete entities while
  // walking it. It goes stale once entities are deleted, which is why the main loop fetches it
  // again for each operation.
  std::vector<qzSmartPed*> Pedestrians() {
    std::vector<qzSmartPed*> found;
    for (const auto& e : session->Scene()->Entities())
      if (auto* p = dynamic_cast<qzSmartPed*>(e.second)) found.push_back(p);
    return found;
  }
  // Every pedestrian goes before the graph its walkers point into.
  void Clear() {
    for (qzSmartPed* p : Pedestrians()) session->Scene()->DeleteEntity(p);
    session->SendGameReset();
    session->Scene()->DeletePending();
  }
  // One fixed step of 1/75 s: collision, then physics, then the update message to the session's
  // group. Deletions wait until the message has gone round.
  void Step() {
    qzPhysicsWorld& physics = Physics();
    physics.Collide();
    physics.Step(1.0f / 75.0f);
    qzUpdate update{1.0f / 75.0f};
    session->UpdateGroup().Send(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
    session->Scene()->DeletePending();
  }
  // Wraps the byte onto the registry: with three types, byte 7 gives type 1. An empty registry
  // gives null, which also avoids a modulo by zero.
  const qzPedestrianType* Type(uint8_t b) {
    return qzPedestrianTypes.empty() ? nullptr : qzPedestrianTypes[b % qzPedestrianTypes.size()].get();
  }
};

// Links are raw pointers into the node vector, so it gets its full size before the first link is
// taken and must not grow afterwards. Call it only after Clear, as it drops the nodes older
// walkers may still point to.
void ReadGraph(FuzzReader& in) {
  g_pathGraph.nodes.clear();
  const int count = in.Byte() % 9;  // none to eight
  g_pathGraph.nodes.resize(static_cast<size_t>(count));
  for (qzPathNode& node : g_pathGraph.nodes) {
    node.position = in.Vector() + kOffEdge;
    const int links = in.Byte() % 4;
    for (int k = 0; k < links && count > 0; ++k)
      node.links.push_back(&g_pathGraph.nodes[static_cast<size_t>(in.Byte() % count)]);
  }
}

// Gives a borrowed clip that the type still owns, or null when the byte is a multiple of five.
// Byte 7, for example, gives pray.
qzAnimation* Clip(const qzPedestrianType& type, uint8_t b) {
  qzAnimation* clips[] = {nullptr, type.walk.get(), type.pray.get(), type.show1.get(), type.dieBack.get()};
  return clips[b % 5];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  static World* world = new World;
  World& w = *world;
  w.Clear();
  FuzzReader in(data, size, kValues);
  ReadGraph(in);
  int steps = 0;
  while (!in.Empty()) {
    const uint8_t op = in.Byte() % 9;
    std::vector<qzSmartPed*> peds = w.Pedestrians();
    // The picking byte is read only when somebody is there to pick, so the same bytes decode
    // differently in an empty scene.
    qzSmartPed* some = peds.empty() ? nullptr : peds[in.Byte() % peds.size()];
    const qzPedestrianType* type = w.Type(in.Byte());
    // A skipped creation has already consumed its operation and type bytes, so the loop still
    // moves towards the end of the input.
    if (op <= 2 && (!type || peds.size() >= kMostPedestrians)) continue;
    switch (op) {
      case 0: {
        // A byte with its low three bits clear, such as 16, means no node. With an empty graph
        // neither byte is read.
        qzPathNode* node = g_pathGraph.nodes.empty() || (in.Byte() & 7) == 0
                               ? nullptr
                               : &g_pathGraph.nodes[in.Byte() % g_pathGraph.nodes.size()];
        (new qzAmbientPed(type))->Spawn(node, in.Value());
        break;
      }
      case 1: {
        const qzVector3 a = in.Vector() + kOffEdge, b = in.Vector() + kOffEdge;
        (new qzHookerPed(type))->Spawn(a, b);
        break;
      }
      case 2: {
        auto* ped = new qzScriptPed(type);
        ped->Place(in.Vector() + kOffEdge, qzQuaternion::Identity);
        break;
      }
      case 3: {
        auto* ped = dynamic_cast<qzScriptPed*>(some);
        if (!ped) break;
        qzPedScript script;
        script.setMode = in.Byte() & 1;
        // Bytes 0 to 21 map to -1 to 20, and 22 starts again at -1.
        script.mode = static_cast<int32_t>(in.Byte() % 22) - 1;
        script.animationFlag = in.Byte() & 1;
        script.animation = Clip(*ped->type, in.Byte());
        script.healthFlag = in.Byte() & 1;
        script.health = in.Value();
        script.maxHealthFlag = in.Byte() & 1;
        script.maxHealth = in.Value();
        // The list cannot be empty here, since ped was picked from it. Its byte is consumed even
        // when another target is chosen.
        const int32_t targets[4] = {0, ped->GetId(), 0x7FFFFFF0, peds[in.Byte() % peds.size()]->GetId()};
        script.target = targets[in.Byte() % 4];
        ped->HandleMessage(qzPedScriptMessage.id, &script, sizeof script, 0);
        break;
      }
      case 4: {
        if (!some) break;
        qzExtDamageMessage hit;
        hit.damage.amount = in.Value();
        hit.damage.kind = static_cast<int32_t>(in.Byte() % 7) - 1;
        hit.impactPosition = in.Vector();
        hit.impactDirection = in.Vector();
        // An odd byte sends the whole message with position and direction, an even one just the
        // damage part under its own id and size.
        if (in.Byte() & 1) some->HandleMessage(qzExtDamageMessageMessage.id, &hit, sizeof hit, 0);
        else some->HandleMessage(qzDamageMessageMessage.id, &hit.damage, sizeof hit.damage, 0);
        break;
      }
      case 5: qzDetector::Create(in.Vector() + kOffEdge, 50.0f, 0x2010, 0x1000, in.Value()); break;
      case 6: {
        const int n = 1 + in.Byte() % 16;
        // The shared budget can cut a run short: with 295 steps used, a run of 16 stops after
        // five.
        for (int i = 0; i < n && steps < kMostSteps; ++i, ++steps) w.Step();
        break;
      }
      case 7: {
        w.session->SendGameReset();
        w.session->Scene()->DeletePending();
        // Fetched anew because the reset may have deleted pedestrians that peds still points to.
        for (qzSmartPed* p : w.Pedestrians())
          if (!dynamic_cast<qzHookerPed*>(p)) __builtin_trap();
        break;
      }
      default: {
        if (!some) break;
        qzVisTest test;
        test.camera = &w.camera;
        some->HandleMessage(qzVisTestMessage.id, &test, sizeof test, 0);
        for (int32_t pass = 1; pass <= 3; ++pass) {
          qzRender render(&w.camera, pass);
          some->HandleMessage(qzRenderMessage.id, &render, sizeof render, 0);
        }
        break;
      }
    }
  }
  return 0;
}
