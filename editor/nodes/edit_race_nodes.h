// The editor nodes of a race: the checkpoint (a gate placed in the world)
// and the finish, the race controller.
#pragma once

#include "editor/edit_dialog.h"
#include "editor/edit_node_class.h"
#include "script/race_nodes.h"

class qzEditCheckpoint : public qzEditNodeOf<qzEditCheckpoint, qzCheckpoint> {
  QZ_DECLARE_EDITOR_TYPE(qzEditCheckpoint, qzCheckpoint)

 public:
  static constexpr bool kPlaceable = true;

  qzEditCheckpoint();
  void UpdateLabel();
  void SetOrientation(qzTriggerSendOrientation* payload);
  bool EditSettings(qzEditUi& ui) override;
};

// A finish on the canvas is no race of the game's: it leaves the game's list
// of race controllers (the test start would start a race on it), and its Load
// reads the fields only, without the bonus model the results screen shows.
class qzEditFinish : public qzEditNodeOf<qzEditFinish, qzFinish> {
  QZ_DECLARE_EDITOR_TYPE(qzEditFinish, qzFinish)

 public:
  qzEditFinish();
  void UpdateLabel();
  void Load(qzSerializeLoad* reader) override;
  bool EditSettings(qzEditUi& ui) override;
};
