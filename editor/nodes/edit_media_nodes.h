// The editor nodes of play music, show model, the two spawners and the text
// note.
#pragma once

#include "editor/edit_dialog.h"
#include "editor/edit_node_class.h"
#include "script/flow_actions.h"
#include "script/model_boss_nodes.h"
#include "script/sound_nodes.h"
#include "script/spawner_nodes.h"

class qzEditPlayMusic : public qzEditNodeOf<qzEditPlayMusic, qzPlayMusic> {
  QZ_DECLARE_EDITOR_TYPE(qzEditPlayMusic, qzPlayMusic)

 public:
  qzEditPlayMusic();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditShowModel : public qzEditNodeOf<qzEditShowModel, qzShowModel> {
  QZ_DECLARE_EDITOR_TYPE(qzEditShowModel, qzShowModel)

 public:
  static constexpr bool kPlaceable = true;

  qzEditShowModel();
  void UpdateLabel();
  void SetOrientation(qzTriggerSendOrientation* payload);
  bool EditSettings(qzEditUi& ui) override;
};

// A spawner on the canvas reads its settings only: its pool would fill the
// running world with cars or walkers, and without a game there is none.
class qzEditSpawnPedestrians : public qzEditNodeOf<qzEditSpawnPedestrians, qzSpawnPedestrians> {
  QZ_DECLARE_EDITOR_TYPE(qzEditSpawnPedestrians, qzSpawnPedestrians)

 public:
  qzEditSpawnPedestrians();
  void UpdateLabel();
  void Load(qzSerializeLoad* reader) override;
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditSpawnTraffic : public qzEditNodeOf<qzEditSpawnTraffic, qzSpawnTraffic> {
  QZ_DECLARE_EDITOR_TYPE(qzEditSpawnTraffic, qzSpawnTraffic)

 public:
  qzEditSpawnTraffic();
  void UpdateLabel();
  void Load(qzSerializeLoad* reader) override;
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditTextNote : public qzEditNodeOf<qzEditTextNote, qzTextNote> {
  QZ_DECLARE_EDITOR_TYPE(qzEditTextNote, qzTextNote)

 public:
  qzEditTextNote();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

// The music volume slider's position for a volume, and back.
int32_t MusicSliderPosition(float volume);
float MusicSliderVolume(int32_t position);
