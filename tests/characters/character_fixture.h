// Shared by the character and pedestrian-type tests: the projectile tests'
// ground (ground at y = 0, a wall whose face is x = 300) with the built
// sample figures ("Player\Olvek", "Pedestrians\...") in the game folder, on
// the recording device or on OpenGL for pictures, and a character placed on
// the ground.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "characters/character.h"
#include "characters/pedestrian_type.h"
#include "render/models/animation.h"
#include "render/models/skeleton.h"
#include "render/video/video.h"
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

  // The entity alone over grey, drawn by every render pass from the fixture's
  // camera as it stands, read back from the front buffer (OpenGL fixtures).
  std::vector<uint32_t> DrawAloneOverGrey(qzEntity& entity) {
    qzWorldScene& world = this->session->World();
    this->camera.Update();
    this->video->BeginScene();
    this->video->SetViewport(&world, qzRect{0, 0, 800, 600}, 0.0f, 1.0f);
    this->video->Clear(qzClearTarget | qzClearDepth, qzColour{0.5f, 0.5f, 0.5f, 1.0f}, 1.0f, 0);
    world.SetViewAndProjection(this->camera.View(), this->camera.Projection());
    for (int32_t pass = 1; pass < 32; ++pass) {
      qzRender render(&this->camera, pass);
      entity.HandleMessage(qzRenderMessage.id, &render, static_cast<int32_t>(sizeof render), 0);
    }
    this->video->EndScene();
    this->video->Present();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(this->video->ReadFrontBuffer(pixels));
    return pixels;
  }
  // Pixels of the figures' blue (blue well above red and green).
  static int Blue(const std::vector<uint32_t>& pixels) {
    int n = 0;
    for (uint32_t p : pixels) {
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      n += b > 60 && b > 2 * r && b > g + 30;
    }
    return n;
  }
};

using CharacterTest = CharacterTestOn<GuiTest>;
