// The editor nodes of the script parameter and the entity cache.
#pragma once

#include "editor/edit_dialog.h"
#include "editor/edit_node_class.h"
#include "script/script_parameter.h"
#include "script/trigger_target.h"

// Canvas versions of the script parameter and the entity cache. Each class builds on the game node
// it names and adds a label, a settings dialog and the editor's type declaration, so both work on
// the node's own fields.
class qzEditScriptParameter : public qzEditNodeOf<qzEditScriptParameter, qzScriptParameter> {
  QZ_DECLARE_EDITOR_TYPE(qzEditScriptParameter, qzScriptParameter)

 public:
  qzEditScriptParameter();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditEntityCache : public qzEditNodeOf<qzEditEntityCache, qzEntityCache> {
  QZ_DECLARE_EDITOR_TYPE(qzEditEntityCache, qzEntityCache)

 public:
  qzEditEntityCache();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};
