// The script game's console commands: the weapons and the rock for the
// local car (every mode), and "LOADSCRIPT" and "PCPATH" (test mode), which
// act on the session's current game.
#include "engine/core/command_line.h"
#include "engine/core/format.h"
#include "engine/log/log_hub.h"
#include "script/item_creators.h"
#include "script/race_nodes.h"
#include "script/rush_nodes.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/drivers/player.h"
#include "vehicles/weapons/car_weapon.h"
#include "world/session/game_session.h"
#include "world/session/player_list.h"
#include "world/session/script_game.h"

namespace {

// The commands here keep no game or car between runs: the script commands fetch the game with this
// function, and the weapon commands fetch the car through LocalCar, so they follow whatever is
// current when they run. The cast gives null when the current game is of another kind, and the
// script commands then print a line and stop. AddCommands builds the command objects, which the
// game owns, and hands the session plain pointers to them. StartRushTest does the work of "PCPATH"
// in a fixed order: test players, empty node lists, script, then the nodes.
qzScriptGame* CurrentScriptGame() {
  return g_gameSession ? dynamic_cast<qzScriptGame*>(g_gameSession->currentGame) : nullptr;
}

// The car the local player drives, or null.
qzCar* LocalCar() {
  qzGame* game = g_gameSession ? g_gameSession->currentGame : nullptr;
  qzPlayer* player = game ? game->LocalPlayer() : nullptr;
  return player ? player->GetCar() : nullptr;
}

using ItemMaker = qzCarWeapon* (*)(qzCar*, int32_t, int32_t);

class WeaponCommand : public qzConsoleCommand {
 public:
  WeaponCommand(const char16_t* name, ItemMaker make) : qzConsoleCommand(name), make_(make) {}
  void Execute(const qzWideString&) override {
    qzCar* car = LocalCar();
    if (!car || !car->GetScene()) return;
    // The weapon's ID comes from the scene the car is in, hence the scene check before it. A
    // creator may return null, and then nothing is marked.
    if (qzCarWeapon* weapon = make_(car, 1, car->GetScene()->NewId())) weapon->scriptFlag = 1;
  }

 private:
  ItemMaker make_;
};

class RockCommand : public qzConsoleCommand {
 public:
  RockCommand() : qzConsoleCommand(u"ROCK") {}
  void Execute(const qzWideString&) override {
    qzCar* car = LocalCar();
    if (!car || !car->GetScene()) return;
    // The rock has a class of its own because it is used at once: its button is pressed as soon as
    // it is made, where the other weapons only get their scriptFlag set.
    if (qzCarRock* rock = CreateRockItem(car, 1, car->GetScene()->NewId())) rock->OnButtonDown();
  }
};

class LoadScriptCommand : public qzConsoleCommand {
 public:
  LoadScriptCommand() : qzConsoleCommand(u"LOADSCRIPT") {}
  void Execute(const qzWideString& arguments) override {
    qzScriptGame* game = CurrentScriptGame();
    if (!game) {
      ConsolePrintf(g_logHub, "LOADSCRIPT: no game is running");
      return;
    }
    qzWideString path;
    // The argument is a bare name: "Test" becomes "Scripts\Test.qzScript", so a typed folder or
    // extension would be doubled.
    qzFormat(path, "Scripts\\%s.qzScript", arguments);
    game->LoadScript(path);
    // Loading only fills the root list; starting the mission fires those roots, so it has to come
    // second.
    game->StartMission();
  }
};

class RushTestCommand : public qzConsoleCommand {
 public:
  RushTestCommand() : qzConsoleCommand(u"PCPATH") {}
  void Execute(const qzWideString& arguments) override {
    qzScriptGame* game = CurrentScriptGame();
    if (!game) {
      ConsolePrintf(g_logHub, "PCPATH: no game is running");
      return;
    }
    game->StartRushTest(arguments);
  }
};

}  // namespace

void qzScriptGame::AddCommands() {
  if (qzTestMode) {
    commands_.push_back(std::make_unique<LoadScriptCommand>());
    commands_.push_back(std::make_unique<RushTestCommand>());
  }
  commands_.push_back(std::make_unique<WeaponCommand>(u"AIRSTRIKE", &CreateAirStrikeItem));
  commands_.push_back(std::make_unique<WeaponCommand>(u"MISSILE", &CreateMissileItem));
  commands_.push_back(std::make_unique<WeaponCommand>(u"ROCKET", &CreateRocketItem));
  commands_.push_back(std::make_unique<WeaponCommand>(u"MINE", &CreateMineItem));
  commands_.push_back(std::make_unique<WeaponCommand>(u"FLAMER", &CreateFlamerItem));
  commands_.push_back(std::make_unique<WeaponCommand>(u"MINIGUN", &CreateMiniGunItem));
  commands_.push_back(std::make_unique<RockCommand>());
  // The session receives plain pointers while commands_ keeps ownership, so they are valid only as
  // long as this list holds the commands.
  if (g_gameSession)
    for (const auto& command : commands_) g_gameSession->AddCommand(command.get());
}

void qzScriptGame::StartRushTest(const qzWideString& name) {
  qzGameSession* session = g_gameSession;
  if (!session) return;
  qzPlayerParameterIds.clear();
  const qzCarType* current = CurrentCarType();
  for (int32_t i = 1; i <= 4; ++i) {
    auto* parameter = new qzRushCreatePlayerParameter;
    qzFormat(parameter->name, "Player %d", i);
    qzFormat(parameter->driverName, "AI %d", i);
    // Without a current car type the name stays empty.
    parameter->carName = current ? current->name : qzWideString();
    parameter->ai = true;
    session->Scene()->AddEntity(parameter);
    // The list stores entity IDs, not pointers; since it was emptied above, it holds exactly these
    // four, in order.
    qzPlayerParameterIds.push_back(parameter->GetId());
  }
  // Emptied before the load, because the script's nodes enter themselves while it runs; clearing
  // afterwards would lose them, and leftovers would be triggered along with the new ones.
  qzFinishList.clear();
  qzRushCreatePlayerList.clear();
  qzRushStartList.clear();

  qzWideString path;
  qzFormat(path, "Scripts\\%s.qzScript", name);
  LoadScript(path);

  // The nodes the script made put themselves on the lists.
  for (qzRushCreatePlayer* node : std::vector<qzRushCreatePlayer*>(qzRushCreatePlayerList)) node->TriggerSelf();
  // Each of the three loops walks a copy, so a node that changes its list during the call cannot
  // upset the iteration.
  for (qzRushStart* node : std::vector<qzRushStart*>(qzRushStartList)) node->StartNow();
  for (qzFinish* finish : std::vector<qzFinish*>(qzFinishList)) finish->ResetRace();
}
