// The pedestrian base at work: its update (falling, walking its path, the
// shared scream cooldown), whether it is seen, drawing with the occlusion
// query, contacts, damage with blood and fire, and the blood pool.
#include <climits>
#include <cmath>

#include "characters/pedestrian_type.h"
#include "characters/smart_ped.h"
#include "effects/fire/fire.h"
#include "effects/messages/entity_messages.h"
#include "effects/particles/particle_makers.h"
#include "engine/maths/geometry.h"
#include "engine/maths/random.h"
#include "engine/maths/scalar.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "framework/core/engine.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "render/models/skeleton.h"
#include "render/video/video.h"
#include "vehicles/drivers/player.h"
#include "world/city/path_graph.h"
#include "world/city/world_geometry.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"
#include "world/session/world_scene.h"

namespace {

// The ray that finds the ground for blood pools, shared by every pedestrian
// and lent to the one that bleeds. It is never in a collision space.
qzPhysicsRay& BloodRay() {
  static qzPhysicsRay* ray = [] {
    auto* r = new qzPhysicsRay(100.0f);
    r->SetParams(false, true);
    return r;
  }();
  return *ray;
}

// Beyond this squared distance a pedestrian asks the occlusion query.
constexpr float kFarSq = 250.0f * 250.0f;
constexpr float kSightRange = 2000.0f;

bool LocalPlayerInCar() {
  const qzGame* game = g_gameSession ? g_gameSession->currentGame : nullptr;
  const qzPlayer* player = game ? game->LocalPlayer() : nullptr;
  return player && player->inCar;
}

}  // namespace

bool qzSmartPed::IsLimb(const qzPhysicsGeom* geom) const {
  for (const qzHitSphere& sphere : hitSpheres)
    if (sphere.geom.get() == geom) return true;
  return false;
}

void qzSmartPed::FallAndCollide(float dt) {
  fallSpeed += 275.0f * dt;
  qzVector3 feet = GetPosition();
  feet.y -= fallSpeed * dt;
  SetPosition(feet);
  SetCollideBits(0x1203);
  corrections.clear();
  // A dead body's box is out of the world's own collisions, but it still
  // comes to rest on the ground: a disabled geom takes part in no collision.
  const bool enabled = IsEnabled();
  if (!enabled) Enable();
  Collide();
  if (!enabled) Disable();
  SetCollideBits(0x1202);
  for (const qzContactCorrection& c : corrections) feet = feet + c.normal * c.depth;
  SetPosition(feet);
}

void qzSmartPed::Walk(float dt) {
  qzVector3 target, look;
  if (state == kIdle || state == kStandShoot) {
    GetAimPoints(target, look);
    TurnTowards(look, 5.0f * dt);
    return;
  }
  if (state >= kPray || state == kDead || !toNode) return;
  const float speed = GetSpeed();
  GetAimPoints(target, look);
  qzVector3 feet = GetPosition();
  if (4.0f * reachFactor > HorizontalDistanceSq(feet, target)) {
    if (toNode->links.empty()) {
      SetState(kIdle);
    } else {
      qzPathNode* left = fromNode;
      fromNode = toNode;
      toNode = toNode->PickNextNode(left);
    }
  }
  qzVector3 heading(target.x - feet.x, 0.0f, target.z - feet.z);
  heading.Normalize();
  velocity = Lerp(velocity, heading * speed, 2.0f * dt);
  velocity.y = 0.0f;
  feet = feet + velocity * dt;
  SetPosition(feet);
  TurnTowards(look, 3.0f * dt);
  if (state == kStrafeShoot) {
    qzVector3 towards = target - GetPosition();
    towards.y = 0.0f;
    const bool left = Dot(towards, RightAxis()) < 0.0f;
    PlayIfNotCurrent(left ? type->walkLShoot.get() : type->walkRShoot.get(), 0.0f, -1, 0.25f);
  }
}

int32_t qzSmartPed::OnUpdate(void* data) {
  if (!data || !skeleton) return 1;
  const float dt = static_cast<const qzUpdate*>(data)->time;
  if (physicsMode) FallAndCollide(dt);
  if (state == kWalk || state == kRun || targetInSight) Walk(dt);
  // The first pedestrian to update in a frame counts the shared cooldown down.
  static int32_t countedFrame = INT_MIN;
  const int32_t frame = g_engine ? g_engine->FrameCounter() : countedFrame + 1;
  if (frame != countedFrame) {
    countedFrame = frame;
    ScreamCooldown() -= dt;
  }
  return 1;
}

