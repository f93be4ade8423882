// The editor nodes of the screen image, the trigger target, script clean,
// the time scalar and the script link.
#pragma once

#include "editor/edit_dialog.h"
#include "editor/edit_node_class.h"
#include "script/flow_actions.h"
#include "script/message_nodes.h"
#include "script/trigger_target.h"

// Declares five canvas nodes, each built on the game node it names, so label, dialog and links
// work on the game's own fields. UpdateLabel is called by the constructors and again after an
// accepted dialog, which keeps the label in step with the fields. Just the trigger target is
// placed in the world, and it is the one without a settings dialog of its own.
class qzEditScreenImage : public qzEditNodeOf<qzEditScreenImage, qzScreenImage> {
  QZ_DECLARE_EDITOR_TYPE(qzEditScreenImage, qzScreenImage)

 public:
  qzEditScreenImage();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditTriggerTarget : public qzEditNodeOf<qzEditTriggerTarget, qzTriggerTarget> {
  QZ_DECLARE_EDITOR_TYPE(qzEditTriggerTarget, qzTriggerTarget)

 public:
  // Goes together with SetOrientation, which receives the position and rotation of the placement.
  static constexpr bool kPlaceable = true;

  qzEditTriggerTarget();
  void UpdateLabel();
  void SetOrientation(qzTriggerSendOrientation* payload);
  // One parent at a time.
  bool AcceptsLink(int32_t kind) override;
};

class qzEditScriptClean : public qzEditNodeOf<qzEditScriptClean, qzScriptClean> {
  QZ_DECLARE_EDITOR_TYPE(qzEditScriptClean, qzScriptClean)

 public:
  qzEditScriptClean();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditTimeScalar : public qzEditNodeOf<qzEditTimeScalar, qzTimeScalar> {
  QZ_DECLARE_EDITOR_TYPE(qzEditTimeScalar, qzTimeScalar)

 public:
  qzEditTimeScalar();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditScriptLink : public qzEditNodeOf<qzEditScriptLink, qzScriptLink> {
  QZ_DECLARE_EDITOR_TYPE(qzEditScriptLink, qzScriptLink)

 public:
  qzEditScriptLink();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};
