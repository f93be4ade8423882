// The flame thrower's sensors, damage and drawing: one box per mount,
// placed where the first blade burns while the flame is fully up.
#include <cmath>

#include "effects/messages/entity_messages.h"
#include "engine/maths/matrix.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "render/models/mesh.h"
#include "render/shaders/shader_params.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/weapons/flamer.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

// The two ids belong to the loaded model, so they are kept and reset together with it.
struct BladeResources {
  std::unique_ptr<qzMesh> model;
  int32_t faderId = -1;
  int32_t timerId = -1;
};

BladeResources& Blade() {
  static BladeResources shared;
  return shared;
}

// The blade's bounds, or a unit box for a model that is missing or empty
// (ODE refuses boxes that are not positive).
qzBox BladeBox() {
  qzBox box{qzVector3(), qzVector3(1.0f, 1.0f, 1.0f)};
  qzMesh* model = qzCarFlamer::BladeModel();
  if (!model) return box;
  const qzBox& b = model->Bounds();
  // Rejects zero, negative, infinite and NaN extents. The centre need only be finite, since it may
  // lie on either side of the origin. One bad value drops the whole bounds: half extents of (0.2,
  // 0, 3) give the box (1, 1, 1) about the origin.
  const auto fine = [](float v) { return std::isfinite(v) && v > 0.0f; };
  if (fine(b.halfExtents.x) && fine(b.halfExtents.y) && fine(b.halfExtents.z) && std::isfinite(b.centre.x) &&
      std::isfinite(b.centre.y) && std::isfinite(b.centre.z))
    box = b;
  return box;
}

}  // namespace

qzMesh* qzCarFlamer::BladeModel() {
  BladeResources& shared = Blade();
  // The model takes its parent parameters from the session, so it is not loaded without one. Once
  // loaded, it is shared by the flamers until ReleaseBladeModel.
  if (!shared.model && g_gameSession) {
    shared.model = std::make_unique<qzMesh>(u"Models\\FireBlade.QZM", u"");
    shared.model->SetParent(&g_gameSession->ObjectParams());
    shared.faderId = shared.model->AddVariable(u"AlphaFader", qzShaderScalar, false);
    shared.timerId = shared.model->AddVariable(u"FlameTimer", qzShaderScalar, false);
  }
  return shared.model.get();
}

// Assigning a fresh struct frees the mesh and sets both ids back to -1; the next BladeModel call
// in a session loads it again.
void qzCarFlamer::ReleaseBladeModel() { Blade() = BladeResources(); }

void qzCarFlamer::OnSceneAdd() {
  // Clearing first keeps a repeated add from leaving two sensors on one mount.
  OnSceneDel();
  qzPhysicsWorld* world = g_gameSession ? &g_gameSession->World().Physics() : nullptr;
  // The mounts are counted now, so the car must be bound before the weapon enters the scene;
  // otherwise it gets no sensors.
  const size_t mounts = car && car->Type() ? car->Type()->flamers.size() : 0;
  const qzVector3 half = BladeBox().halfExtents;
  for (size_t i = 0; i < mounts; ++i) {
    auto sensor = std::make_unique<qzPhysicsBox>(qzVector3(1.0f, 1.0f, 1.0f));
    sensor->SetHalfExtents(half);
    sensor->flags |= qzGeomPassive | qzGeomProbe;
    sensor->SetCategoryBits(32);
    sensor->SetCollideBits(0x1201);
    sensor->owner = this;
    // A new sensor has no place on the car yet; OnUpdate enables it after positioning it.
    sensor->Disable();
    if (world) sensor->AddToWorld(world);
    sensors.push_back(std::move(sensor));
  }
}

// Each sensor leaves its world before it is destroyed. The list may be empty, as when the
// destructor calls this after the scene already has.
void qzCarFlamer::OnSceneDel() {
  for (auto& sensor : sensors)
    if (sensor->GetWorld()) sensor->RemoveFromWorld(sensor->GetWorld());
  sensors.clear();
}

