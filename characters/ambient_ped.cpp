/*
 * Turns scene, frame, collision and damage messages into the behaviour of street pedestrians.
 * Spawn chooses a stretch of the path graph and joins the scene, and OnSceneAdd then sets the
 * starting point and mood. Contact with an alert sphere builds fear in OnCollision, which calls
 * Flee; Flee decides between praying, keeping on and RunOrCower, while a hit goes to RunOrCower
 * directly. They share fromNode, toNode, fleeCount, dangerPoint and the state. qzHookerPed reuses
 * all this on two nodes of its own and adds posing, a reset to its home and occlusion answers.
 */
#include "characters/ambient_ped.h"

#include <utility>

#include "characters/pedestrian_type.h"
#include "effects/messages/entity_messages.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_messages.h"
#include "render/models/animation.h"
#include "render/models/mesh.h"
#include "render/models/skeleton.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"
#include "world/session/world_scene.h"

namespace {

// The category of the alert spheres pedestrians flee.
constexpr uint32_t kAlertSphere = 0x2000;

// States in which a walker or a hooker still reacts to danger.
bool Reacts(int32_t state) {
  return state == qzSmartPed::kIdle || state == qzSmartPed::kWalk || state == qzSmartPed::kRun ||
         state == qzSmartPed::kPray || state == qzSmartPed::kShow;
}

}  // namespace

qzAmbientPed::qzAmbientPed(const qzPedestrianType* pedType) {
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, (qzForward<qzAmbientPed, &qzAmbientPed::OnSceneAdd>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, (qzForward<qzAmbientPed, &qzAmbientPed::OnSceneDel>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzAmbientPed, &qzAmbientPed::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzCollisionMessage.id, (qzForward<qzAmbientPed, &qzAmbientPed::OnCollision>));
  qzAmbientPed::Init(pedType);
}

void qzAmbientPed::Init(const qzPedestrianType* pedType) {
  qzSmartPed::Init(pedType);
  skeleton->AddAnimation(type->pray.get());
  reachFactor = 5.0f;
  isHooker = false;
  devout = RandomInt() % 2 == 0;
}

void qzAmbientPed::Spawn(qzPathNode* node, float offset) {
  fromNode = node;
  // A node without links gives no way to walk: the pedestrian stands there.
  toNode = node && !node->links.empty() ? node->links.front() : nullptr;
  laneOffset = offset;
  if (node && !toNode) SetPosition(node->position);
  // The nodes and the offset are set before this, because OnSceneAdd reads them to place the
  // pedestrian.
  if (g_gameSession) g_gameSession->Scene()->AddEntity(this);
  SetState(toNode ? kWalk : kIdle);
}

int32_t qzAmbientPed::OnSceneAdd(void* data) {
  qzSmartPed::OnSceneAdd(data);
  fear = RandomRange(-1.0f, 0.0f);
  fleeCount = 0;
  if (fromNode && toNode) {
    // On a segment 100 long, a draw of 0.25 starts the pedestrian 25 from fromNode, shifted by
    // laneOffset along the first row of the heading, its sideways axis. This spreads pedestrians
    // that spawn on the same node.
    const float along = RandomRange(0.0f, 1.0f);
    const qzVector3 segment = toNode->position - fromNode->position;
    const qzMatrix heading = qzFacingMatrix(segment);
    SetRotation(heading);
    SetPosition(fromNode->position + segment * along +
                qzVector3(heading.m[0][0], heading.m[0][1], heading.m[0][2]) * laneOffset);
  }
  return 1;
}

int32_t qzAmbientPed::OnSceneDel(void* data) { return qzSmartPed::OnSceneDel(data); }

void qzAmbientPed::SetState(int32_t newState) { SetStateWithPrayer(newState); }

void qzAmbientPed::OnWallHit(const qzContactCorrection& plane) { HeadElsewhere(plane); }

int32_t qzAmbientPed::OnUpdate(void* data) {
  qzSmartPed::OnUpdate(data);
  // The step grows with the frame's time, 3.0 x 0.02 = 0.06, so the turn doesn't depend on the
  // frame rate.
  if (state == kPray && data) TurnTowards(dangerPoint, 3.0f * static_cast<const qzUpdate*>(data)->time);
  return 1;
}

void qzAmbientPed::RunOrCower(const qzVector3& danger, bool surelyRun) {
  if (surelyRun || RandomInt() % 5 != 0) {
    // Even surelyRun needs a node to be found; without one the choice falls through to cowering or
    // turning back. Only this branch raises fleeCount.
    if (qzPathNode* node = PickFarNode()) {
      toNode = node;
      BeginPhysics();
      SetState(kRun);
      ++fleeCount;
      return;
    }
  }
  if (isHooker) {
    // A hooker never turns back.
    dangerPoint = danger;
    SetState(kPray);
    return;
  }
  std::swap(fromNode, toNode);
  BeginPhysics();
  SetState(kRun);
}

void qzAmbientPed::Flee(const qzVector3& danger) {
  // The count reaches 26 after 26 runs to new nodes; from then on each call ends in prayer, until
  // OnSceneAdd or a hooker's reset clears it.
  if (fleeCount > 25) {
    dangerPoint = danger;
    SetState(kPray);
    return;
  }
  const qzVector3 feet = GetPosition();
  qzVector3 towardsDanger = danger - feet;
  towardsDanger.Normalize();
  qzVector3 towardsNode = toNode ? toNode->position - feet : qzVector3();
  towardsNode.Normalize();
  // Both vectors have unit length, so 0.2 means the danger lies within about 78 degrees of the way
  // ahead. With the danger straight behind, the product is -1 and a running pedestrian keeps its
  // path.
  if (Dot(towardsDanger, towardsNode) > 0.2f || state != kRun) {
    RunOrCower(danger, isHooker);
    return;
  }
  // Already running away from it: on the same path.
  BeginPhysics();
  SetState(kRun);
}

int32_t qzAmbientPed::OnCollision(void* data) {
  auto& info = *static_cast<qzCollisionInfo*>(data);
  if (!info.otherGeom || !(info.otherGeom->GetCategoryBits() & kAlertSphere)) return 1;
  // An alert sphere makes no contact. Other pairs keep theirs: the box's
  // contacts (which never push) hold a falling pedestrian on the ground,
  // turn it at walls and find the ground for its blood.
  info.accept = 0;
  // Without a toNode there is no path to flee along, so the sphere is ignored before fear can
  // grow.
  if (!toNode || !Reacts(state)) return 1;
  // At a rate of 60, a pedestrian that starts at -0.5 needs about 30 of these calls before it
  // flees, so a brief touch may pass unnoticed.
  fear += 1.0f / qzSimulationRate();
  const qzVector3 danger = info.otherGeom->GetPosition();
  if (state == kPray && devout) dangerPoint = danger;
  if (fear > 0.0f) Flee(danger);
  return 1;
}

int32_t qzAmbientPed::OnDamage(void* data) {
  if (!UsableHit(*static_cast<const qzDamageMessage*>(data))) return 1;
  qzSmartPed::OnDamage(data);
  // The state is read after the base class has handled the hit, so a pedestrian it has put into
  // another state neither cries out nor runs.
  if (!Reacts(state)) return 1;
  PlayCooldownSound(type->hitSounds, 0.1f, 0.2f);
  // A hit skips both the fear threshold and the limit on flights in Flee.
  RunOrCower(dangerPoint, false);
  return 1;
}

qzHookerPed::qzHookerPed(const qzPedestrianType* pedType) : qzAmbientPed(pedType) {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzHookerPed, &qzHookerPed::OnGameReset>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, (qzForward<qzHookerPed, &qzHookerPed::OnSceneAdd>));
  QZ_REGISTER_HANDLER(s_messages, qzOcclusionDataMessage.id, (qzForward<qzHookerPed, &qzHookerPed::OnOcclusionData>));
  QZ_REGISTER_HANDLER(s_messages, qzOcclusionRenderMessage.id,
                      (qzForward<qzHookerPed, &qzHookerPed::OnOcclusionRender>));
  skeleton->AddAnimation(type->show1.get());
  skeleton->AddAnimation(type->show2.get());
  health = maxHealth = 5.0f;
  // Init clears this flag in the base constructor, so it must be set afterwards.
  isHooker = true;
}

