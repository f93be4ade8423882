// The front end built on the GUI test engine: the menus' sounds in the game
// folder, the settings reset, and the screens and the session deleted again
// before the engine goes.
#pragma once

#include <memory>

#include "frontend/credits_screen.h"
#include "frontend/front_end.h"
#include "frontend/front_end_menu.h"
#include "frontend/settings.h"
#include "render/video/d3d9_video.h"
#include "tests/engine/gui/gui_fixture.h"
#include "tests/frontend/settings_fixture.h"
#include "world/session/game_session.h"

// The scan codes of the keys the menu tests press, and the mouse's left button.
constexpr int32_t kEscape = 1, kReturn = 28, kSpace = 57, kUp = 200, kDown = 208, kLeft = 203, kRight = 205;
constexpr int32_t kPageUp = 201, kPageDown = 209, kLeftButton = 255;

// The recording video whose display modes and pixel-shader version a test sets.
class ScriptedVideo : public D3D9Video {
 public:
  using D3D9Video::D3D9Video;
  void SetModes(const std::vector<qzDisplayMode>& modes) { displayModes_ = modes; }
  void SetPixelShaderVersion(int32_t version) { pixelShaderVersion_ = version; }
};

class FrontEndTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    for (const char* name : {"MenuOver", "MenuBar"}) WriteSound(std::string("Audio/") + name + ".WAV");
    ResetSettings();
  }
  void TearDown() override {
    ReleaseFrontEnd();
    delete g_gameSession;
    ResetSettings();
    GuiTest::TearDown();
  }
  qzVideo* MakeVideo() override {
    auto adapter = std::make_unique<sysRecordingAdapter>(script_);
    adapter_ = adapter.get();
    scripted = new ScriptedVideo(std::move(adapter));
    return scripted;
  }
  // Builds the front end and makes the main menu current, entered.
  void ShowMainMenu() {
    BuildFrontEnd();
    engine.SetMLP(GetMainMenu(), true);
  }
  // One frame with the keys pressed in it.
  void Press(std::initializer_list<int32_t> codes) {
    input.Press(codes);
    Frame();
  }

  ScriptedVideo* scripted = nullptr;
};
