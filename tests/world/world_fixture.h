// Shared by the world tests: an engine on the recording device with a sound
// system that notes what it creates, the game session's scene, camera, decal
// renderer and effect groups, worlds written with the ".QZW" writer into the
// game folder, and the nine loading stages run as the session runs them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "characters/ambient_ped.h"
#include "characters/pedestrian_type.h"
#include "effects/decals/decal_renderer.h"
#include "effects/particles/particle_makers.h"
#include "frontend/game_sound_group.h"
#include "render/models/camera.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tools/models/mesh_builder.h"
#include "tools/world/qzw_writer.h"
#include "tools/world/sample_worlds.h"
#include "world/city/path_graph.h"
#include "world/city/world_contents.h"
#include "world/city/world_geometry.h"
#include "world/city/world_object.h"
#include "world/city/world_render.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

using qzWorldLoadStage = float (*)(qzWorldScene*, int32_t*);

inline const qzWorldLoadStage kWorldStages[9] = {
    qzWorldScene::LoadHeader,        qzWorldScene::LoadCollision,      qzWorldScene::LoadGraphs,
    qzWorldScene::LoadRenderBuffers, qzWorldScene::LoadMaterials,      qzWorldScene::LoadModels,
    qzWorldScene::LoadWorldObjects,  qzWorldScene::LoadDynamicObjects, qzWorldScene::LoadMarkers};

// The nine stages one after another, each called until it reports itself
// done (a bounded number of times: a stage that never ends leaves the world
// half loaded, and the test's checks then say what is missing).
inline void RunWorldStages(qzWorldScene& world) {
  for (qzWorldLoadStage stage : kWorldStages) {
    int32_t step = 0;
    for (int call = 0; call < 100000 && stage(&world, &step) != 1.0f; ++call) {
    }
  }
}

// The built game folder's folders of these names copied into the test's
// game folder (the sample city, car, models and shaders).
inline void CopyGameFolders(std::initializer_list<const char*> folders) {
  const char* game = std::getenv("CORVANTIS_GAME_DIR");
  ASSERT_NE(game, nullptr);
  namespace fs = std::filesystem;
  for (const char* folder : folders)
    fs::copy(fs::path(game) / folder, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

class WorldTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    session = std::make_unique<qzGameSession>();
    camera.SetViewport(0, 0, 800, 600);
    camera.SetFov(1.2f);
    camera.SetFarClip(4000.0f);
    camera.Update();
    World().camera = &camera;
    GameSoundGroup.SetVolume(1.0f);
  }
  void TearDown() override {
    for (qzEntity* entity : leftovers) delete entity;
    leftovers.clear();
    session.reset();
    qzVisibilityFileExists = -1;
    qzShowCollision = false;
    qzPedestrianTypes.clear();
    GuiTest::TearDown();
  }

  // Types of these names (their folders need not exist); the kinds come
  // from the names.
  static void UsePedestrianTypes(std::initializer_list<const char16_t*> names) {
    qzPedestrianTypes.clear();
    for (const char16_t* name : names) qzPedestrianTypes.push_back(std::make_unique<qzPedestrianType>(name));
  }

  qzWorldScene& World() { return session->World(); }
  // The session's game scene, where the load puts its entities.
  qzScene& Scene() { return *session->Scene(); }
  qzDecalRenderer* Decals() { return session->DecalRenderer(); }
  // The world released and its scene ready for the next load, as in a new run
  // (or, with sameRun, a second load in the same run). The session stays: one
  // per test (making one costs more than most loads).
  void NewWorld(bool sameRun = false) {
    for (qzEntity* entity : leftovers) delete entity;
    leftovers.clear();
    ReleaseWorld(World());
    if (!sameRun) qzVisibilityFileExists = -1;
  }

  void WriteWorld(const qzWorldFile& world, qzWorldFileLayout* layout = nullptr) {
    const std::vector<uint8_t> bytes = WriteWorldFile(world, layout);
    Write("Maps/World.QZW", std::string(bytes.begin(), bytes.end()));
  }
  void WriteWorldBytes(const std::vector<uint8_t>& bytes) { WriteBytesToGame("Maps/World.QZW", bytes); }
  void WriteBytesToGame(const std::string& path, const std::vector<uint8_t>& bytes) {
    Write(path, std::string(bytes.begin(), bytes.end()));
  }

  // The calls of one stage until it reports 1.0 (at most limit calls).
  std::vector<float> RunStage(int stage, int limit = 100000) {
    std::vector<float> progress;
    int32_t step = 0;
    while (static_cast<int>(progress.size()) < limit) {
      progress.push_back(kWorldStages[stage](&World(), &step));
      if (progress.back() == 1.0f) break;
    }
    return progress;
  }
  void LoadAll() {
    for (int stage = 0; stage < 9; ++stage) RunStage(stage);
  }

  qzWorldContents& Contents() { return World().contents; }
  qzWorldObject& Static(size_t i) { return *Contents().worldObjects.at(i); }
  qzDynamicObject& Dynamic(size_t i) { return *Contents().dynamicObjects.at(i); }

  std::unique_ptr<qzGameSession> session;
  qzCamera camera;
  std::vector<qzEntity*> leftovers;  // what the test made itself, deleted after the world
};

inline qzDynamicObjectRecord DynamicRecord(const qzWideString& name, const qzVector3& position, int32_t kind = 1,
                                           int32_t behaviour = 1, const qzWideString& tags = u"") {
  qzDynamicObjectRecord d;
  d.name = name;
  d.tags = tags;
  d.position = position;
  d.collisionKind = kind;
  d.collisionBox = {{0, 0, 0}, {5, 5, 5}};
  d.behaviour = behaviour;
  return d;
}

inline qzWorldObjectRecord StaticRecord(const qzWideString& name, const qzVector3& position, int32_t model = 0) {
  qzWorldObjectRecord o;
  o.name = name;
  o.position = position;
  o.model = model;
  return o;
}
