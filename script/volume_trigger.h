// Volumes: qzVolumeTrigger, which sets spheres (fixed, or carried by other
// entities) watching chosen entities; qzEntityDetector, the sphere itself,
// which tests its watched entities every update and reports each change to
// its volume; and the enter and leave events, which fire on those reports and
// then stand for the entity (or the carrier) that crossed the sphere.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/messages/entity_messages.h"
#include "engine/physics/physics_geom.h"
#include "script/messages/volume_messages.h"
#include "script/script_holds.h"
#include "script/trigger.h"
#include "world/session/frame_messages.h"

// An entity, not a node: it has no targets of its own and answers no enable,
// disable or enabled message.
class qzVolumeTrigger : public qzEntity {
  QZ_DECLARE_TYPE(qzVolumeTrigger)
  QZ_DECLARE_DISPATCH(qzVolumeTrigger, qzEntity)

 public:
  qzVolumeTrigger();
  virtual void Release(uint8_t* unused);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  virtual void OnTriggerOrientation(qzOrientation* out);
  virtual void OnTriggerRender(qzTriggerRender* render);
  virtual void OnVolumeEnter(qzVolumeEnter* report);
  virtual void OnVolumeLeave(qzVolumeLeave* report);
  virtual void Save(qzSerializeSave* writer);
  virtual void Load(qzSerializeLoad* reader);

  int32_t rect[4] = {0, 0, 0, 0};
  uint8_t enabled = 1;  // not saved, and nothing switches it
  std::vector<int32_t> detectors;
  int32_t volumeType = 0;  // the editor's; the game does not read it
  qzVector3 position;      // in the world when fixed, else in the carrier's frame
  float radius = 10.0f;
  uint8_t autoDestroy = 1;
  std::vector<int32_t> carriers;
  std::vector<int32_t> watchedSources;
  std::vector<int32_t> enterEvents;
  std::vector<int32_t> leaveEvents;

 private:
  void MakeDetector(int32_t carrier, const std::vector<int32_t>& watched);
  qzScriptHold hold_{*this, detectors, qzScriptMade::kVolumeDetectors};
  qzWideString file_;  // the mission it was read from
};

class qzEntityDetector : public qzEntity {
  QZ_DECLARE_TYPE(qzEntityDetector)
  QZ_DECLARE_DISPATCH(qzEntityDetector, qzEntity)

 public:
  // What a detector knows of one watched entity.
  enum State : int32_t { kUnknown = -1, kOutside = 0, kInside = 1 };
  struct Watched {
    int32_t id;
    int32_t state;
  };

  // A disabled sphere of the given radius at the local position, in the game
  // session's collision world, that no contact ever meets.
  qzEntityDetector(const qzVector3& localPosition, float radius);
  ~qzEntityDetector() override;

  virtual void Release(uint8_t* unused);
  virtual void OnOrientation(qzOrientation* out);
  virtual void OnTargetMessage(qzTargetMessage* out);
  virtual void OnGetGeometry(qzGetGeometry* out);
  virtual void OnUpdate(qzUpdate* step);

  qzPhysicsSphere geom;
  qzVector3 localPosition;
  int32_t carrier = 0;  // 0: fixed
  uint8_t autoDestroy = 1;
  std::vector<Watched> watched;
  int32_t owner = 0;  // the volume trigger told of every change
};

// Shared by the enter and the leave event: what they save and answer.
class qzVolumeEvent : public qzTrigger {
  QZ_DECLARE_DISPATCH(qzVolumeEvent, qzTrigger)

 public:
  qzVolumeEvent();
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  int32_t mode = 0;  // 0: stand for the entity that crossed; 1: for the carrier
  int32_t lastEntity = 0;

 protected:
  void Report(const qzVolumeEnter& report);
};

class qzEnterEvent : public qzVolumeEvent {
  QZ_DECLARE_TYPE(qzEnterEvent)
  QZ_DECLARE_DISPATCH(qzEnterEvent, qzVolumeEvent)

 public:
  qzEnterEvent();
  virtual void OnVolumeEnter(qzVolumeEnter* report);
};

class qzLeaveEvent : public qzVolumeEvent {
  QZ_DECLARE_TYPE(qzLeaveEvent)
  QZ_DECLARE_DISPATCH(qzLeaveEvent, qzVolumeEvent)

 public:
  qzLeaveEvent();
  virtual void OnVolumeLeave(qzVolumeLeave* report);
};
