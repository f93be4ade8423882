// Shared by the character and pedestrian-type tests: the projectile tests'
// ground (ground at y = 0, a wall whose face is x = 300) with the built
// sample figures ("Player\Olvek", "Pedestrians\...") in the game folder, on
// the recording device or on OpenGL for pictures, and a character placed on
// the ground.
#pragma once

#include <filesystem>
#include <string>

#include "characters/character.h"
#include "characters/pedestrian_type.h"
#include "render/models/animation.h"
#include "render/models/skeleton.h"
#include "tests/effects/projectile_fixture.h"

inline void CopyFigures() {
  const char* game = std::getenv("CORVANTIS_GAME_DIR");
  ASSERT_NE(game, nullptr);
  for (const char* folder : {"Player", "Pedestrians"})
    std::filesystem::copy(std::filesystem::path(game) / folder, folder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

template <class Base>
class CharacterTestOn : public ProjectileTestOn<Base> {
 protected:
  void SetUp() override {
    ProjectileTestOn<Base>::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    CopyFigures();
  }

  // A character of the folder standing at the point (its soles there).
  qzCharacter* AddCharacter(const qzVector3& at = qzVector3(0.0f, 0.0f, 0.0f),
                            const qzQuaternion& turn = qzQuaternion::Identity,
                            const char16_t* folder = u"Player\\Olvek") {
    auto* character = new qzCharacter(folder);
    this->Scene().AddEntity(character);
    character->Place(at, turn, true);
    return character;
  }
  // Fixed steps of the session until the time has passed.
  void Run(float seconds) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += kStep) this->Step();
  }
  // The soles: the box's bottom.
  static float Bottom(qzCharacter& c) { return c.GetPosition().y - c.GetHalfExtents().y; }
};

using CharacterTest = CharacterTestOn<GuiTest>;
