// What a car leaves on the road and in the air: skid tracks under its
// wheels, dust while it skids, speed trails when it is very fast, and the
// light sprites of its lamps. The effects are pooled objects of the game
// scene; the car only holds handles to them and gives them back.
#include <algorithm>
#include <cmath>

#include "effects/ground/skid_marks.h"
#include "effects/ground/speed_trail.h"
#include "effects/particles/particle.h"
#include "effects/particles/particle_makers.h"
#include "engine/maths/random.h"
#include "engine/maths/scalar.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

constexpr float kSkidLift = 0.1f;
constexpr float kSkidJump = 10.0f;
constexpr float kSkidInterval = 0.1f;

// The halo groups of the lamps: "Halo01" for head and rear lights, "Halo02"
// for brake lights.
qzParticleGroupImpl* HeadlightHalos() { return qzShared.halos[3]; }
qzParticleGroupImpl* BrakeLightHalos() { return qzShared.halos[0]; }

qzScene* EffectScene() { return g_gameSession ? g_gameSession->Scene() : nullptr; }

// Whether the effect object the car holds is still the game scene's entity of
// that ID: when a session ends its entities go in ID order, and an effect
// made before the car may already be gone.
bool Exists(const qzEntity* effect, int32_t id) {
  qzScene* scene = EffectScene();
  return effect && scene && id != 0 && scene->FindEntity(id) == effect;
}

}  // namespace

bool qzCar::SkidCondition(float speed, float steer) const {
  return speed * brake > 100.0f || (1.0f - steeringFactor) * std::fabs(steer) > 0.25f || speed * handbrake > 100.0f ||
         std::fabs(driftAngle) * throttle > 0.5f || std::fabs(engineRpm - displayRpm) > 1000.0f;
}

void qzCar::EndSkid(qzCarWheel& wheel) {
  if (Exists(wheel.skid, wheel.skidId)) {
    wheel.skid->EndStrip();
    wheel.skid->Recycle();
  }
  wheel.skid = nullptr;
  wheel.skidId = 0;
}

// Tracks are laid in world coordinates (they are drawn with an identity
// world matrix), on the ground's upper side, a tenth of a unit above it. The
// contact point is the wheel's deepest point: the ground lies the contact's
// depth above it.
void qzCar::MarkSkid(const qzContactInfo& contact, qzCarWheel& wheel) {
  if (dust && (wheel.index == 1 || wheel.index == 3)) return;
  if (dust && wheel.index < 2 && boostFader > 0.01f) return;
  const qzVector3 velocity = body_->GetLinearVel();
  const float speed = velocity.Length();
  if (!SkidCondition(speed, steeringAngle)) {
    EndSkid(wheel);
    return;
  }
  if (!wheel.skid) {
    if (!EffectScene()) return;
    wheel.skid = qzSkidMarks::Acquire();
    wheel.skidId = wheel.skid->GetId();
    wheel.skidTimer = 0.0f;
  }
  const qzVector3 normal = contact.normal.y < 0.0f ? contact.normal.Negated() : contact.normal;
  const qzVector3 ground = contact.position + normal * std::max(contact.depth, 0.0f);
  // A wheel that jumped (a respawn, a new placement) starts a new strip. The
  // jump is measured from its previous contact, a step ago: marks lie a
  // tenth of a second apart, 15 units at a modest 150 units a second, and
  // measured from the last mark every fast skid would fall apart into
  // single points that draw nothing.
  if ((ground - wheel.lastSkidPoint).Length() > kSkidJump) wheel.skid->EndStrip();
  wheel.lastSkidPoint = ground;
  wheel.skidTimer -= world_ ? world_->GetLastStepLength() : 0.0f;
  if (wheel.skidTimer > 0.0f) return;
  wheel.skidTimer = kSkidInterval;
  const qzVector3 forward = speed > 0.0f ? velocity / speed : qzVector3(0.0f, 0.0f, -1.0f);
  wheel.skid->AddMark(ground, normal, forward, kSkidLift);
}

void qzCar::StepDust(float dt, bool skidding) {
  if (!skidding || !visible) {
    skidTime = 0.0f;
    return;
  }
  skidTime += dt;
  while (skidTime >= 0.0f) {
    for (const qzCarWheel& wheel : wheels_) {
      if (wheel.sinceContact >= 0.05f) continue;
      if (dust && (wheel.index == 1 || wheel.index == 3)) continue;
      if (dust && wheel.index < 2 && boostFader <= 0.01f) continue;
      qzParticle* particle = qzShared.smokeMaker ? qzShared.smokeMaker->Allocate(1) : nullptr;
      if (!particle) continue;
      qzVector3 at = wheel.worldPosition;
      at.y -= type_->wheelRadius[wheel.index];
      particle->position = at + qzVector3(RandomRange(-0.5f, 0.5f), RandomRange(0.0f, 1.0f), RandomRange(-0.5f, 0.5f));
      particle->velocity = qzVector3(RandomRange(-12.5f, 12.5f), RandomRange(0.0f, 25.0f), RandomRange(-12.5f, 12.5f));
      particle->SetQuadSize(5.0f);
      particle->UpdateRadius();
    }
    skidTime -= 0.025f;
  }
}

void qzCar::StepTrails(float speed) {
  if (speed <= 400.0f) {
    EndTrails();
    return;
  }
  const qzMatrix m = body_->GetTransform();
  qzVector3 axis(m.m[2][0], m.m[2][1], m.m[2][2]);
  axis.Normalize();
  const float strength = Clamp((speed - 400.0f) * 0.01f, 0.0f, 1.0f);
  if (!EffectScene()) return;
  for (size_t i = 0; i < trails_.size() && i < type_->trails.size(); ++i) {
    Trail& trail = trails_[i];
    if (!trail.trail) {
      trail.trail = qzSpeedTrail::Acquire();
      trail.id = trail.trail->GetId();
    }
    trail.trail->AddRing(type_->trails[i].Transform(m), axis, 2.0f, strength);
  }
}