qzBox qzSmartPed::VisBounds() const {
  if (!IsDead()) return GetBounds();
  return qzBox{GetPosition(), qzVector3(50.0f, 50.0f, 50.0f)};
}

void qzSmartPed::QueueGroundDecal(qzDecal& decal, float half) {
  const qzVector3 feet = GetPosition();
  const qzVector3 ground(feet.x, feet.y - 9.0f * qzPedestrianScale, feet.z);
  const float sides[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    decal.corners[i] = ground + qzVector3(sides[i][0] * half, 0.0f, sides[i][1] * half);
    decal.uv[i][0] = sides[i][0] > 0.0f ? 1.0f : 0.0f;
    decal.uv[i][1] = sides[i][1] > 0.0f ? 1.0f : 0.0f;
  }
  decal.Queue();
}

int32_t qzSmartPed::OnVisTest(void* data) {
  auto& test = *static_cast<qzVisTest*>(data);
  test.answered = 1;
  const qzVideo* video = qzModelVideo();
  if (!skeleton || !video || !(video->BehaviourFlags() & qzVideoHardwareVertexProcessing) || !qzShowPedestrians) {
    test.visible = 0;
    return 1;
  }
  // Once a frame however many views ask: only for the main camera.
  const bool main = IsMainCamera(test.camera);
  const bool always = IsDead() || alwaysAdvance;
  if (main && always) skeleton->Advance(AdvanceTime());
  const qzBox bounds = VisBounds();
  bool visible = false;
  if (test.camera) {
    const float reach = bounds.halfExtents.Length() + kSightRange;
    const qzVector3 d = test.camera->Position() - bounds.centre;
    visible = Dot(d, d) < reach * reach && test.camera->Frustum().IsBoxVisible(bounds);
  }
  if (visible && !occluded) {
    // Pedestrians out of sight do not animate.
    if (main && !always) skeleton->Advance(AdvanceTime());
    if (!IsDead()) QueueGroundDecal(shadowDecal, 10.0f);
  }
  test.visible = visible ? 1 : 0;
  return 1;
}

int32_t qzSmartPed::OnRender(void* data) {
  const auto& render = *static_cast<const qzRender*>(data);
  if (!skeleton || !render.camera) return 1;
  const qzVector3 feet = GetPosition();
  const qzVector3 d = render.camera->Position() - feet;
  const bool far = Dot(d, d) > kFarSq;
  // Only far pedestrians ask the query: a near one counts as seen, or one
  // that came near while hidden would stand frozen in plain view.
  if (!far) occluded = false;
  bool asking = false;
  // Only the game's own view asks: a draw for another camera (the
  // reflection map's) that sees nothing would hide it from the player.
  if (far && render.pass == 2 && !occlusionQuery_.pending && IsMainCamera(render.camera)) {
    occlusionQuery_.Begin();
    asking = true;
  }
  const qzMatrix m = ModelMatrix();
  if (occluded && far) {
    if (asking && qzShared.unitBox) {
      qzMatrix box;
      box.Scale(GetHalfExtents() * 2.0f);
      box = box * m;
      // The unit box draws in its first pass, as for the lens flares' queries.
      qzShared.unitBox->Render(box, 1, 0);
    }
  } else {
    skeleton->Draw(m, render.pass, render.style, !LocalPlayerInCar());
  }
  if (asking) occlusionQuery_.End();
  return 1;
}

void qzSmartPed::MakeBloodPool(const qzContactInfo& contact) {
  if (!qzBloodOn || !qzShared.bloodMaker) return;
  qzDecalMaterial* material = qzShared.bloodMaker->SplatMaterial();
  qzVector3 q, p;
  MakeOrthonormalBasis(contact.normal, q, p);
  for (int i = 0; i < 100; ++i) {
    const float alpha = 0.25f + RandomRange(-0.1f, 0.1f);
    const float value = RandomRange(0.5f, 1.0f);
    const float raise = RandomRange(0.0f, 1.0f) * 10.0f;
    const float along = RandomRange(-2.0f, 2.0f);
    const float across = RandomRange(-2.0f, 2.0f);
    const float s = (RandomRange(0.0f, 1.0f) + 1.0f) * 2.5f;
    const float angle = RandomRange(0.0f, 1.0f) * 2.5f;
    const qzVector3 u = q * std::cos(angle) + p * std::sin(angle);
    const qzVector3 v = p * std::cos(angle) - q * std::sin(angle);
    const qzVector3 centre = contact.position + contact.normal * raise + u * along + v * across;
    qzDecal* decal = qzDecalRenderer::AllocDecal(material);
    if (!decal) return;
    const float sides[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
      decal->corners[k] = centre + u * (sides[k][0] * s) + v * (sides[k][1] * s);
      decal->uv[k][0] = sides[k][0] > 0.0f ? 1.0f : 0.0f;
      decal->uv[k][1] = sides[k][1] > 0.0f ? 1.0f : 0.0f;
    }
    decal->colour = qzColour{value, value, value, alpha};
  }
}

