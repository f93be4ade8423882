// qzNewSelectMenu::StartMission: the choice written into the profile, the
// mission's script file, the four players' parameters and the loading screen.
#include <cstddef>

#include "engine/core/format.h"
#include "engine/maths/random.h"
#include "framework/core/engine.h"
#include "framework/gui/widget.h"
#include "frontend/car_section.h"
#include "frontend/load_screen.h"
#include "frontend/mission_select.h"
#include "frontend/select_menu.h"
#include "frontend/settings.h"
#include "script/rush_nodes.h"
#include "vehicles/car/car_catalogue.h"
#include "world/session/game_session.h"
#include "world/session/player_list.h"

namespace {

void AddEveryColour(std::vector<qzOpponentCar>& pool, qzCarType* type) {
  const int32_t colours = static_cast<int32_t>(type->skins.size());
  for (int32_t c = 0; c < colours; ++c) pool.push_back({type, c});
}

// Mode 0: the player's type in its other colours.
void OtherColours(std::vector<qzOpponentCar>& pool, qzCarType* player, int32_t playerColour) {
  if (!player || player->skins.size() <= 1) return;
  for (int32_t c = 0; c < static_cast<int32_t>(player->skins.size()); ++c)
    if (c != playerColour) pool.push_back({player, c});
}

// Mode 2 (same class, other types) or mode 3 (higher classes).
void ByClass(std::vector<qzOpponentCar>& pool, const qzCarType* player, bool higher) {
  if (!player) return;
  for (int32_t i = 0; i < CarTypeCount(); ++i) {
    qzCarType* type = GetCarType(i);
    if (!type->IsUsable() || type == player) continue;
    if (higher ? type->carClass > player->carClass : type->carClass == player->carClass) AddEveryColour(pool, type);
  }
}

// The script file run fewest times by the profile's results; ties drawn at random.
qzWideString ChooseScriptFile(const std::vector<qzWideString>& files) {
  std::vector<const qzWideString*> candidates;
  int32_t fewest = 100000;
  for (const qzWideString& file : files) {
    qzWideString upper = file;
    qzWideUpper(upper);
    int32_t count = 0;
    for (const qzRaceResult& result : g_settings.raceResults) {
      qzWideString name = result.name;
      qzWideUpper(name);
      count += name == upper;
    }
    if (count < fewest) {
      fewest = count;
      candidates.clear();
    }
    if (count == fewest) candidates.push_back(&file);
  }
  if (candidates.empty()) return qzWideString();
  return *candidates[static_cast<size_t>(RandomInt()) % candidates.size()];
}

qzRushCreatePlayerParameter* AddPlayer(int32_t number) {
  auto* parameter = new qzRushCreatePlayerParameter;
  qzFormat(parameter->name, "Player %d", number);
  if (g_gameSession) {
    qzScene* scene = g_gameSession->Scene();
    // The hub numbers from 3 again as it comes, but a game that handed over
    // to it from inside a step went on with that step and may hold the next
    // numbers: a setting given a number in use would be dropped, and the
    // mission would start without its player.
    while (scene->FindEntity(scene->NextId())) scene->SetNextId(scene->NextId() + 1);
    scene->AddEntity(parameter);
  }
  qzPlayerParameterIds.push_back(parameter->GetId());
  return parameter;
}

}  // namespace

std::vector<qzOpponentCar> BuildOpponentPool(int32_t mode, const qzCarType* player, int32_t playerColour) {
  std::vector<qzOpponentCar> pool;
  qzCarType* own = const_cast<qzCarType*>(player);
  if (mode == 1 && own) pool.push_back({own, playerColour});
  if (mode == 3) {
    ByClass(pool, player, true);
    if (pool.empty()) mode = 2;
  }
  if (mode == 2) {
    ByClass(pool, player, false);
    if (pool.empty()) mode = 0;
  }
  if (mode == 0) OtherColours(pool, own, playerColour);
  if (pool.empty())
    for (int32_t i = 0; i < CarTypeCount(); ++i)
      if (GetCarType(i)->IsUsable()) AddEveryColour(pool, GetCarType(i));
  return pool;
}

void qzNewSelectMenu::StartMission(bool silent) {
  qzMissionSelect& missions = *missionSelect;
  const qzMissionRecord* mission = missions.SelectedMission();
  qzWideString carName;
  int32_t colour = 0;
  // Without a listed car there is nothing to drive.
  const bool haveCar = carSection && carSection->GetCarName(carName, colour);
  if (!missions.IsPlayable() || !mission || !haveCar || mission->scriptFiles.empty()) {
    if (!silent) PlayMenuSound(u"false.wav");
    return;
  }
  if (!silent) PlayMenuSound(u"Click.wav");

  g_settings.playerName = carSection->playerName.GetText();
  g_settings.currentCar = carName;
  g_settings.carColour = colour;
  g_settings.lastContact = missions.currentContact;
  g_settings.lastMission = missions.SelectedRow();
  g_settings.carOption = carSection->carOption;

  const qzWideString script = ChooseScriptFile(mission->scriptFiles);

  if (g_gameSession)
    for (int32_t id : qzPlayerParameterIds) g_gameSession->Scene()->DeleteEntityById(id);
  qzPlayerParameterIds.clear();

  const int32_t playerIndex = FindCarType(g_settings.currentCar, false);
  std::vector<qzOpponentCar> pool = BuildOpponentPool(mission->opponentMode, GetCarType(playerIndex), colour);
  const std::vector<qzOpponentCar> full = pool;

  qzRushCreatePlayerParameter* player = AddPlayer(1);
  player->driverName = g_settings.playerName;
  player->carName = g_settings.currentCar;
  player->colour = g_settings.carColour;
  player->optionFlag = g_settings.carOption ? 1 : 0;
  player->ai = false;

  for (int32_t n = 1; n <= 3 && !pool.empty(); ++n) {
    const size_t pick = static_cast<size_t>(RandomInt()) % pool.size();
    qzRushCreatePlayerParameter* opponent = AddPlayer(n + 1);
    qzFormat(opponent->driverName, "AI %d", n);
    opponent->carName = pool[pick].type->name;
    opponent->colour = pool[pick].colour;
    opponent->ai = true;
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
    if (pool.empty()) pool = full;
  }

  auto* screen = new qzLoadScreen(0);
  screen->scriptPath = script;
  screen->worldPath = u"Maps\\World.QZW";
  if (g_engine) g_engine->PushMLP(screen, true);
}
