// Nodes that put on-foot characters and pedestrians into a mission or
// change them: qzCreateCharacter makes a character from a player folder,
// qzCreatePed a script pedestrian on every machine, qzModifyPed commands
// pedestrians other nodes answer. qzModifyCharacter and the editor's
// qzCreateCharacterAI are placeholders that only carry the trigger part.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "script/messages/create_ped_message.h"
#include "script/script_holds.h"
#include "script/trigger.h"

class qzAnimation;
class qzPedestrianType;
class qzScriptPed;

class qzCreateCharacter : public qzTrigger {
  QZ_DECLARE_TYPE(qzCreateCharacter)
  QZ_DECLARE_DISPATCH(qzCreateCharacter, qzTrigger)

 public:
  qzCreateCharacter();
  void Release(uint8_t* unused) override;
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  virtual void OnTriggerRender(qzTriggerRender* render);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  qzWideString name;       // the folder is "Player\<name>"
  int32_t weaponType = 0;  // 0 none, 1 sniper rifle, 2 grenade rifle
  float health = 150.0f;
  float maxHealth = 150.0f;
  qzVector3 position;
  qzQuaternion rotation;
  uint8_t spawn = 0;  // place the character at the node's position
  std::vector<int32_t> created;

 private:
  qzScriptHold hold_{*this, created, qzScriptMade::kCharacters};
  qzWideString file_;  // the mission it was read from
};

// The editor's node; the game has no factory for it.
class qzCreateCharacterAI : public qzTrigger {
  QZ_DECLARE_TYPE(qzCreateCharacterAI)
  QZ_DECLARE_DISPATCH(qzCreateCharacterAI, qzTrigger)

 public:
  qzCreateCharacterAI();
  virtual void OnTriggerMessage(int32_t* activator);
};

class qzModifyCharacter : public qzTrigger {
  QZ_DECLARE_TYPE(qzModifyCharacter)
  QZ_DECLARE_DISPATCH(qzModifyCharacter, qzTrigger)

 public:
  qzModifyCharacter();
  virtual void OnTriggerMessage(int32_t* activator);
};

// Each machine makes its own pedestrian under its own ID: a host tells its
// clients with qzCreatePedMessage. The mode goes to the pedestrian as it is.
class qzCreatePed : public qzTrigger {
  QZ_DECLARE_TYPE(qzCreatePed)
  QZ_DECLARE_DISPATCH(qzCreatePed, qzTrigger)

 public:
  qzCreatePed();
  void Release(uint8_t* unused) override;
  virtual void OnCreatePedMessage(qzCreatePedMessage* message);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  virtual void OnTriggerOrientation(qzOrientation* out);
  virtual void OnTriggerRender(qzTriggerRender* render);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  qzWideString typeName;
  qzVector3 position;
  qzQuaternion rotation;
  int32_t mode = 0;
  qzWideString animationName;  // empty: none
  float health = 25.0f;
  float maxHealth = 25.0f;
  int32_t targetSource = 0;  // answers the pedestrian's target
  float priority = 0.35f;
  std::vector<int32_t> created;
  std::shared_ptr<qzAnimation> animation;  // loaded once, by the first type that needs it

 private:
  qzScriptHold hold_{*this, created, qzScriptMade::kPedestrians};
  qzWideString file_;  // the mission it was read from
};

class qzModifyPed : public qzTrigger {
  QZ_DECLARE_TYPE(qzModifyPed)
  QZ_DECLARE_DISPATCH(qzModifyPed, qzTrigger)

 public:
  qzModifyPed();
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  // Hit points, maximum hit points and priority are applied whatever their
  // check boxes say; the boxes are kept for the editor.
  uint8_t setMode = 0;
  int32_t mode = 0;
  uint8_t setAnimation = 0;
  qzWideString animationName;
  uint8_t setHealth = 0;
  float health = 25.0f;
  uint8_t setMaxHealth = 0;
  float maxHealth = 25.0f;
  int32_t targetSource = 0;
  std::vector<int32_t> subjects;  // answer the pedestrians to change
  uint8_t setPriority = 0;
  float priority = 0.35f;
  std::vector<int32_t> modified;
  std::shared_ptr<qzAnimation> animation;
};