void qzHookerPed::Spawn(const qzVector3& first, const qzVector3& second) {
  nodeA.position = first;
  nodeB.position = second;
  // The nodes are members, so these pointers hold only while the object stays at its address.
  fromNode = &nodeA;
  toNode = &nodeB;
  homePosition = first;
  homeRotation.FromMatrix(qzFacingMatrix(second - first));
  SetPosition(first);
  SetQuaternion(homeRotation);
  if (g_gameSession) g_gameSession->Scene()->AddEntity(this);
}

void qzHookerPed::Pose() {
  qzAnimation* clip = RandomInt() % 2 == 0 ? type->show1.get() : type->show2.get();
  const float length = clip ? clip->GetDuration(false) : 0.0f;
  skeleton->PlayAnimation(clip, RandomRange(0.0f, length), -1, 0.25f, 1.0f);
}

int32_t qzHookerPed::OnSceneAdd(void* data) {
  qzAmbientPed::OnSceneAdd(data);
  SetState(kShow);
  Pose();
  return 1;
}

int32_t qzHookerPed::OnGameReset(void*) {
  SetQuaternion(homeRotation);
  SetPosition(homePosition);
  health = maxHealth = 5.0f;
  SetState(kShow);
  // The hooker stays in the scene, so the mood that OnSceneAdd would draw is drawn again here.
  fear = RandomRange(-1.0f, 0.0f);
  fleeCount = 0;
  EndPhysics();
  Enable();
  Pose();
  return 1;
}

int32_t qzHookerPed::OnOcclusionData(void* data) {
  auto& answer = *static_cast<qzOcclusionData*>(data);
  answer.box = qzBox{qzVector3(), type->size};
  answer.matrix.FromQuaternionTranslation(homeRotation, homePosition);
  answer.distanceFactor = 0.5f;
  return 1;
}

int32_t qzHookerPed::OnOcclusionRender(void* data) {
  qzMesh* unitBox = qzShared.unitBox;
  if (!unitBox) return 0;
  const auto& request = *static_cast<const qzOcclusionRender*>(data);
  qzMatrix m;
  // The size counts as half extents, hence the doubling. Scaling comes before the rotation so that
  // it follows the body's own axes.
  m.Scale(type->size * 2.0f);
  m = m * GetRotation();
  m.Translate(GetPosition());
  unitBox->Render(m, request.pass, 0);
  return 1;
}