// Fuel burns from the first moment, while the sensors wait for an intensity above 0.9. With
// updates of 0.02 s the flame gains 0.04 each time, so the sensors come on at the 23rd update, at
// 0.92 and after 0.46 s.
void qzCarFlamer::OnUpdate(float dt) {
  if (firing && fuel > 0.0f) {
    intensity = std::min(intensity + 2.0f * dt, 1.0f);
    fuel = std::max(fuel - dt, 0.0f);
  } else {
    intensity = std::max(intensity - 4.0f * dt, 0.0f);
  }
  // Also covers a flamer that has lost its car or the car's body: its sensors must not go on
  // burning at their last place.
  if (intensity <= 0.9f || !car || !car->Type() || !car->Body()) {
    for (auto& sensor : sensors) sensor->Disable();
    return;
  }
  const qzVector3 centre = BladeBox().centre;
  const qzMatrix carMatrix = qzCarWeapon::CarMatrix(*car);
  qzQuaternion rotation;
  car->GetOrientation(rotation);
  const std::vector<qzCarMount>& mounts = car->Type()->flamers;
  // The sensors were made from the mounts at scene add, so both lengths are checked in case the
  // car's type has changed since.
  for (size_t i = 0; i < sensors.size() && i < mounts.size(); ++i) {
    qzMatrix m;
    // The steps apply in this order: blade centre, mirroring for a mount at negative x, mount
    // offset, then the car. A centre at x 0.2 on a mount at x -1 becomes -0.2 and then -1.2;
    // mirroring after the offset would put it on the wrong side.
    m.Translate(centre);
    if (mounts[i].point.x < 0.0f) m.Scale(qzVector3(-1.0f, 1.0f, 1.0f));
    m.Translate(mounts[i].point);
    m = m * carMatrix;
    // A box is symmetric: the mirrored centre with the car's own rotation.
    sensors[i]->SetPosition(qzVector3(m.m[3][0], m.m[3][1], m.m[3][2]));
    sensors[i]->SetQuaternion(rotation);
    sensors[i]->Enable();
  }
}

void qzCarFlamer::OnCollisionCull(void* data) {
  auto& info = *static_cast<qzCollisionInfo*>(data);
  // Keeps the flame from burning the car that carries it. The null test matters because a car
  // without a chassis geometry would otherwise match a contact without one.
  if (car && info.otherGeom && info.otherGeom == car->ChassisGeom()) info.accept = 0;
}

void qzCarFlamer::OnContact(void* data) {
  auto& contact = *static_cast<qzContactInfo*>(data);
  // The flame burns; it never pushes.
  contact.accept = 0;
  qzEntity* touched = contact.otherGeom ? contact.otherGeom->GetOwner() : nullptr;
  if (!touched) return;
  qzExtDamageMessage message;
  message.damage.source = car;
  // The amount belongs to one contact and is not scaled by time. The car, not the weapon, is named
  // as the source.
  message.damage.amount = 10.0f;
  message.damage.kind = qzDamageFire;
  message.impactPosition = contact.position;
  message.impactDirection = contact.normal;
  message.extReserved = 0;
  DeliverExtDamageMessage(touched, &message, 0);
}

void qzCarFlamer::OnRender(void* data) {
  if (intensity == 0.0f || !car || !car->Type() || !car->Body()) return;
  qzMesh* model = BladeModel();
  const qzRender& render = *static_cast<const qzRender*>(data);
  // The style's bits say which passes the model draws in; in the others there is nothing to do.
  if (!model || !(model->SelectStyle(0) & render.passBit)) return;
  qzQuaternion rotation;
  qzVector3 position;
  car->GetOrientation(rotation);
  car->GetPosition(position);
  qzMatrix carRotation;
  rotation.ToMatrix(carRotation);
  // Row 2 is the car's own z axis in the world. The car faces -z, so the blades are strung out
  // behind it.
  const qzVector3 z(carRotation.m[2][0], carRotation.m[2][1], carRotation.m[2][2]);
  const std::vector<qzCarMount>& mounts = car->Type()->flamers;
  for (size_t i = 0; i < mounts.size(); ++i) {
    // Alpha shrinks by 0.55 before each blade, the first included, and the shader gets its square
    // root. At full intensity the first blade has 0.055, passed as about 0.235, the second
    // 0.03025, passed as about 0.174, and the tenth about 0.016.
    float alpha = 0.1f * intensity;
    const float phase = i < phases.size() ? phases[i] : 0.0f;
    for (int j = 0; j < 10; ++j) {
      alpha *= 0.55f;
      qzMatrix m;
      if (mounts[i].point.x < 0.0f) m.Scale(qzVector3(-1.0f, 1.0f, 1.0f));
      m.Translate(mounts[i].point);
      qzMatrix placed;
      // The blades stand 0.5 apart, from 0 for the first to 4.5 for the last.
      placed.FromQuaternionTranslation(rotation, position + z * (0.5f * static_cast<float>(j)));
      m = m * placed;
      model->SetValue(Blade().faderId, std::sqrt(alpha));
      // The first blade's timer stays at 0; the others run at their index plus the mount's phase,
      // so blade 3 with phase 0.4 gets 3.4.
      model->SetValue(Blade().timerId, j == 0 ? 0.0f : static_cast<float>(j) + phase);
      model->Render(m, render.pass, 0);
    }
  }
}
