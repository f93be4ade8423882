// The editor nodes of network team missions: the team's car creation with
// its start locations, the score list with its teams, and the score and
// end-game action. None is placed in the world.
#pragma once

#include <vector>

#include "editor/edit_dialog.h"
#include "editor/edit_node_class.h"
#include "script/mp_nodes.h"

// Its subject links are the start locations.
class qzEditMPCreateCar : public qzEditNodeOf<qzEditMPCreateCar, qzMPCreateCar> {
  QZ_DECLARE_EDITOR_TYPE(qzEditMPCreateCar, qzMPCreateCar)

 public:
  qzEditMPCreateCar();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

// Its subject links are the teams (create-car nodes). It has no dialog: a
// double-click says there are no settings.
class qzEditMPScoreMenu : public qzEditNodeOf<qzEditMPScoreMenu, qzMPScoreMenu> {
  QZ_DECLARE_EDITOR_TYPE(qzEditMPScoreMenu, qzMPScoreMenu)

 public:
  qzEditMPScoreMenu();
  void UpdateLabel();
};

// Subject links are the receivers; the one target link is the entity source.
class qzEditMPAction : public qzEditNodeOf<qzEditMPAction, qzMPAction> {
  QZ_DECLARE_EDITOR_TYPE(qzEditMPAction, qzMPAction)

 public:
  qzEditMPAction();
  void UpdateLabel();
  bool AcceptsLink(int32_t kind) override;
  bool EditSettings(qzEditUi& ui) override;
};

// The action names by action value, filled by the first action node.
extern std::vector<qzWideString> g_editorMPActions;
