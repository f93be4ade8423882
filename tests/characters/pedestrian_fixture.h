// Shared by the pedestrian tests: the built sample city as the session's
// world, with the sample figures in the game folder, so the city's two hooker
// markers stand their hookers up and the walkers walk its pavements.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "characters/ambient_ped.h"
#include "characters/detector.h"
#include "tests/characters/character_fixture.h"
#include "world/city/path_graph.h"

constexpr float kCityGroundY = -25.0f;
// The walk nodes and hooker markers lie at the figures' feet point.
constexpr float kFeetAboveGround = 9.0f * qzPedestrianScale;

template <class Base>
class PedestrianTestOn : public CharacterTestOn<Base> {
 protected:
  void SetUp() override {
    CharacterTestOn<Base>::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    walkerType = FindPedestrianType(u"BOB");
    ASSERT_NE(walkerType, nullptr);
    ASSERT_FALSE(g_pathGraph.nodes.empty());
  }
  void WriteTestWorld() override {
    const char* game = std::getenv("CORVANTIS_GAME_DIR");
    ASSERT_NE(game, nullptr);
    namespace fs = std::filesystem;
    fs::create_directories("Maps");
    fs::copy_file(fs::path(game) / "Maps" / "World.QZW", "Maps/World.QZW", fs::copy_options::overwrite_existing);
    this->World().worldFile = u"Maps\\World.QZW";
    // The marker stage stands the hookers up from the figures.
    CopyFigures();
  }

  // One game frame of one fixed step: what pedestrians do once a frame (the
  // shared scream cooldown) happens once a step.
  void Step(float dt = kStep) {
    this->Frame(dt);
    CharacterTestOn<Base>::Step(dt);
  }
  void Run(float seconds) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += kStep) Step();
  }

  qzAmbientPed* Walker(qzPathNode* node, float laneOffset = 7.5f) {
    auto* walker = new qzAmbientPed(walkerType);
    walker->Spawn(node, laneOffset);
    return walker;
  }
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> found;
    for (const auto& e : this->Scene().Entities())
      if (T* t = dynamic_cast<T*>(e.second)) found.push_back(t);
    return found;
  }
  // A free-standing alert sphere, as a pedestrian's death leaves.
  qzDetector* AlertAt(const qzVector3& at, float life = 10.0f) {
    return qzDetector::Create(at, 50.0f, 0x2010, 0x1000, life);
  }
  static float Horizontal(const qzVector3& a, const qzVector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
  }

  qzPedestrianType* walkerType = nullptr;
};

using PedestrianTest = PedestrianTestOn<GuiTest>;
