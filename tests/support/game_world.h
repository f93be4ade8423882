// A game world for fuzz runs and benchmarks, without the engine: a window,
// the recording video (counting calls only) that models draw with, and a
// session that has loaded the caller's world stage by stage, as the game
// loads one.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "effects/debris/rock_debris.h"
#include "effects/explosions/explosion.h"
#include "effects/projectiles/airstrike.h"
#include "effects/projectiles/bullet.h"
#include "effects/projectiles/grenade.h"
#include "effects/projectiles/missile.h"
#include "effects/projectiles/projectiles.h"
#include "engine/core/wide_string.h"
#include "engine/files/folder_source.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/window.h"
#include "render/models/mesh.h"
#include "render/video/d3d9_video.h"
#include "sys/video/recording_device.h"
#include "tools/models/byte_writer.h"
#include "tools/world/qzw_writer.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

struct GameWorld {
  qzWindow* window = nullptr;
  std::unique_ptr<D3D9Video> video;
  qzGameSession* session = nullptr;  // never ended: its entities stay reachable
  std::filesystem::path previousFolder;

  // Writes `file` as Maps\World.QZW into a folder `name` below the temporary
  // folder, with copies of the given model files in its Models, and loads it.
  // The current folder is left there, as the folder source reads below it;
  // previousFolder is where it was.
  void Open(const std::string& name, const qzWorldFile& file,
            std::initializer_list<std::filesystem::path> models = {}) {
    OpenBytes(name, WriteWorldFile(file), models);
  }
  // The same with the world file's bytes as they are.
  void OpenBytes(const std::string& name, const std::vector<uint8_t>& world,
                 std::initializer_list<std::filesystem::path> models = {}) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(dir / "Maps");
    if (models.size() != 0) std::filesystem::create_directories(dir / "Models");
    for (const std::filesystem::path& model : models)
      std::filesystem::copy_file(model, dir / "Models" / model.filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    SaveBytes((dir / "Maps" / "World.QZW").string(), world);
    previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    qzFileSystem::AddSource(new qzFolderSource);
    window = qzWindow::Create(qzWideFromUtf8(name), qzIntRect{0, 0, 64, 48}, false);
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
  }

  // The projectiles' and blasts' pools are statics that exit destroys, in the
  // reverse order of their making; a run that never ends its session makes
  // them now and frees what they hold before they go (handlers run in
  // reverse order too).
  static void KeepProjectilePools() {
    (void)qzBullet::Pool();
    (void)qzGrenade::PoolList();
    (void)qzMine::PoolList();
    (void)qzMissile::PoolList();
    (void)qzRocket::PoolList();
    // The homing classes keep their models apart from their pools.
    (void)qzMissile::SharedModel();
    (void)qzRocket::SharedModel();
    (void)qzAirstrike::Pool();
    (void)qzExplosion::Pool();
    qzRockDebris::ReleasePool();
    std::atexit([] {
      qzReleaseProjectiles();
      qzRockDebris::ReleasePool();
    });
  }

  qzPhysicsWorld& Physics() { return session->World().Physics(); }

  // One of the session's steps: collide, the physics step, the update, and
  // the entities that asked to go go.
  void Step(float dt) {
    Physics().Collide();
    Physics().Step(dt);
    qzUpdate update{dt};
    session->UpdateGroup().Send(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
    session->Scene()->DeletePending();
  }
};
