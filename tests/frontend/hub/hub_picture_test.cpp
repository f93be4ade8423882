// The hub drawn on the OpenGL device over whatever the screen held before it:
// the engine does not clear the screen under the current state, so the hub's
// background must cover every pixel, or earlier frames show through it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "render/video/video.h"
#include "sys/video/gl_device.h"
#include "tests/frontend/hub/hub_fixture.h"

namespace {

class HubPicture : public HubTest {
 protected:
  qzVideo* MakeVideo() override {
    sysKeepGLDriverLoaded();
    int left = 0, top = 0;
    sysGetClientOrigin(window->NativeHandle(), left, top);
    window->clientRect = qzIntRect{left, top, left + Width(), top + Height()};
    return CreateVideo();
  }
  // One frame of the hub's drawing on a screen filled with the given colour.
  std::vector<uint32_t> DrawnOver(const qzColour& before) {
    video->BeginScene();
    video->Clear(qzClearTarget | qzClearDepth | qzClearStencil, before, 1.0f, 0);
    hub->Render();
    video->EndScene();
    video->Present();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(video->ReadFrontBuffer(pixels));
    return pixels;
  }
};

TEST_F(HubPicture, TheBackgroundCoversWhatTheScreenHeldBefore) {
  // The game's own hub: its pictures, texts, sample missions, and car in
  // its shaders under the hub's sky.
  const std::filesystem::path game(GameDir());
  for (const char* folder : {"Menu", "Scripts", "Vehicles", "Shaders", "Skies"})
    std::filesystem::copy(game / folder, Path(folder),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  Write("Textures/Mouse.QZT", ReadFile(game / "Textures" / "Mouse.QZT"));
  Write("Misc/English.QZL", ReadFile(game / "Misc" / "English.QZL"));
  static qzIdNameMap names;
  engine.Language() = qzLanguage::Load(u"Misc\\English.QZL", &names);
  g_settings.playerName = EngineLanguageText(50310);  // the default, in these texts
  OpenHub();
  // The panels slide in and the texts fade in over the first seconds: a few
  // long frames take them to rest.
  for (int i = 0; i < 6; ++i) Frame(1.0);

  const std::vector<uint32_t> overMagenta = DrawnOver(qzColour{1.0f, 0.0f, 1.0f, 1.0f});
  const std::vector<uint32_t> overGreen = DrawnOver(qzColour{0.0f, 1.0f, 0.0f, 1.0f});
  SavePicture("hub_over_magenta", overMagenta, 800, 600);
  ASSERT_EQ(overMagenta.size(), 800u * 600u);
  ASSERT_EQ(overGreen.size(), overMagenta.size());
  size_t differing = 0;
  for (size_t i = 0; i < overMagenta.size(); ++i) differing += (overMagenta[i] & 0xFFFFFF) != (overGreen[i] & 0xFFFFFF);
  EXPECT_EQ(differing, 0u) << "pixels that show the screen before the hub";

  // Below the car section and right of the contacts only the background is
  // drawn: its dark blue gradient, not a blend with the magenta under it.
  for (const qzIntPoint& at : {qzIntPoint{770, 580}, qzIntPoint{280, 300}}) {
    const uint32_t pixel = overMagenta[static_cast<size_t>(at.y * 800 + at.x)];
    EXPECT_LT(Channel(pixel, 16), 0x30) << std::hex << pixel << " at " << std::dec << at.x << "," << at.y;
    EXPECT_LE(Channel(pixel, 16), Channel(pixel, 0)) << std::hex << pixel << " bluer than red";
  }
}

}  // namespace