void qzCar::EndTrails() {
  for (Trail& trail : trails_) {
    if (Exists(trail.trail, trail.id)) trail.trail->Recycle();
    trail = Trail();
  }
}

// A reset only takes tracks out of the scene, whichever hears it first: each
// goes back to the queue, or nothing would ever take or delete it again.
void qzCar::ForgetEffects() {
  for (qzCarWheel& wheel : wheels_) {
    if (wheel.skid) wheel.skid->Recycle();
    wheel.skid = nullptr;
    wheel.skidId = 0;
  }
  std::fill(trails_.begin(), trails_.end(), Trail());
}

void qzCar::EndEffects() {
  for (qzCarWheel& wheel : wheels_) EndSkid(wheel);
  EndTrails();
}

void qzCar::TakeLightSprites() {
  const struct {
    qzCarLightSprites* lamps;
    qzParticleGroupImpl* group;
    const std::vector<qzCarLightMount>* mounts;
  } kinds[] = {{&headlights_, HeadlightHalos(), &type_->headlights},
               {&brakeLights_, BrakeLightHalos(), &type_->brakeLights},
               {&rearLights_, HeadlightHalos(), &type_->rearLights}};
  for (const auto& kind : kinds) {
    kind.lamps->group = kind.group;
    kind.lamps->groupId = kind.group ? kind.group->GetId() : 0;
    kind.lamps->sprites.clear();
    if (!Exists(kind.group, kind.lamps->groupId)) continue;
    for (const qzCarLightMount& mount : *kind.mounts) {
      qzParticle* sprite = kind.group->Allocate(2);
      if (!sprite) continue;
      // Unseen until the visibility test has put it on the car.
      sprite->flags = static_cast<uint16_t>(sprite->flags & ~(qzParticleMoving | qzParticleVisible));
      sprite->colour = mount.colour;
      sprite->quads.assign(1, qzParticleSubQuad{0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
      kind.lamps->sprites.push_back(sprite);
    }
  }
}

void qzCar::ReleaseLightSprites() {
  for (qzCarLightSprites* lamps : {&headlights_, &brakeLights_, &rearLights_}) {
    if (Exists(lamps->group, lamps->groupId))
      for (qzParticle* sprite : lamps->sprites) lamps->group->Free(sprite);
    lamps->sprites.clear();
    lamps->group = nullptr;
    lamps->groupId = 0;
  }
}

void qzCar::PlaceLightSprites(const qzMatrix& chassis) {
  const struct {
    qzCarLightSprites* lamps;
    const std::vector<qzCarLightMount>* mounts;
  } kinds[] = {
      {&headlights_, &type_->headlights}, {&brakeLights_, &type_->brakeLights}, {&rearLights_, &type_->rearLights}};
  for (const auto& kind : kinds)
    for (size_t i = 0; i < kind.lamps->sprites.size() && i < kind.mounts->size(); ++i) {
      kind.lamps->sprites[i]->position = (*kind.mounts)[i].point.Transform(chassis);
      kind.lamps->sprites[i]->flags |= qzParticleVisible;
    }
}

// Lamps fade in at 10 per second and out at 5; a sprite grows with its
// distance from the game camera and shows only to a camera in front of
// its lamp.
void qzCar::StepLights(float dt) {
  const auto fade = [dt](float level, bool lit) {
    return Clamp(lit ? level + 10.0f * dt : level - 5.0f * dt, 0.0f, 1.0f);
  };
  headlights_.level = fade(headlights_.level, lights != 0);
  brakeLights_.level = fade(brakeLights_.level, lights != 0 || brake > 0.1f);
  rearLights_.level = fade(rearLights_.level, gear == -1);
  brakeLightScale_ = LerpClamped(brakeLightScale_, Clamp(brake, 0.75f, 1.0f), 2.0f * dt);

  const qzCamera* camera = g_gameSession ? g_gameSession->camera : nullptr;
  if (!camera) return;
  const qzMatrix m = body_->GetTransform();
  const qzVector3 carZ(m.m[2][0], m.m[2][1], m.m[2][2]);
  // The camera's own z axis: it looks along its negative z, as the car drives.
  const qzMatrix& view = camera->View();
  const qzVector3 cameraZ(-view.m[0][2], -view.m[1][2], -view.m[2][2]);
  const float d = Dot(cameraZ, carZ);
  const struct {
    qzCarLightSprites* lamps;
    float facing;
    float scale;
  } kinds[] = {{&headlights_, std::max(0.0f, -d - 0.33f), 1.0f},
               {&brakeLights_, std::max(0.0f, d - 0.33f), brakeLightScale_},
               {&rearLights_, std::max(0.0f, d - 0.33f), 1.0f}};
  for (const auto& kind : kinds)
    for (qzParticle* sprite : kind.lamps->sprites) {
      const qzVector3 away = sprite->position - camera->Position();
      const float s = Clamp(Dot(away, away) * 1e-5f, 1.5f, 6.0f) * std::sqrt(kind.facing) * kind.scale;
      qzParticleSubQuad& quad = sprite->quads.front();
      quad.x = quad.y = -5.0f * s;
      quad.width = quad.height = 10.0f * s;
      sprite->colour.a = kind.lamps->level;
      sprite->UpdateRadius();
    }
}
