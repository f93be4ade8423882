// The session in test mode with a game, its camera and its local player in
// the scene, the developer switches back at their start values, console
// lines run as the console runs them, and the player put on foot or in our
// test car.
#pragma once

#include <memory>
#include <string>

#include "characters/character.h"
#include "tests/support/command_output.h"
#include "tests/support/log_capture.h"
#include "tests/vehicles/car/test_car.h"
#include "tests/world/session/session_fixture.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/player.h"
#include "world/city/world_render.h"
#include "world/environment/sky_set.h"
#include "world/session/developer_tools.h"
#include "world/session/game.h"

inline void ResetDeveloperSwitches() {
  qzCameraEdit = qzLightEdit = qzFlareEdit = false;
  qzSelectedLight = 0;
  qzShowVisibilityCells = false;
  ClearTextureSearchNames();
  ResetOverviewCamera();
}

template <class Base>
class DevToolsTestOn : public SessionTestOn<Base> {
 protected:
  DevToolsTestOn() { this->testMode = true; }
  void SetUp() override {
    SessionTestOn<Base>::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    ResetDeveloperSwitches();
    game = new qzGame;
    this->session->Scene()->AddEntity(game);
    this->session->currentGame = game;
    player = game->LocalPlayer();
    this->session->Scene()->AddEntity(player);
    camera = this->session->camera;
  }
  void TearDown() override {
    // The game owns its player.
    if (player && this->session && this->session->Scene()->FindEntity(player->GetId()) == player)
      this->session->Scene()->RemoveEntity(player);
    ResetDeveloperSwitches();
    qzSetSimulationRate(75.0f);
    SessionTestOn<Base>::TearDown();
  }

  // A console line: the name, then the argument text after the first blank.
  // False when the session has no such command.
  bool Run(const std::u16string& line) {
    const size_t blank = line.find(u' ');
    const std::u16string name = line.substr(0, blank);
    const std::u16string arguments = blank == std::u16string::npos ? u"" : line.substr(blank + 1);
    return this->session->TryCommand(name, arguments);
  }

  qzCharacter* OnFoot() {
    auto* character = this->Add(new qzCharacter(u"Player\\Nobody"));
    player->characterId = character->GetId();
    player->inCar = 0;
    return character;
  }
  qzCar* InCar() {
    if (!carType) carType = cartest::MakeTestCarType();
    qzCar* car = qzCar::Create(carType.get(), 0);
    EXPECT_NE(car, nullptr);
    this->session->Scene()->AddEntity(car);
    player->carId = car->GetId();
    player->inCar = 1;
    return car;
  }
  // A set of default lights and fog in the folder (none for the empty name).
  qzSkySet* Sky(const qzWideString& folder = u"Skies\\Test") {
    auto* sky = new qzSkySet;
    sky->folder = folder;
    this->session->World().SetSkySet(sky);
    return sky;
  }

  // The python description of a file format beside the tests.
  static std::string Describe(const std::string& script, const std::string& arguments) {
    const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
    return CommandOutput("/usr/bin/python3 '" + std::string(source ? source : ".") + "/" + script + "' " + arguments);
  }

  qzGame* game = nullptr;
  qzPlayer* player = nullptr;
  qzEntityCamera* camera = nullptr;
  std::unique_ptr<qzCarType> carType;
};

using DevToolsTest = DevToolsTestOn<GuiTest>;
using GLDevToolsTest = DevToolsTestOn<GLGuiTest>;
