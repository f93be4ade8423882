// Nodes that act on what other nodes answer, or on the game as a whole:
// qzDestroyEntity destroys entities, qzHurtEntity damages them, qzGiveItem
// gives cars weapons, specials and boost or takes them away, qzResetTrigger
// sends nodes back to their start state, and qzEndGame ends the game under
// the credits.
#pragma once

#include <cstdint>
#include <vector>

#include "script/trigger.h"

class qzCar;

// Its targets are what it destroys: it never fires them.
class qzDestroyEntity : public qzTrigger {
  QZ_DECLARE_TYPE(qzDestroyEntity)
  QZ_DECLARE_DISPATCH(qzDestroyEntity, qzTrigger)

 public:
  qzDestroyEntity();
  virtual void OnTriggerMessage(int32_t* activator);
};

class qzHurtEntity : public qzTrigger {
  QZ_DECLARE_TYPE(qzHurtEntity)
  QZ_DECLARE_DISPATCH(qzHurtEntity, qzTrigger)

 public:
  qzHurtEntity();
  virtual void OnTriggerMessage(int32_t* activator);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  std::vector<int32_t> subjects;  // none: the activator is hurt
  int32_t damageSource = 0;       // answers the entity named as the source
  int32_t damageType = 3;         // 0 fire, 1 explosion, 2 bullet, 3 hit
  float damage = 0.0f;
};

class qzGiveItem : public qzTrigger {
  QZ_DECLARE_TYPE(qzGiveItem)
  QZ_DECLARE_DISPATCH(qzGiveItem, qzTrigger)

 public:
  enum Kind : int32_t {
    kNothing = 0,
    kNoSpecial = 1,
    kNoWeapon = 2,
    kBoost = 3,
    kRock = 4,
    kAirStrike = 5,
    kFlamer = 6,
    kMines = 7,
    kMiniGun = 8,
    kMissile = 9,
    kRocket = 10,
    kKindCount = 11,
  };

  qzGiveItem();
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // What a kind does to one car; an unknown kind does nothing.
  static void Apply(qzCar& car, int32_t kind);

  std::vector<int32_t> subjects;  // answer the cars; none: the activator does
  int32_t kind = kNothing;
  uint8_t lastOnly = 0;  // only the last car of each subject's answer
};

// Its targets are what it resets: it never fires them.
class qzResetTrigger : public qzTrigger {
  QZ_DECLARE_TYPE(qzResetTrigger)
  QZ_DECLARE_DISPATCH(qzResetTrigger, qzTrigger)

 public:
  qzResetTrigger();
  virtual void OnTriggerMessage(int32_t* activator);
};

// Ends the game on every trigger, enabled or not.
class qzEndGame : public qzTrigger {
  QZ_DECLARE_TYPE(qzEndGame)
  QZ_DECLARE_DISPATCH(qzEndGame, qzTrigger)

 public:
  qzEndGame();
  virtual void OnTriggerMessage(int32_t* activator);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // Kept for the editor; the game reads neither.
  uint8_t silent = 0;
  uint8_t success = 0;
};
