// The editor nodes of rush mode: which players take part and under which
// names, what the end of the game pays or takes, and the countdown start.
// None is placed in the world and none shows its values: their bodies stay
// empty.
#pragma once

#include "editor/edit_dialog.h"
#include "editor/edit_node_class.h"
#include "script/rush_nodes.h"

// A node on the canvas is no player of the game's: it leaves the game's list
// of rush players, which the test start fires.
class qzEditRushCreatePlayer : public qzEditNodeOf<qzEditRushCreatePlayer, qzRushCreatePlayer> {
  QZ_DECLARE_EDITOR_TYPE(qzEditRushCreatePlayer, qzRushCreatePlayer)

 public:
  qzEditRushCreatePlayer();
  void Load(qzSerializeLoad* reader) override;
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditRushEndGame : public qzEditNodeOf<qzEditRushEndGame, qzRushEndGame> {
  QZ_DECLARE_EDITOR_TYPE(qzEditRushEndGame, qzRushEndGame)

 public:
  qzEditRushEndGame();
  void Load(qzSerializeLoad* reader) override;
  bool EditSettings(qzEditUi& ui) override;
};

// Leaves the game's list of rush starts, as the player node leaves its own.
// It has no dialog: a double-click shows nothing.
class qzEditRushStart : public qzEditNodeOf<qzEditRushStart, qzRushStart> {
  QZ_DECLARE_EDITOR_TYPE(qzEditRushStart, qzRushStart)

 public:
  qzEditRushStart();
  void Load(qzSerializeLoad* reader) override;
  bool EditSettings(qzEditUi& ui) override;
};
