// The editor nodes that create and change pedestrians.
#pragma once

#include <vector>

#include "editor/edit_dialog.h"
#include "editor/edit_node_class.h"
#include "script/character_actions.h"

class qzEditCreatePed : public qzEditNodeOf<qzEditCreatePed, qzCreatePed> {
  QZ_DECLARE_EDITOR_TYPE(qzEditCreatePed, qzCreatePed)

 public:
  static constexpr bool kPlaceable = true;

  qzEditCreatePed();
  void UpdateLabel();
  void SetOrientation(qzTriggerSendOrientation* payload);
  // The target kind while its reference names no node; no subject or alternate.
  bool AcceptsLink(int32_t kind) override;
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditModifyPed : public qzEditNodeOf<qzEditModifyPed, qzModifyPed> {
  QZ_DECLARE_EDITOR_TYPE(qzEditModifyPed, qzModifyPed)

 public:
  qzEditModifyPed();
  void UpdateLabel();
  // Every kind passes; the alternate kind has nowhere to go.
  bool AcceptsLink(int32_t) override { return true; }
  bool EditSettings(qzEditUi& ui) override;
};

// The pedestrian modes by value, filled by the first pedestrian node.
extern std::vector<qzWideString> g_editorPedModes;
