// Temporary stand-in for the mission scripts: the player parameters the test
// start creates, the node factories and the graph reader the script game
// loads missions with, the weapon items and the rush-mode node lists. They
// note what they are asked. The real script code replaces this file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene.h"

class qzCar;
class qzCarWeapon;
class qzCarRock;

// Tells a mission which players to create.
class qzRushCreatePlayerParameter : public qzEntity {
  QZ_DECLARE_TYPE(qzRushCreatePlayerParameter)

 public:
  qzRushCreatePlayerParameter() = default;

  qzWideString playerName;
  qzWideString driverName;
  qzWideString carName;  // a car definition name such as "Scooter1"
  bool local = true;     // driven on this machine
  bool ai = false;       // by an AI driver instead of the human one
};

// A script-node factory: its create function and its class ID.
struct qzScriptFactory {
  qzEntity* (*create)() = nullptr;
  int32_t classId = 0;
};

// Fills the process-wide factory list once; later calls do nothing.
void BuildScriptFactoryList();
const std::vector<qzScriptFactory>& ScriptFactoryList();
extern int32_t qzScriptFactoryListBuilds;  // calls that filled the list

// Reads ".qzScript" graphs. Here it reads nothing: it notes the path and
// hands back the roots a test gave (after running the test's load hook).
class qzSerializeLoad {
 public:
  // The first registration of a class ID wins.
  void RegisterFactory(int32_t classId, qzEntity* (*create)());
  bool LoadFile(const qzWideString& path, std::vector<int32_t>& roots, bool fullLoad);

  std::vector<qzScriptFactory> factories;

  // What tests hand every reader, and what the readers were asked.
  static inline std::vector<int32_t> testRoots;
  static inline std::function<void(const qzWideString&)> testLoadHook;
  static inline std::vector<qzWideString> loadedPaths;
  static inline size_t lastFactoryCount = 0;
};

// The weapon and special items: give the car that item, flag 1 from scripts
// and the console, with a new entity ID. Here each makes a plain item kept in
// a list until ReleaseScriptItems.
qzCarWeapon* CreateAirStrikeItem(qzCar* car, int32_t flag, int32_t entityId);
qzCarWeapon* CreateMissileItem(qzCar* car, int32_t flag, int32_t entityId);
qzCarWeapon* CreateRocketItem(qzCar* car, int32_t flag, int32_t entityId);
qzCarWeapon* CreateMineItem(qzCar* car, int32_t flag, int32_t entityId);
qzCarWeapon* CreateFlamerItem(qzCar* car, int32_t flag, int32_t entityId);
qzCarWeapon* CreateMiniGunItem(qzCar* car, int32_t flag, int32_t entityId);
qzCarRock* CreateRockItem(qzCar* car, int32_t flag, int32_t entityId);

struct qzScriptItemCall {
  const char* item;
  qzCar* car;
  int32_t flag;
  int32_t entityId;
  qzCarWeapon* made;  // null for the rock
  qzCarRock* rock;
};
extern std::vector<qzScriptItemCall> qzScriptItemCalls;
void ReleaseScriptItems();

// The rush-mode nodes the rush test drives; each notes its call in the log.
class qzFinish {
 public:
  void ResetRace();
};
class qzRushCreatePlayer {
 public:
  void TriggerSelf();
};
class qzRushStart {
 public:
  void StartNow();
};

extern std::vector<qzFinish*> qzFinishList;
extern std::vector<qzRushCreatePlayer*> qzRushCreatePlayerList;
extern std::vector<qzRushStart*> qzRushStartList;
extern std::vector<std::string> qzRushNodeLog;
