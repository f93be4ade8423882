#include "vehicles/drivers/ai_driver.h"

#include <algorithm>
#include <cmath>

#include "effects/messages/entity_messages.h"
#include "effects/view_ray.h"
#include "script/trigger_messages.h"
#include "vehicles/car/car.h"
#include "vehicles/drivers/computer_weapons.h"
#include "vehicles/drivers/player.h"
#include "world/city/world_object.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

constexpr float kUnmetSteeringGain = 6.0f;
// A destination (a target without health) is reached this near.
constexpr float kArrivalDistance = 250.0f;
// The line of sight starts above the car, over its own roof.
constexpr float kEyeHeight = 20.0f;
constexpr float kSightReach = 1.1f;
constexpr float kNoDistance = 1.0e18f;

int32_t HandleSceneAdd(qzAIDriver& driver, void*, int32_t, int32_t) {
  driver.OnSceneAdd();
  return 1;
}

int32_t HandleSceneDel(qzAIDriver& driver, void*, int32_t, int32_t) {
  driver.OnSceneDel();
  return 1;
}

int32_t HandleUpdate(qzAIDriver& driver, void* data, int32_t size, int32_t) {
  const qzUpdate* update = PayloadAs<qzUpdate>(data, size);
  // A step length that is not a number would poison every timer for good.
  if (update && std::isfinite(update->time)) driver.Update(update->time);
  return 1;
}

int32_t HandleRender(qzAIDriver& driver, void*, int32_t, int32_t) {
  driver.OnRender();
  return 1;
}

}  // namespace

qzAIDriver::qzAIDriver() {
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, HandleSceneAdd);
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, HandleSceneDel);
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, HandleUpdate);
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, HandleRender);
  player = new qzPlayer;
  if (qzScene* scene = qzSessionScene()) {
    scene->AddEntity(player);
    ownPlayerAdded_ = true;
  }
  ownPlayerId_ = player->GetId();
}

qzAIDriver::~qzAIDriver() {
  // A player that never joined a scene has no one else to delete it.
  if (!ownPlayerAdded_) delete player;
  player = nullptr;
}

qzPlayer* qzAIDriver::OwnPlayer() const {
  if (!player) return nullptr;
  if (!ownPlayerAdded_) return player;
  // Looked up, not trusted: the scene may have deleted the player already.
  qzScene* scene = qzSessionScene();
  return scene && scene->FindEntity(ownPlayerId_) == player ? player : nullptr;
}

void qzAIDriver::OnSceneDel() {
  if (qzPlayer* own = OwnPlayer()) own->Destroy();
  if (ownPlayerAdded_) player = nullptr;
}

void qzAIDriver::AddToScene(int32_t id) {
  qzScene* scene = qzSessionScene();
  if (!scene) return;
  if (id != 0) scene->AddEntityWithId(this, id);
  else scene->AddEntity(this);
  if (qzPlayer* own = OwnPlayer()) {
    own->driverId = GetId();
    if (qzCar* car = own->GetCar()) car->SetPlayer(own);
  }
  stuckTime = 0.0f;
  reverseTime = 0.0f;
  retargetCountdown = 0.0f;
  fireCooldown = 0.0f;
}

bool qzAIDriver::InSight(const qzVector3& carPosition, const qzTargetMessage& reply, float distance) {
  qzViewRay* ray = qzShared.viewRay;
  // Without the session's ray nothing can be tested, so nothing blocks.
  if (!ray) return true;
  const qzVector3 eye = carPosition + qzVector3(0.0f, kEyeHeight, 0.0f);
  // Aimed at the middle of the target's geom: a car's position is its body
  // origin, which may lie low in the car, and a ray aimed there from above
  // meets the ground in front of the car.
  qzVector3 direction = reply.geom->GetBounds().centre - eye;
  direction.Normalize();
  ray->Set(eye, direction);
  ray->target = reply.geom;
  const bool seen = ray->Test(qzDynamicObjectSpace.get(), kSightReach * distance);
  ray->target = nullptr;
  return seen;
}

