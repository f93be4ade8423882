// Shared by the world tests: an engine on the recording device with a sound
// system that notes what it creates, the game session's scene, camera, decal
// renderer and effect groups, worlds written with the ".QZW" writer into the
// game folder, and the nine loading stages run as the session runs them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "characters/characters_standin.h"
#include "effects/effects_standin.h"
#include "frontend/front_end_standin.h"
#include "render/models/camera.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tools/models/mesh_builder.h"
#include "tools/world/qzw_writer.h"
#include "world/city/path_graph.h"
#include "world/city/world_contents.h"
#include "world/city/world_geometry.h"
#include "world/city/world_object.h"
#include "world/city/world_render.h"
#include "world/environment/visibility.h"
#include "world/session/session_standin.h"

class WorldTestScene : public qzScene {
 public:
  WorldTestScene() { nextId_ = 1000; }
  int32_t NewId() override { return nextId_++; }
};

using qzWorldLoadStage = float (*)(qzWorldScene*, int32_t*);

inline const qzWorldLoadStage kWorldStages[9] = {
    qzWorldScene::LoadHeader,        qzWorldScene::LoadCollision,      qzWorldScene::LoadGraphs,
    qzWorldScene::LoadRenderBuffers, qzWorldScene::LoadMaterials,      qzWorldScene::LoadModels,
    qzWorldScene::LoadWorldObjects,  qzWorldScene::LoadDynamicObjects, qzWorldScene::LoadMarkers};

class WorldTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    g_gameSession->scene = &scene;
    scene.AddObserver(World().Visibility());
    g_gameSession->decalRenderer = &decals;
    g_gameSession->flareGroup = &flares;
    g_gameSession->haloGroup = &halos;
    g_gameSession->camera = &camera;
    camera.SetViewport(0, 0, 800, 600);
    camera.SetFov(1.2f);
    camera.SetFarClip(4000.0f);
    camera.Update();
    GameSoundGroup.SetVolume(1.0f);
  }
  void TearDown() override {
    for (qzEntity* entity : leftovers) delete entity;
    leftovers.clear();
    g_gameSession->ResetWorld();
    g_gameSession->scene = nullptr;
    g_gameSession->decalRenderer = nullptr;
    g_gameSession->flareGroup = nullptr;
    g_gameSession->haloGroup = nullptr;
    g_gameSession->camera = nullptr;
    g_gameSession->currentGame = nullptr;
    g_gameSession->unitBox = nullptr;
    qzVisibilityFileExists = -1;
    qzFire::created.clear();
    qzShowCollision = false;
    qzPedestrianTypes.clear();
    GuiTest::TearDown();
  }

  qzWorldScene& World() { return g_gameSession->World(); }
  // A fresh world scene over a fresh game scene, as in a new run.
  void NewWorld() {
    for (qzEntity* entity : leftovers) delete entity;
    leftovers.clear();
    g_gameSession->ResetWorld();
    scene.~WorldTestScene();
    new (&scene) WorldTestScene;
    scene.AddObserver(World().Visibility());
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

  WorldTestScene scene;
  qzDecalRenderer decals;
  qzParticleGroupImpl flares{nullptr, 1};
  qzParticleGroupImpl halos{nullptr, 1};
  qzCamera camera;
  std::vector<qzEntity*> leftovers;  // what the test made itself, deleted after the world
};

// A closed box of six quads around the origin, in a mesh of one material.
inline qzMeshFile BoxMesh(const qzVector3& h, const qzWideString& shader = u"Box.QZS") {
  qzMeshBuilder b(false);
  const int32_t m = b.AddMaterial(shader);
  const qzVector3 c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                          {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
  b.AddQuad(m, c[0], c[3], c[2], c[1]);
  b.AddQuad(m, c[4], c[5], c[6], c[7]);
  b.AddQuad(m, c[0], c[4], c[7], c[3]);
  b.AddQuad(m, c[1], c[2], c[6], c[5]);
  b.AddQuad(m, c[3], c[7], c[6], c[2]);
  b.AddQuad(m, c[0], c[1], c[5], c[4]);
  return b.Build(u"BOX");
}

// A world of flat ground (two triangles at y = 0 over +-size), a world box
// around it, and one box model of the given half extents.
inline qzWorldFile GroundWorld(float size = 2000.0f, const qzVector3& modelHalf = {5, 5, 5}) {
  qzWorldFile w;
  w.vertices = {{-size, 0, -size}, {-size, 0, size}, {size, 0, size}, {size, 0, -size}};
  w.triangles = {{0, 1, 2, -1}, {0, 2, 3, -1}};
  w.worldBox = {{0, 0, 0}, {size, 500, size}};
  AddMeshModel(w, BoxMesh(modelHalf));
  return w;
}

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
