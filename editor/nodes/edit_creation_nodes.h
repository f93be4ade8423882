// The editor nodes that create cars, drivers and camera moves, and the
// random trigger's.
#pragma once

#include "editor/edit_dialog.h"
#include "editor/edit_node_class.h"
#include "script/camera_node.h"
#include "script/car_actions.h"
#include "script/logic_triggers.h"

class qzEditCreateCarTrigger : public qzEditNodeOf<qzEditCreateCarTrigger, qzCreateCar> {
  QZ_DECLARE_EDITOR_TYPE(qzEditCreateCarTrigger, qzCreateCar)

 public:
  static constexpr bool kPlaceable = true;

  qzEditCreateCarTrigger();
  void UpdateLabel();
  void SetOrientation(qzTriggerSendOrientation* payload);
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditCreateAIDriverTrigger : public qzEditNodeOf<qzEditCreateAIDriverTrigger, qzCreateAIDriver> {
  QZ_DECLARE_EDITOR_TYPE(qzEditCreateAIDriverTrigger, qzCreateAIDriver)

 public:
  qzEditCreateAIDriverTrigger();
  void UpdateLabel();
  // Every kind passes; the alternate kind has nowhere to go.
  bool AcceptsLink(int32_t) override { return true; }
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditCreateCameraTrigger : public qzEditNodeOf<qzEditCreateCameraTrigger, qzCreateCamera> {
  QZ_DECLARE_EDITOR_TYPE(qzEditCreateCameraTrigger, qzCreateCamera)

 public:
  static constexpr bool kPlaceable = true;

  qzEditCreateCameraTrigger();
  void UpdateLabel();
  void SetOrientation(qzTriggerSendOrientation* payload);
  // One path at a time: a subject link while one names a node is refused.
  bool AcceptsLink(int32_t kind) override;
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditRandomTrigger : public qzEditNodeOf<qzEditRandomTrigger, qzRandomTrigger> {
  QZ_DECLARE_EDITOR_TYPE(qzEditRandomTrigger, qzRandomTrigger)

 public:
  qzEditRandomTrigger();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditCreateDriverTrigger : public qzEditNodeOf<qzEditCreateDriverTrigger, qzCreateHumanDriver> {
  QZ_DECLARE_EDITOR_TYPE(qzEditCreateDriverTrigger, qzCreateHumanDriver)

 public:
  qzEditCreateDriverTrigger();
  void UpdateLabel();
  bool AcceptsLink(int32_t kind) override { return kind == kLinkNormal || kind == kLinkSubject; }
};

// Fields of view are kept in radians and shown in degrees.
float FovDegrees(float radians);
float FovRadians(float degrees);
