// Two nodes that put things into the world when fired: qzShowModel shows a
// static model at its own place or in the frame of each of its subjects'
// entities (the default marks a target with an arrow), and qzSpawnBoss makes
// one of the bosses, on a network game on the host, which tells its clients
// the ID so they make the same boss.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "script/messages/spawner_messages.h"
#include "script/script_holds.h"
#include "script/trigger.h"

class qzMesh;
struct qzOrientation;
struct qzRender;

class qzShowModel : public qzTrigger {
  QZ_DECLARE_TYPE(qzShowModel)
  QZ_DECLARE_DISPATCH(qzShowModel, qzTrigger)

 public:
  qzShowModel();
  ~qzShowModel() override;
  void Release(uint8_t* unused) override;
  // Nothing is drawn until the node fires again.
  virtual void Hide(uint8_t* unused);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnTriggerRender(qzTriggerRender* render);
  virtual void OnRender(qzRender* render);
  virtual void OnTriggerOrientation(qzOrientation* out);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  const qzMesh* Model() const { return model_.get(); }
  // The world matrices a pass draws the model with: its own placement, or
  // that placement in the frame of each subject's last entity.
  std::vector<qzMatrix> Placements();

  qzWideString modelName = u"Models\\Arrow.QZM";
  uint8_t collision = 0;  // kept for the editor
  std::vector<int32_t> subjects;
  qzVector3 position;
  qzQuaternion rotation;

 private:
  void MakeModel();
  std::unique_ptr<qzMesh> model_;
};

class qzSpawnBoss : public qzTrigger {
  QZ_DECLARE_TYPE(qzSpawnBoss)
  QZ_DECLARE_DISPATCH(qzSpawnBoss, qzTrigger)

 public:
  qzSpawnBoss();
  // A client makes the host's boss under its ID; it fires nothing.
  virtual void OnSpawnBossMessage(qzSpawnBossMessage* record);
  virtual void OnTriggerMessage(int32_t* activator);
  virtual void OnGetTriggerTarget(std::vector<int32_t>* out);
  virtual void OnTriggerRender(qzTriggerRender* render);
  void Save(qzSerializeSave* writer) override;
  void Load(qzSerializeLoad* reader) override;

  int32_t LastBoss() const { return lastBoss_; }
  // The bosses it made that are still in its scene.
  const std::vector<int32_t>& Made() const { return made_; }

  qzWideString kind = u"Chopper";  // "Tank", "Chopper" or "Rock", exactly
  qzVector3 position;
  qzQuaternion rotation;
  int32_t subject = 0;  // kept for the editor
  std::vector<int32_t> bossTargets;

 private:
  // The boss of the node's kind under the ID; any other kind makes nothing.
  void Make(int32_t id);
  bool MakesABoss() const;
  int32_t lastBoss_ = 0;
  std::vector<int32_t> made_;
  qzScriptHold hold_;
  qzWideString file_;  // the mission it was read from
};