void qzAIDriver::ChooseTarget(const qzVector3& carPosition) {
  qzScene* scene = qzSessionScene();
  currentTarget = 0;
  float bestWeight = 0.0f;
  float bestDistance = kNoDistance;
  // A copy: the nodes asked may run scripts that change the list.
  const std::vector<int32_t> entries = targets;
  for (int32_t entry : entries) {
    std::vector<int32_t> candidates;
    GetTriggerTargets(scene, entry, &candidates, 0);
    if (candidates.empty()) candidates.push_back(entry);
    for (int32_t candidate : candidates) {
      qzTargetMessage reply;
      if (!SendTargetMessage(scene, candidate, &reply, 0) || reply.targetWeight == 0.0f) continue;
      const qzVector3 offset = reply.position - carPosition;
      const float d2 = Dot(offset, offset);
      const bool better = reply.targetWeight > bestWeight || (reply.targetWeight == bestWeight && d2 < bestDistance);
      if (!better) continue;
      if (reply.geom && !InSight(carPosition, reply, std::sqrt(d2))) continue;
      currentTarget = candidate;
      bestWeight = reply.targetWeight;
      bestDistance = d2;
    }
  }
}

void qzAIDriver::DriveSpeed(qzCar& car, float speed, float unmetSteering, float dt) {
  const float push = kUnmetSteeringGain * unmetSteering;
  if (reverseTime > 0.0f) {
    car.throttle = throttleLimit;
    car.brake = 0.0f;
    car.gear = -1;
    reverseTime -= dt;
    return;
  }
  if (speed >= speedLimit) {
    car.throttle = 0.0f;
    const float b = push - 1.0f;
    car.brake = b < 0.0f ? 0.0f : std::min(b, 1.0f);
    car.gear = car.ChooseGear(0.0f);
    return;
  }
  if (speed <= kCruiseSpeed) {
    car.throttle = throttleLimit;
    car.brake = 0.0f;
  } else {
    car.throttle = std::clamp(1.0f - push, 0.0f, 1.0f) * throttleLimit;
    car.brake = std::clamp(push - 1.0f, 0.0f, 1.0f);
  }
  if (speed >= kStuckSpeed) {
    stuckTime = 0.0f;
  } else {
    // The stuck time runs on through the reverse, so a car still stuck
    // after backing up backs up again at once.
    stuckTime += dt;
    if (stuckTime > kStuckSeconds) reverseTime = kReverseSeconds;
  }
  car.gear = car.ChooseGear(0.0f);
}

void qzAIDriver::AimAndFire(qzCar& car, const qzVector3& carPosition, float dt) {
  qzTargetMessage reply;
  if (currentTarget) SendTargetMessage(qzSessionScene(), currentTarget, &reply, 0);
  const bool armed = weaponsAllowed && car.Weapon();
  aim.origin = carPosition;
  if (!currentTarget || car.health == 0.0f || !reply.geom) {
    aim.target = 0;
    aim.direction = CarForward(car);
    if (armed) HoldComputerFire(car);
    return;
  }
  aim.target = currentTarget;
  aimTargetCopy = currentTarget;
  qzVector3 direction = reply.position - carPosition;
  direction.Normalize();
  aim.direction = direction;
  if (armed) RunComputerWeaponRules(car, reply.position, dt, fireCooldown);
}

void qzAIDriver::Update(float dt) {
  if (!inputEnabled) return;
  qzPlayer* own = OwnPlayer();
  qzCar* car = own ? own->GetCar() : nullptr;
  if (!car) return;

  qzVector3 position, velocity;
  car->GetPosition(position);
  car->GetVelocity(velocity);
  const float speed = velocity.Length();

  retargetCountdown -= dt;
  if (retargetCountdown <= 0.0f) ChooseTarget(position);

  if (currentTarget) {
    qzTargetMessage reply;
    SendTargetMessage(qzSessionScene(), currentTarget, &reply, 0);
    targetPosition = reply.position;
    const qzVector3 offset = targetPosition - position;
    if (reply.maxHealth == 0.0f && offset.Length() < kArrivalDistance) {
      car->throttle = 0.0f;
      car->steering = 0.0f;
      car->brake = 1.0f;
      return;
    }
  }

  // SteerTowards takes the direction from the target to the car.
  qzVector3 away = position - targetPosition;
  away.Normalize();
  const float unmet = car->SteerTowards(away);

  DriveSpeed(*car, speed, unmet, dt);
  AimAndFire(*car, position, dt);
}
