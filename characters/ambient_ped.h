// The pedestrians that give the streets their life. qzAmbientPed walks the
// pavement graph beside its line and runs from danger (alert spheres, hits),
// praying once it has fled too often; the spawner makes and recycles it.
// qzHookerPed stands at a place of the world's markers, poses, cowers or
// runs when scared, and a game reset puts it back there.
#pragma once

#include <cstdint>

#include "characters/smart_ped.h"
#include "world/city/path_graph.h"

class qzAmbientPed : public qzSmartPed {
  QZ_DECLARE_TYPE(qzAmbientPed)
  QZ_DECLARE_DISPATCH(qzAmbientPed, qzSmartPed)

 public:
  explicit qzAmbientPed(const qzPedestrianType* type);

  void Init(const qzPedestrianType* type) override;
  // On the node and its first link, beside the line by the offset, walking,
  // in the game scene. A node without links: it stands idle at the node.
  void Spawn(qzPathNode* node, float laneOffset);

  int32_t OnSceneAdd(void* data) override;
  int32_t OnSceneDel(void* data) override;
  void SetState(int32_t state) override;
  void OnWallHit(const qzContactCorrection& plane) override;
  int32_t OnUpdate(void* data) override;
  int32_t OnDamage(void* data) override;
  // An alert sphere touches it: fear grows by the fixed step, and once it is
  // above 0 the pedestrian flees.
  virtual int32_t OnCollision(void* data);

  float fear = 0.0f;
  int32_t fleeCount = 0;
  bool isHooker = false;
  // A devout pedestrian keeps facing the danger as it moves while it prays.
  bool devout = false;

 protected:
  // Runs from the danger: to a new node, back the way it came, or (after 26
  // flights, or a hooker with nowhere to go) prays facing it.
  void Flee(const qzVector3& danger);
  // A new node to run to (surely when asked, else four times in five),
  // else a hooker cowers facing the danger and others turn back.
  void RunOrCower(const qzVector3& danger, bool surelyRun);
};

class qzHookerPed : public qzAmbientPed {
  QZ_DECLARE_TYPE(qzHookerPed)
  QZ_DECLARE_DISPATCH(qzHookerPed, qzAmbientPed)

 public:
  explicit qzHookerPed(const qzPedestrianType* type);

  // Stands at the first point facing the second (its own two nodes) and
  // joins the game scene.
  void Spawn(const qzVector3& first, const qzVector3& second);

  int32_t OnSceneAdd(void* data) override;
  // Back at its place, whole and posing: a reset does not remove it.
  int32_t OnGameReset(void* data) override;
  virtual int32_t OnOcclusionData(void* data);
  virtual int32_t OnOcclusionRender(void* data);

  // Show1 or Show2 from a random moment.
  void Pose();

  qzVector3 homePosition;
  qzQuaternion homeRotation = qzQuaternion::Identity;
  qzPathNode nodeA;
  qzPathNode nodeB;
};