int32_t qzSmartPed::OnContact(void* data) {
  auto& contact = *static_cast<qzContactInfo*>(data);
  // A pedestrian never makes contact joints.
  contact.accept = 0;
  if (contact.ownGeom == &BloodRay()) {
    MakeBloodPool(contact);
    return 1;
  }
  if (IsLimb(contact.otherGeom)) return 1;
  if (IsLimb(contact.ownGeom)) {
    if (contact.otherGeom != this) qzLimbHit(*this, contact, kickVictims, 100.0f, attackZone);
    return 1;
  }
  if (contact.ownGeom != this) return 1;
  const uint32_t category = contact.otherGeom ? contact.otherGeom->GetCategoryBits() : 0;
  if (category & 0x10) return 1;
  if (!(category & (0x1 | 0x2 | 0x200)) || !(contact.depth > 0.0f)) return 1;
  BeginPhysics();
  const qzPlane plane = qzPlane::FromNormalPoint(contact.position, contact.normal);
  for (qzContactCorrection& c : corrections) {
    if (std::fabs(c.normal.x - plane.normal.x) <= 0.0001f && std::fabs(c.normal.y - plane.normal.y) <= 0.0001f &&
        std::fabs(c.normal.z - plane.normal.z) <= 0.0001f && std::fabs(c.distance - plane.d) <= 1.0f) {
      c.depth = std::max(c.depth, contact.depth);
      return 1;
    }
  }
  corrections.push_back(qzContactCorrection{plane.normal, plane.d, contact.depth});
  if (category & 0x1) OnWallHit(corrections.back());
  if (plane.normal.y > 0.707f) fallSpeed = 10.0f;
  return 1;
}

bool qzSmartPed::UsableHit(const qzDamageMessage& damage) { return std::isfinite(damage.amount); }

int32_t qzSmartPed::OnDamage(void* data) {
  if (IsDead() || !skeleton) return 1;
  const auto& record = *static_cast<const qzDamageMessage*>(data);
  if (!UsableHit(record)) return 1;
  skeleton->PlayOnce(type->hit.get(), 0.1f, 0.1f, 1.0f);
  health -= ScaleDamage(record.amount, record.kind, qzCharacterTargetKind);
  if (health <= 0.0f) Die(false);
  // A pool of blood on the ground 25 units ahead.
  qzPhysicsRay& ray = BloodRay();
  ray.owner = this;
  qzMatrix turn = GetRotation();
  ray.Set(GetPosition() + qzVector3(0.0f, 10.0f, 0.0f) + qzVector3(0.0f, 0.0f, 25.0f).TransformNormal(turn),
          qzVector3(0.0f, -1.0f, 0.0f));
  if (g_gameSession && g_gameSession->World().worldGeometry)
    g_gameSession->World().Physics().TestPair(&ray, g_gameSession->World().worldGeometry);
  ray.owner = nullptr;
  return 1;
}

int32_t qzSmartPed::OnExtDamage(void* data) {
  if (IsDead() || !skeleton) return 1;
  auto& record = *static_cast<qzExtDamageMessage*>(data);
  if (!UsableHit(record.damage)) return 1;
  if (record.damage.kind == qzDamageFire) {
    // Only a fire still burning this pedestrian goes back: the last one may
    // have returned to the pool and be burning something else by now.
    if (qzFire* old = CurrentFire()) old->Recycle(nullptr);
    const int32_t attacker = record.damage.source ? record.damage.source->GetId() : 0;
    qzFire* fire = qzFire::Create(attacker, GetId(), record.impactPosition, 5.0f, 1.0f);
    fireId = fire ? fire->GetId() : 0;
  }
  qzBleed(bloodAccumulator, record.impactPosition, record.damage.amount);
  // The damage of the pedestrian's own kind.
  OnDamage(&record.damage);
  if (IsDead() && record.damage.kind == qzDamageCrush) {
    // Lying across the blow.
    qzVector3 across;
    qzVector3(0.0f, 1.0f, 0.0f).Cross(qzVector3(record.impactDirection.x, 0.0f, record.impactDirection.z), across);
    across.Normalize();
    if (RandomInt() % 2 == 0) across = across * -1.0f;
    qzMatrix lying;
    qzMatrix::FromForward(across, lying);
    SetRotation(lying);
  }
  return 1;
}
