// The bosses' network records as a client receives them: byte-coded records
// of the three kinds (any size, the floats drawn from values that matter:
// NaN, infinities, huge and tiny ones) handed to a client's helicopter and
// rock between ten fixed steps. Nothing may crash, and no body of the
// physics world nor the helicopter's box may hold a value that is not a
// number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "effects/debris/rock_debris.h"
#include "effects/explosions/explosion.h"
#include "effects/particles/particle_makers.h"
#include "effects/projectiles/missile.h"
#include "effects/projectiles/projectiles.h"
#include "engine/files/folder_source.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/window.h"
#include "fuzz/fuzz_reader.h"
#include "multiplayer/net/net_client_node.h"
#include "render/models/mesh.h"
#include "render/video/d3d9_video.h"
#include "sys/video/recording_device.h"
#include "tools/models/byte_writer.h"
#include "tools/world/qzw_writer.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/bosses/boss_records.h"
#include "vehicles/bosses/chopper_boss.h"
#include "vehicles/bosses/rock_boss.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

const float kValues[] = {0.0f,
                         1.0f,
                         -1.0f,
                         0.5f,
                         100.0f,
                         -250.0f,
                         1000.0f,
                         999999.0f,
                         1.0e6f,
                         1.0e7f,
                         3.0e38f,
                         -3.0e38f,
                         1.0e-38f,
                         std::numeric_limits<float>::denorm_min(),
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};

struct World {
  qzWindow* window = nullptr;
  std::unique_ptr<D3D9Video> video;
  qzGameSession* session = nullptr;
  qzNetClientNode clientNode;

  World() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "corvantis_boss_fuzz";
    std::filesystem::create_directories(dir / "Maps");
    std::filesystem::create_directories(dir / "Models");
    for (const char* model : {"Chopper.QZM", "Boulder.QZM"})
      std::filesystem::copy_file(std::filesystem::path(CORVANTIS_GAME_DIR) / "Models" / model, dir / "Models" / model,
                                 std::filesystem::copy_options::overwrite_existing);
    // The ground's face, diagonal and corners lie off every point the records
    // can name: ODE's sphere-mesh test turns a sphere centred exactly on the
    // mesh (its face or a shared edge) into a contact without a normal and a
    // rotation that is not a number, which ODE aborts on. That is the physics
    // layer's to guard, not the bosses'.
    qzWorldFile file = GroundWorld(1000.0f);
    for (qzVector3& v : file.vertices) v = qzVector3(v.x + 0.37f, v.y - 0.21f, v.z - 0.53f);
    const std::vector<uint8_t> bytes = WriteWorldFile(file);
    SaveBytes((dir / "Maps" / "World.QZW").string(), bytes);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    qzFileSystem::AddSource(new qzFolderSource);
    window = qzWindow::Create(u"boss fuzz", qzIntRect{0, 0, 64, 48}, false);
    sysRecordingScript script;
    script.countOnly = true;
    video = std::make_unique<D3D9Video>(std::make_unique<sysRecordingAdapter>(script));
    video->CreateOrReset(window, qzVideoSize{64, 48}, nullptr);
    qzSetModelVideo(video.get());
    session = new qzGameSession;
    for (auto stage : {qzWorldScene::LoadHeader, qzWorldScene::LoadCollision, qzWorldScene::LoadGraphs,
                       qzWorldScene::LoadRenderBuffers, qzWorldScene::LoadMaterials, qzWorldScene::LoadModels,
                       qzWorldScene::LoadWorldObjects, qzWorldScene::LoadDynamicObjects, qzWorldScene::LoadMarkers}) {
      int32_t step = 0;
      for (int call = 0; call < 100000 && stage(&session->World(), &step) != 1.0f; ++call) {
      }
    }
    session->clientScene = &clientNode;
    // The rockets' pool is a static that exit destroys; this run never ends
    // its session, so it makes the pool now and frees what it holds first.
    (void)qzRocket::PoolList();
    (void)qzExplosion::Pool();
    qzRockDebris::ReleasePool();
    std::atexit([] {
      qzReleaseProjectiles();
      qzRockDebris::ReleasePool();
    });
    std::filesystem::current_path(previous);
  }

  void Step() {
    qzPhysicsWorld& physics = session->World().Physics();
    physics.Collide();
    physics.Step(1.0f / 75.0f);
    qzUpdate update{1.0f / 75.0f};
    session->UpdateGroup().Send(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
    session->Scene()->DeletePending();
  }
  void Reset() {
    session->SendGameReset();
    session->Scene()->DeletePending();
    qzShared.smokeMaker->FreeAll();
  }
};

bool Finite(const qzVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A record of the kind's size, another size now and then, its floats from
// the table and the helicopter's target as read.
std::vector<uint8_t> Record(FuzzReader& in, int32_t size) {
  const uint8_t shape = in.Byte();
  if (shape % 8 == 0) size = in.Byte() % 48;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    const float f = in.Value();
    std::memcpy(&bytes[at], &f, 4);
  }
  if (size == kChopperDataSize) {
    const int32_t target = static_cast<int32_t>(in.Byte()) - 128;
    std::memcpy(&bytes[28], &target, 4);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static World* world = new World;
  World& w = *world;
  FuzzReader in(data, size, kValues);
  auto* chopper = new qzChopperBoss;
  chopper->Spawn(qzVector3(0, 300, 0), qzQuaternion(), {}, 40);
  auto* rock = new qzRockBoss;
  rock->Spawn(qzVector3(100, 60, 0), qzQuaternion(), 41);
  for (int step = 0; step < 10; ++step) {
    // Up to eight records before each step.
    const int records = in.Byte() % 9;
    for (int r = 0; r < records; ++r) {
      const uint8_t kind = in.Byte() % 3;
      if (kind == 0) {
        std::vector<uint8_t> bytes = Record(in, kChopperDataSize);
        chopper->HandleMessage(qzChopperDataMessage.id, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
      } else if (kind == 1) {
        std::vector<uint8_t> bytes = Record(in, kChopperRocketSize);
        chopper->HandleMessage(qzChopperRocketMessage.id, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
      } else {
        std::vector<uint8_t> bytes = Record(in, kRockDataSize);
        rock->HandleMessage(qzRockDataMessage.id, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
      }
    }
    w.Step();
    for (const qzBodyHistory& history : w.session->World().Physics().Bodies()) {
      if (!Finite(history.body->GetPosition()) || !Finite(history.body->GetLinearVel()) ||
          !Finite(history.body->GetAngularVel()))
        __builtin_trap();
    }
    const qzQuaternion q = chopper->box.GetQuaternion();
    if (!Finite(chopper->box.GetPosition()) || !std::isfinite(q.x + q.y + q.z + q.w)) __builtin_trap();
  }
  w.Reset();
  if (w.session->Scene()->FindEntity(40) || w.session->Scene()->FindEntity(41)) __builtin_trap();
  return 0;
}
