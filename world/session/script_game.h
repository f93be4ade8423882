// qzScriptGame, the game object of every mission: it loads the mission's
// script graph into the session's scene, starts it by firing its roots, and
// carries the console commands that arm the local car, load another script
// and start a rush test with four test players.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/mlp.h"
#include "world/session/game.h"

class qzScriptGame : public qzGame {
  QZ_DECLARE_TYPE(qzScriptGame)

 public:
  explicit qzScriptGame(const qzWideString& scriptPath);
  ~qzScriptGame() override;

  // Loads the script (the car catalogue first, when it is not loaded).
  void PrepareMission() override { Reload(); }
  void StartMission() override;
  // Loads the path last given to LoadScript (at first the constructor's).
  void ReloadScript() override { LoadScript(lastPath_); }
  // Back on the road: at the node of road graph 1 that matches the one of
  // road graph 2 nearest to the car; a car without driver, or with no road
  // node to go to, stays where it is.
  void PlaceCarOnRoad(qzCar* car) override;

  // Resets the game in place and reads the graph, whose roots are appended
  // to the root list; a missing file loads nothing.
  void LoadScript(const qzWideString& path);
  // "PCPATH": four test players, then the script, then the rush nodes started.
  void StartRushTest(const qzWideString& scriptName);

  std::vector<int32_t> roots;

 private:
  void AddCommands();

  qzWideString lastPath_;
  std::vector<std::unique_ptr<qzConsoleCommand>> commands_;
};

// The text between the path's last '\' (or its start) and its last '.' after
// that (or its end).
qzWideString BareScriptName(const qzWideString& path);
