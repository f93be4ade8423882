// The nodes of network team missions: qzMPCreateCar makes a car, a player and
// a driver for every player of a team at the mission's start locations, keeps
// the team's score and puts wrecked cars back; qzMPAction changes scores or
// ends the game; qzMPScoreMenu shows the teams' scores while Tab is held and,
// at the end of the game, for ten seconds before the main menu returns.
// Every machine makes the same cars under the same IDs: the host from the
// team and its start locations, the clients from the host's
// qzMPCreateCarMessage.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/maths/vector3.h"
#include "script/messages/mp_messages.h"
#include "script/script_holds.h"
#include "script/trigger.h"

class qzCar;
class qzCarType;
class qzMPTeam;
struct qzMPTeamPlayer;
struct qzRender;

// The network player ID of this machine: the session client's own client ID;
// -1 (no record's) without a session client.
int32_t LocalNetworkPlayerId();

class qzMPCreateCar : public qzTrigger {
  QZ_DECLARE_TYPE(qzMPCreateCar)
  QZ_DECLARE_DISPATCH(qzMPCreateCar, qzTrigger)

 public:
  qzMPCreateCar();
  virtual void OnUpdate(float* stepTime);
  virtual void OnMPCreateCarMessage(const qzMPCreateCarData& data);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  virtual void OnMPActionMessage(const qzMPActionData& action);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // A wrecked car comes back after this many seconds.
  static constexpr float kRespawnDelay = 4.0f;

  qzVector3 velocity;  // in the car's own frame, in the editor's units
  float health = 1000.0f;
  float maxHealth = 1000.0f;
  uint8_t horn = 0;
  uint8_t lights = 0;
  qzWideString driverModel;  // empty: none
  float priority = 0.5f;
  uint8_t randomLocations = 0;
  std::vector<int32_t> locations;  // nodes or entities that answer qzOrientation

  // Run time: the cars made, oldest first, the team's name and its score.
  std::vector<int32_t> created;
  qzWideString teamName;
  int32_t score = 0;

 private:
  // The team that fired the node: the activator when it is a team, else the
  // game's own; null for none.
  qzMPTeam* TeamOf(int32_t activator) const;
  // A car of the player's type, not yet in any scene; null for none.
  qzCar* NewCar(const qzMPTeamPlayer& player) const;
  // Makes one player's car (the one given, else a new one) at the location
  // under carId (a new ID for 0), with its player and driver; the car, or
  // null when none could be made.
  qzCar* MakePlayer(const qzMPTeamPlayer& player, int32_t location, int32_t carId, qzCar* made = nullptr);

  qzScriptHold hold_;
  qzWideString file_;  // the mission it was read from
};

class qzMPAction : public qzTrigger {
  QZ_DECLARE_TYPE(qzMPAction)
  QZ_DECLARE_DISPATCH(qzMPAction, qzTrigger)

 public:
  qzMPAction();
  virtual void OnTriggerMessage(int32_t* activator);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  std::vector<int32_t> subjects;  // none: the activator
  int32_t entitySource = 0;       // its last entity goes with the action
  int32_t kind = kMPAddScore;
  int32_t value = 1;
};

class qzMPScoreMenu : public qzTrigger {
  QZ_DECLARE_TYPE(qzMPScoreMenu)
  QZ_DECLARE_DISPATCH(qzMPScoreMenu, qzTrigger)

 public:
  qzMPScoreMenu();
  virtual void OnMPActionMessage(const qzMPActionData& action);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnUpdate(float* stepTime);
  virtual void OnRender(qzRender* render);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // How long the scores show at the end of the game, in seconds.
  static constexpr float kEndShowTime = 10.0f;
  static constexpr int32_t kTabKey = 15;
  static constexpr int32_t kHudPass = 31;

  // What a render of the scores would draw now: each team's name and score
  // with where it goes; empty when the menu would draw nothing.
  struct Line {
    qzWideString text;
    float x = 0.0f, y = 0.0f;
  };
  std::vector<Line> ScoreLines(bool tabHeld) const;

  std::vector<int32_t> teams;  // qzMPCreateCar nodes
  uint8_t showing = 0;
  float timer = 0.0f;
  // The main menu was pushed at the end of the game: it goes up only once.
  bool leftForMenu = false;
};
