// The editor nodes of the HUD link, hurt entity, load sky, modify character,
// the near event and the player-car trigger.
#pragma once

#include <vector>

#include "editor/edit_dialog.h"
#include "editor/edit_node_class.h"
#include "script/character_actions.h"
#include "script/entity_actions.h"
#include "script/entity_events.h"
#include "script/message_nodes.h"
#include "script/sound_nodes.h"

// Declares no data of its own: imageName, colour, kind and textMode, which its methods use, are
// inherited through qzEditNodeOf. The class passes itself as the first template argument, so the
// base knows the concrete editor type.
class qzEditHUDLink : public qzEditNodeOf<qzEditHUDLink, qzHUDLink> {
  QZ_DECLARE_EDITOR_TYPE(qzEditHUDLink, qzHUDLink)

 public:
  // The classes that set this in the editor node headers also declare SetOrientation, even where,
  // as here, it does nothing.
  static constexpr bool kPlaceable = true;

  qzEditHUDLink();
  void UpdateLabel();
  // A HUD element has no place in the world: an orientation is taken and
  // dropped.
  void SetOrientation(qzTriggerSendOrientation*) {}
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditHurtEntity : public qzEditNodeOf<qzEditHurtEntity, qzHurtEntity> {
  QZ_DECLARE_EDITOR_TYPE(qzEditHurtEntity, qzHurtEntity)

 public:
  qzEditHurtEntity();
  void UpdateLabel();
  // Every kind passes; the alternate kind has nowhere to go.
  bool AcceptsLink(int32_t) override { return true; }
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditLoadSky : public qzEditNodeOf<qzEditLoadSky, qzLoadSky> {
  QZ_DECLARE_EDITOR_TYPE(qzEditLoadSky, qzLoadSky)

 public:
  qzEditLoadSky();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

// Has no setting to edit; its dialog only asks for OK or Cancel.
class qzEditModCharacter : public qzEditNodeOf<qzEditModCharacter, qzModifyCharacter> {
  QZ_DECLARE_EDITOR_TYPE(qzEditModCharacter, qzModifyCharacter)

 public:
  qzEditModCharacter();
  void UpdateLabel();
  bool EditSettings(qzEditUi& ui) override;
};

class qzEditNearEvent : public qzEditNodeOf<qzEditNearEvent, qzNearEvent> {
  QZ_DECLARE_EDITOR_TYPE(qzEditNearEvent, qzNearEvent)

 public:
  qzEditNearEvent();
  void UpdateLabel();
  bool AcceptsLinkFrom(qzEditNode* source, int32_t kind) override;
  bool EditSettings(qzEditUi& ui) override;
};

// Replaces the link methods because its normal links go to one of two lists, depending on the
// target.
class qzEditPlayerCarTrigger : public qzEditNodeOf<qzEditPlayerCarTrigger, qzPlayerCarTrigger> {
  QZ_DECLARE_EDITOR_TYPE(qzEditPlayerCarTrigger, qzPlayerCarTrigger)

 public:
  qzEditPlayerCarTrigger();
  void UpdateLabel();
  // These are the two kinds AddLink and RemoveLink have a list for; a kind added here needs a
  // branch in both.
  bool AcceptsLink(int32_t kind) override { return kind == kLinkNormal || kind == kLinkSubject; }
  void AddLink(qzEditNode* target, int32_t kind) override;
  void RemoveLink(qzEditNode* target, int32_t kind) override;
  bool CanLinkTo(qzEditNode* target, int32_t kind) override;
  bool EditSettings(qzEditUi& ui) override;
};

// Empty until a node that uses them is constructed: the HUD link fills the first two and the hurt
// entity the third.
extern std::vector<qzWideString> g_editorHudKinds;
extern std::vector<qzWideString> g_editorHudModes;
extern std::vector<qzWideString> g_editorDamageTypes;
