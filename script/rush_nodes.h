// Rush mode: how career and network missions start and end with real
// players. The front end, the test start and the script game leave one
// qzRushCreatePlayerParameter per player in the game scene; in the mission a
// qzRushCreatePlayer binds the parameters of its name to the create-car
// nodes that make that player's car, a qzRushStart gives every such car its
// driver (human, remote or race driver) and counts down three seconds, and a
// qzRushEndGame pays the mission's rewards into the profile, ends a bankrupt
// career with the game-over script and leaves for the career hub.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"
#include "script/messages/rush_messages.h"
#include "script/script_holds.h"
#include "script/script_parameter.h"
#include "script/trigger.h"

class qzTexture;
struct qzRender;

// One player of a rush mission, made by code and never saved.
class qzRushCreatePlayerParameter : public qzScriptParameterImplBase {
  QZ_DECLARE_TYPE(qzRushCreatePlayerParameter)

 public:
  qzRushCreatePlayerParameter() = default;
  // A script parameter node hands its list: applied with the car choice.
  void Apply(const std::vector<int32_t>& targets) override { ApplyTo(targets, true); }
  // Sets up every create-car node of the list for this player (with the
  // chosen car and colour when carChoice is set), then fires the whole list.
  void ApplyTo(const std::vector<int32_t>& targets, bool carChoice);

  // The base's name is the parameter's ("Player %d"); driverName is what the
  // player is called.
  qzWideString driverName;
  qzWideString carName;     // a car definition name such as "Scooter1"
  int32_t colour = 0;       // the car's colour index
  uint8_t optionFlag = 1;   // the create-car node's gearbox flag
  bool local = true;        // driven on this machine
  bool ai = false;          // by a race driver instead of a person
  int32_t ownerEntity = 0;  // the network client that plays it; 0 for none
};

class qzRushCreatePlayer : public qzTrigger {
  QZ_DECLARE_TYPE(qzRushCreatePlayer)
  QZ_DECLARE_DISPATCH(qzRushCreatePlayer, qzTrigger)

 public:
  qzRushCreatePlayer();
  ~qzRushCreatePlayer() override;
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  virtual void OnRender(qzRender* render);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // The test start: the node fires itself.
  void TriggerSelf();
  // The car made for this node's player while it is in the scene, else 0.
  int32_t Car() const;

  qzWideString name = u"Player 1";
  uint8_t allowAI = 1;
  uint8_t allowCarSelect = 1;
  int32_t aiNameKey = 0;

 private:
  // The parameters this node takes, in the order of the parameter list.
  std::vector<qzRushCreatePlayerParameter*> Matching() const;

  int32_t car_ = 0;
  qzTexture* marker_ = nullptr;
};

class qzRushStart : public qzTrigger {
  QZ_DECLARE_TYPE(qzRushStart)
  QZ_DECLARE_DISPATCH(qzRushStart, qzTrigger)

 public:
  qzRushStart();
  ~qzRushStart() override;
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnUpdate(float* stepTime);
  virtual void OnRender(qzRender* render);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // The test start: drivers made and driving at once, the targets fired,
  // without the countdown.
  void StartNow();
  // The drivers it made, by entity ID; those gone since are skipped when
  // their input is switched on.
  const std::vector<int32_t>& Drivers() const { return drivers_; }

  std::vector<int32_t> players;  // nodes whose trigger targets are the players' cars
  float countdown = -1.0f;       // seconds; -1 idle, 3 when fired

 private:
  void EnableDrivers();

  std::vector<int32_t> drivers_;
  qzScriptHold hold_{*this, drivers_, qzScriptMade::kDrivers};
  qzWideString file_;  // the mission it was read from
};

class qzRushEndGame : public qzTrigger {
  QZ_DECLARE_TYPE(qzRushEndGame)
  QZ_DECLARE_DISPATCH(qzRushEndGame, qzTrigger)

 public:
  qzRushEndGame();
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnDeadSequence(qzDeadSequence* data);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // Whether the node gives the player anything.
  bool PaysAnything() const;

  int32_t respect = 0;
  int32_t money = 0;
  int32_t contacts = 0;
  std::vector<qzWideString> earnCars;  // car type names
  std::vector<qzWideString> loseCars;

 private:
  void PayRewards();
  void ChangeCars();
  void GameOver();
  void Leave();
};

// Every rush-player and rush-start node there is, in construction order;
// a node leaves its list when it is deleted.
extern std::vector<qzRushCreatePlayer*> qzRushCreatePlayerList;
extern std::vector<qzRushStart*> qzRushStartList;
