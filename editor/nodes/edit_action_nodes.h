// The editor nodes of the boss spawner, the AI character, the text message,
// the cut-scene bars, the three destroyers and the end of the game.
#pragma once

#include "editor/edit_dialog.h"
#include "editor/edit_node_class.h"
#include "script/car_actions.h"
#include "script/character_actions.h"
#include "script/entity_actions.h"
#include "script/message_nodes.h"
#include "script/model_boss_nodes.h"
#include "script/sound_nodes.h"

// Links come in three forms: a list of normal targets, a single subject and a list of boss
// targets. The values that EditSettings and SetOrientation write are inherited, not declared here.
class qzEditSpawnBoss : public qzEditNodeOf<qzEditSpawnBoss, qzSpawnBoss> {
  QZ_DECLARE_EDITOR_TYPE(qzEditSpawnBoss, qzSpawnBoss)

 public:
  static constexpr bool kPlaceable = true;

  qzEditSpawnBoss();
  void UpdateLabel();
  // Copies position and rotation out of the payload, which must not be null.
  void SetOrientation(qzTriggerSendOrientation* payload);
  bool EditSettings(qzEditUi& ui) override;
};

// Its dialog offers just OK and Cancel, so confirming refreshes the label and alters no spawn
// value.
class qzEditCreateCharacterAI : public qzEditNodeOf<qzEditCreateCharacterAI, qzCreateCharacterAI> {
  QZ_DECLARE_EDITOR_TYPE(qzEditCreateCharacterAI, qzCreateCharacterAI)

 public:
  qzEditCreateCharacterAI();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

// Icon name, key and absolute flag each have their own label line.
class qzEditCreateTextMessage : public qzEditNodeOf<qzEditCreateTextMessage, qzCreateTextMessage> {
  QZ_DECLARE_EDITOR_TYPE(qzEditCreateTextMessage, qzCreateTextMessage)

 public:
  qzEditCreateTextMessage();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

// Has no settings of its own to edit, so EditSettings stays as the base class defines it.
class qzEditCutSceneBars : public qzEditNodeOf<qzEditCutSceneBars, qzCutSceneBars> {
  QZ_DECLARE_EDITOR_TYPE(qzEditCutSceneBars, qzCutSceneBars)

 public:
  qzEditCutSceneBars();
  void UpdateLabel();
};

class qzEditDestroyAIDriver : public qzEditNodeOf<qzEditDestroyAIDriver, qzDestroyAIDriver> {
  QZ_DECLARE_EDITOR_TYPE(qzEditDestroyAIDriver, qzDestroyAIDriver)

 public:
  qzEditDestroyAIDriver();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

// Works through its normal links alone and adds no dialog.
class qzEditDestroyEntity : public qzEditNodeOf<qzEditDestroyEntity, qzDestroyEntity> {
  QZ_DECLARE_EDITOR_TYPE(qzEditDestroyEntity, qzDestroyEntity)

 public:
  qzEditDestroyEntity();
  void UpdateLabel();
};

class qzEditDestroySound : public qzEditNodeOf<qzEditDestroySound, qzDestroySound> {
  QZ_DECLARE_EDITOR_TYPE(qzEditDestroySound, qzDestroySound)

 public:
  qzEditDestroySound();
  void UpdateLabel();
};

// Edits two flags, silent and success; a third would need a control, an exchange line and a label
// line.
class qzEditEndGame : public qzEditNodeOf<qzEditEndGame, qzEndGame> {
  QZ_DECLARE_EDITOR_TYPE(qzEditEndGame, qzEndGame)

 public:
  qzEditEndGame();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};
