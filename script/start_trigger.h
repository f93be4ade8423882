// qzStartTrigger, the root node of every mission: it fires the mission's
// first nodes, may hold the game on start screens until a key is pressed,
// and carries the mission header the career hub reads (with a header-only
// load, in which it leaves out its links).
#pragma once

#include <cstdint>
#include <vector>

#include "script/trigger.h"
#include "world/session/frame_messages.h"

// A multiplayer team the editor ticked.
struct qzStartTeam {
  int32_t index = 0;  // 0 red, 1 blue, 2 green, 3 gold
  int32_t name = 0;
  std::vector<qzWideString> names;
};

struct qzForcedCar {
  qzWideString name;
  int32_t colour = 0;  // 0-based
};

class qzStartTrigger : public qzTrigger {
  QZ_DECLARE_TYPE(qzStartTrigger)
  QZ_DECLARE_DISPATCH(qzStartTrigger, qzTrigger)

 public:
  qzStartTrigger();

  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnRender(qzRender* render);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  uint8_t pauseOnStart = 0;
  uint8_t allowStart = 0;
  int32_t missionName = 0;  // language keys
  int32_t missionDescription = 0;
  qzWideString internalName;
  qzWideString imageName;
  uint8_t multiplayer = 0;
  std::vector<qzStartTeam> teams;
  int32_t respect = 0;
  int32_t money = 0;
  int32_t contacts = 0;
  int32_t aiMode = 2;
  uint8_t playOnce = 1;
  qzForcedCar forcedCars[4];
};
