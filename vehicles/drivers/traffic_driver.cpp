#include "vehicles/drivers/traffic_driver.h"

#include <algorithm>
#include <cmath>

#include "effects/messages/entity_messages.h"
#include "engine/maths/geometry.h"
#include "engine/maths/matrix.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/player.h"
#include "vehicles/drivers/remote_driver.h"
#include "world/session/frame_messages.h"

namespace {

constexpr float kStartSpeed = 50.0f;
constexpr float kMaxHitTime = 2.0f;
constexpr float kHitTimePerHit = 0.5f;
// A traffic car reaches its next node within seconds (the sample city's
// nodes stand 600 apart at most; it drives at up to 139 a second). One that
// has reached none for this long, waiting at no red light, is lost: backed
// into a yard with its tail wedged it backs up for good, and off the road
// between buildings it grinds along a wall too fast to count as stuck. Out
// of every view it is put back on its road, as a stuck racer is.
constexpr float kLostSeconds = 15.0f;
// Off the road by more than 50 units it steers back onto the segment.
constexpr float kOffRoadSq = 2500.0f;

template <void (qzTrafficDriver::*Operation)()>
int32_t Call(qzTrafficDriver& driver, void*, int32_t, int32_t) {
  (driver.*Operation)();
  return 1;
}
int32_t OnUpdate(qzTrafficDriver& driver, void* data, int32_t size, int32_t) {
  if (const auto* update = PayloadAs<qzUpdate>(data, size)) driver.Update(update->time);
  return 1;
}

}  // namespace

qzTrafficDriver::qzTrafficDriver() {
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, Call<&qzTrafficDriver::OnSceneAdd>);
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, Call<&qzTrafficDriver::OnSceneDel>);
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, OnUpdate);
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, Call<&qzTrafficDriver::OnRender>);
  player = NewDriverPlayer(loosePlayer_);
}

qzTrafficDriver::~qzTrafficDriver() {
  if (current_) OnSceneDel();
}

qzRoadNode* qzTrafficDriver::Partner(const qzRoadNode* node) const {
  if (!node || !pathData_ || node->value < 0 || static_cast<size_t>(node->value) >= pathData_->nodes.size())
    return nullptr;
  return &pathData_->nodes[static_cast<size_t>(node->value)];
}

void qzTrafficDriver::Claim(qzRoadNode* node, int32_t amount) {
  // The world may have been released first (the session goes): its nodes are gone.
  if (!node || (roadGraph_ && !roadGraph_->Holds(node))) return;
  node->occupancy += amount;
  if (qzRoadNode* partner = Partner(node)) partner->occupancy += amount;
}

void qzTrafficDriver::OnSceneDel() {
  Claim(current_, -1);
  current_ = nullptr;
}

void qzTrafficDriver::Start(qzRoadGraph* roadGraph, qzRoadGraph* pathData, qzRoadNode* startNode, int32_t previousValue,
                            int32_t entityId) {
  AddToScene(entityId);
  roadGraph_ = roadGraph;
  pathData_ = pathData;
  previousNodeMemory = previousValue;
  Claim(current_, -1);
  current_ = startNode;
  Claim(current_, 1);
  next_ = current_ ? current_->PickNextNode(previousNodeMemory, nullptr, true) : nullptr;
  if (!next_) next_ = current_;
  qzCar* car = GetCar();
  if (car && current_) {
    qzVector3 forward = current_->position - next_->position;
    forward.Normalize();
    qzMatrix facing;
    qzMatrix::FromForward(forward, facing);
    qzQuaternion rotation;
    rotation.FromMatrix(facing);
    car->SetPlacement(current_->position, rotation, qzVector3(0.0f, 0.0f, -kStartSpeed));
  }
  stuckTime = reverseTime = hitTime = 0.0f;
  sinceMovedOn = 0.0f;
  // Racers' sensors steer round cars that do not ram.
  if (car) car->ram = 0;
}

void qzTrafficDriver::OnCarHit() {
  hitTime = std::min(hitTime + kHitTimePerHit, kMaxHitTime);
  qzCar* car = GetCar();
  if (!car) return;
  car->steering = car->steering > 0.0f ? 1.0f : -1.0f;
  car->steeringAngle = car->Type()->steeringAngle * car->steering;
}

void qzTrafficDriver::Update(float dt) {
  qzCar* car = GetCar();
  if (!car || !current_ || !next_) return;

  sinceMovedOn += dt;
  // 1. Shaken by a hit: hands off for a while.
  if (hitTime > 0.0f) {
    hitTime -= dt;
    car->ClearControls();
    return;
  }

  // 2-4. Steer for the next node, or back onto the road when far off it.
  qzVector3 position, velocity;
  car->GetPosition(position);
  car->GetVelocity(velocity);
  const float speed = velocity.Length();
  if (sinceMovedOn > kLostSeconds && !SeenFromAView(position)) {
    PutBackOnRoad(*car, current_->position, next_->position, kStartSpeed);
    stuckTime = reverseTime = sinceMovedOn = 0.0f;
    return;
  }
  float t = 0.0f;
  const qzVector3 road = next_->position - current_->position;
  if (SegmentPointDistanceSq(current_->position, road, position, t) > kOffRoadSq)
    aimPoint = current_->position + road * t;
  else aimPoint = next_->position;
  qzVector3 towards = position - aimPoint;
  towards.Normalize();
  const float e = car->SteerTowards(towards);

  // 5. Speed, backing up and the gear.
  if (reverseTime > 0.0f) {
    car->throttle = throttleLimit;
    car->brake = 0.0f;
    car->gear = -1;
    reverseTime -= dt;
  } else if (speed < speedLimit) {
    if (speed > kCruiseSpeed) {
      car->throttle = std::clamp(1.0f - 6.0f * e, 0.0f, 1.0f) * throttleLimit;
      car->brake = std::clamp(6.0f * e - 1.0f, 0.0f, 1.0f);
    } else {
      car->throttle = throttleLimit;
      car->brake = 0.0f;
    }
    if (speed < kStuckSpeed) {
      stuckTime += dt;
      if (stuckTime > kStuckSeconds) reverseTime = kReverseSeconds;
    } else {
      stuckTime = 0.0f;
    }
    car->gear = car->ChooseGear(0.0f);
  } else {
    car->throttle = 0.0f;
    car->brake = std::clamp(6.0f * e - 1.0f, 0.0f, 1.0f);
    car->gear = car->ChooseGear(0.0f);
  }

  // 6. Near the next node: on to the one after it, or wait for one.
  const qzVector3 d = next_->position - position;
  const float reach = speed * 0.85f + 50.0f;
  if (reach * reach > Dot(d, d)) {
    qzRoadNode* after = next_->PickNextNode(previousNodeMemory, current_, false);
    if (!after) {
      car->throttle = 0.0f;
      car->brake = 1.0f;
      stuckTime = reverseTime = 0.0f;
      sinceMovedOn = 0.0f;
      return;
    }
    Claim(current_, -1);
    current_ = next_;
    Claim(current_, 1);
    next_ = after;
    sinceMovedOn = 0.0f;
  }
}
