#include "vehicles/drivers/race_driver.h"

#include <algorithm>
#include <cmath>

#include "effects/messages/entity_messages.h"
#include "engine/maths/geometry.h"
#include "engine/maths/matrix.h"
#include "engine/maths/random.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "script/messages/orientation_message.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/computer_weapons.h"
#include "vehicles/drivers/player.h"
#include "vehicles/drivers/remote_driver.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

constexpr uint32_t kSensorCategory = 16;
constexpr uint32_t kSensorCollide = 0x200;  // cars
constexpr uint32_t kSensorFlags = qzGeomPassive | qzGeomProbe;
constexpr float kMaxSpeed = 1601.25f;
constexpr float kCruise = 166.66666f;  // 600 km/h: full throttle below it
constexpr float kGearHysteresis = 0.45f;
constexpr float kOnRoadSq = 6400.0f;  // within 80 units it aims at the next node
constexpr float kLastNodeSq = 2500.0f;
constexpr float kReplacedSpeed = 100.0f;
constexpr float kFarAway = 1.0e10f;
// The speed a racer may carry round a corner of the route, or into the turn
// it is making, is kCornerTurn over the turn's angle (radians): 70 round a
// right angle, where the Scooter, whose steering weakens with speed, still
// turns inside the city's 40-unit streets (a wall met at over 100 leaves a
// car undriveable, and a racer that turned in at 150 met the far side's);
// a bend of a few degrees sets no limit. It is to be down to that at the
// corner, braking at kRacerBraking units per second per second on the way
// (the car brakes at 650 while its wheels touch the ground, and they leave
// it over bumps); at the route's end it has stopped, as it brakes for good
// there.
constexpr float kCornerTurn = 110.0f;
constexpr float kRacerBraking = 400.0f;
// A corner the route moved on from stays ahead of the car until it is this
// far along the road out; only the last few within this reach count.
constexpr float kCornerLeft = 40.0f;
constexpr float kCornerNear = 250.0f;
// The car starts its turn before the corner's node: it is to be down to the
// corner's speed this far short of it.
constexpr float kTurnIn = 60.0f;
constexpr size_t kCornersBehind = 3;
// Brake by the overspeed: full at this much over the speed it may go.
constexpr float kFullBrakeOver = 10.0f;

template <void (qzRaceDriver::*Operation)()>
int32_t Call(qzRaceDriver& driver, void*, int32_t, int32_t) {
  (driver.*Operation)();
  return 1;
}
int32_t OnUpdate(qzRaceDriver& driver, void* data, int32_t size, int32_t) {
  if (const auto* update = PayloadAs<qzUpdate>(data, size)) driver.Update(update->time);
  return 1;
}
int32_t OnAddTarget(qzRaceDriver& driver, void* data, int32_t size, int32_t) {
  if (const auto* id = PayloadAs<int32_t>(data, size)) driver.OnAddTarget(*id);
  return 1;
}
int32_t OnDelTarget(qzRaceDriver& driver, void* data, int32_t size, int32_t) {
  if (const auto* id = PayloadAs<int32_t>(data, size)) driver.OnDelTarget(*id);
  return 1;
}
int32_t OnContact(qzRaceDriver& driver, void* data, int32_t size, int32_t) {
  if (auto* contact = PayloadAs<qzContactInfo>(data, size)) driver.OnContact(*contact);
  return 1;
}

// The horizontal distance between two points.
float Flat(const qzVector3& a, const qzVector3& b) {
  const float x = a.x - b.x, z = a.z - b.z;
  return std::sqrt(x * x + z * z);
}

// The horizontal unit vector from a to b; zero when they stand on one spot.
qzVector3 FlatDirection(const qzVector3& a, const qzVector3& b) {
  const float d = Flat(a, b);
  return d > 0.0f ? qzVector3((b.x - a.x) / d, 0.0f, (b.z - a.z) / d) : qzVector3();
}

// The speed a turn by the angle (radians) may be taken at.
float TurnLimit(float turn) { return turn > 0.0f ? std::min(kCornerTurn / turn, kMaxSpeed) : kMaxSpeed; }

// The speed from which braking at kRacerBraking comes down to `at` within
// `distance`.
float BrakingFrom(float at, float distance) {
  return std::sqrt(at * at + 2.0f * kRacerBraking * std::max(distance, 0.0f));
}

}  // namespace

qzRaceDriver::qzRaceDriver() : sensor_(qzVector3(1.0f, 1.0f, 1.0f)) {
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, Call<&qzRaceDriver::OnSceneAdd>);
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, Call<&qzRaceDriver::OnSceneDel>);
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, OnUpdate);
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, Call<&qzRaceDriver::OnRender>);
  QZ_REGISTER_HANDLER(s_messages, qzAddTargetMessage.id, ::OnAddTarget);
  QZ_REGISTER_HANDLER(s_messages, qzDelTargetMessage.id, ::OnDelTarget);
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, ::OnContact);
  sensor_.SetCategoryBits(kSensorCategory);
  sensor_.SetCollideBits(kSensorCollide);
  sensor_.flags = kSensorFlags;
  sensor_.owner = this;
  sensor_.Disable();
  player = NewDriverPlayer(loosePlayer_);
}

qzRaceDriver::~qzRaceDriver() = default;

void qzRaceDriver::OnSceneAdd() {
  if (g_gameSession) sensor_.AddToWorld(&g_gameSession->World().Physics());
}

void qzRaceDriver::OnSceneDel() {
  Claim(routeIndex_, -1);
  if ((sensor_.flags & qzGeomInSpace) && sensor_.GetWorld()) sensor_.RemoveFromWorld(sensor_.GetWorld());
}

void qzRaceDriver::OnAddTarget(int32_t id) {
  targets.push_back(id);
  targetsChanged = 1;
}

void qzRaceDriver::OnDelTarget(int32_t id) {
  auto found = std::find(targets.begin(), targets.end(), id);
  if (found != targets.end()) targets.erase(found);
  targetsChanged = 1;
}

void qzRaceDriver::OnContact(qzContactInfo& contact) {
  contact.accept = 0;
  qzCar* car = GetCar();
  if (!car) return;
  const auto* other = dynamic_cast<const qzCar*>(contact.otherOwner);
  if (other && (other == car || other->ram)) return;
  qzMatrix inverse;
  car->Body()->GetTransform().GetRigidInverse(inverse);
  const qzVector3 local = contact.position.Transform(inverse);
  avoidance += local.x < 0.0f ? -contact.depth : contact.depth;
}

void qzRaceDriver::Claim(size_t index, int32_t amount) {
  // The world may have been released first (the session goes): its nodes are gone.
  if (index < route_.size() && (!roadGraph_ || roadGraph_->Holds(route_[index]))) route_[index]->occupancy += amount;
}

int32_t qzRaceDriver::NearestNode(const qzVector3& position) const {
  return roadGraph_ ? roadGraph_->FindNearestNode(position, false) : -1;
}

void qzRaceDriver::Start(qzRoadGraph* roadGraph, qzRoadGraph* raceData, int32_t entityId) {
  AddToScene(entityId);
  roadGraph_ = roadGraph;
  raceData_ = raceData;
  qzCar* car = GetCar();
  targets = car ? car->checkpoints : std::vector<int32_t>();

  qzVector3 position, goal;
  bool haveGoal = false;
  if (car) {
    car->GetPosition(position);
    qzQuaternion rotation;
    car->GetOrientation(rotation);
    qzMatrix r;
    rotation.ToMatrix(r);
    const qzVector3 back = qzVector3(0.0f, 0.0f, 1.0f).TransformNormal(r);
    float best = -2.0f;
    for (int32_t id : targets) {
      qzOrientation where;
      SendOrientation(GetScene(), id, &where, 0);
      qzVector3 u = position - where.position;
      u.Normalize();
      const float score = Dot(u, back);
      if (score > best) {
        best = score;
        goal = where.position;
        haveGoal = true;
      }
    }
  }

  Claim(routeIndex_, -1);
  route_.clear();
  routeIndex_ = 0;
  const int32_t nearest = car ? NearestNode(position) : -1;
  if (nearest >= 0) {
    route_.push_back(&roadGraph_->nodes[static_cast<size_t>(nearest)]);
    Claim(0, 1);
  }
  stuckTime = reverseTime = boostTimer = 0.0f;
  startPause = RandomRange(0.25f, 0.5f);
  if (haveGoal) PlanRoute(goal);
  avoidance = steeringOffset = 0.0f;
  targetsChanged = reroute = 0;
}

void qzRaceDriver::PlanRoute(const qzVector3& goal) {
  qzRoadNode* start = nullptr;
  if (reroute || route_.empty()) {
    qzVector3 position;
    if (qzCar* car = GetCar()) {
      car->GetPosition(position);
      const int32_t nearest = NearestNode(position);
      if (nearest >= 0) start = &roadGraph_->nodes[static_cast<size_t>(nearest)];
    }
  } else {
    start = routeIndex_ + 1 < route_.size() ? route_[routeIndex_ + 1] : route_.back();
  }
  const int32_t goalIndex = NearestNode(goal);
  std::vector<qzRoadNode*> found;
  const bool success = start && goalIndex >= 0 &&
                       search_.Find(*roadGraph_, start, &roadGraph_->nodes[static_cast<size_t>(goalIndex)], found);
  Claim(routeIndex_, -1);
  route_.clear();
  routeIndex_ = 0;
  if (success) {
    route_.swap(found);
    Claim(0, 1);
  }
}

void qzRaceDriver::Update(float dt) {
  if (!inputEnabled) return;
  qzCar* car = GetCar();
  if (!car) return;
  qzVector3 position, velocity;
  car->GetPosition(position);
  car->GetVelocity(velocity);
  float speed = velocity.Length();

  // 1. The sensor: a box from the car's middle to speed + 30 ahead of it,
  // widened while it is swerving.
  const float reach = (speed + 30.0f) * 0.5f;
  sensor_.SetHalfExtents(qzVector3((std::fabs(avoidance) + 1.0f) * 10.0f, 10.0f, reach));
  const qzMatrix body = car->Body()->GetTransform();
  sensor_.SetQuaternion(car->Body()->GetQuaternion());
  sensor_.SetPosition(qzVector3(0.0f, 0.0f, -reach).Transform(body));
  if (sensor_.GetWorld()) sensor_.Collide();

  // 2. The swerve fades; the steering follows it smoothly.
  avoidance = std::clamp(LerpClamped(avoidance, 0.0f, dt * 10.0f), -1.0f, 1.0f);
  steeringOffset = LerpClamped(steeringOffset, avoidance, dt * 20.0f);

  // 3. A new plan to the nearest target.
  if ((reroute || targetsChanged) && !targets.empty() && car->driveable) {
    float best = kFarAway;
    qzVector3 goal;
    bool haveGoal = false;
    for (int32_t id : targets) {
      qzOrientation where;
      SendOrientation(GetScene(), id, &where, 0);
      const qzVector3 d = where.position - position;
      if (Dot(d, d) < best) {
        best = Dot(d, d);
        goal = where.position;
        haveGoal = true;
      }
    }
    if (haveGoal) PlanRoute(goal);
    reroute = targetsChanged = 0;
  }

  // 4, 5. Waiting at the start, or at the end of the route.
  if (startPause > 0.0f) {
    startPause -= dt;
    return;
  }
  if (routeIndex_ + 1 >= route_.size()) {
    car->brake = 1.0f;
    return;
  }

  // 6-8. Aim at the next node, or back onto the road when far off it.
  speed = std::min(speed, kMaxSpeed);
  const qzRoadNode* node = route_[routeIndex_];
  const qzRoadNode* next = route_[routeIndex_ + 1];
  float t = 0.0f;
  const qzVector3 road = next->position - node->position;
  if (SegmentPointDistanceSq(node->position, road, position, t) <= kOnRoadSq) aimPoint = next->position;
  else aimPoint = node->position + road * t;
  qzVector3 towards = position - aimPoint;
  towards.Normalize();
  const float e = car->SteerTowards(towards);
  car->steering += steeringOffset;
  car->steeringAngle += car->Type()->steeringAngle * steeringOffset;

  // 9. Boost in bursts while the charge is nearly full.
  boostTimer -= dt;
  if (car->boost.charge > 0.95f) boostTimer = RandomRange(0.5f, 2.0f);
  car->boost.AddCharge(RandomRange(0.0f, 0.1f) * dt);

  // 10, 11.
  if (!car->driveable) {
    stuckTime = reverseTime = 0.0f;
    reroute = 1;
  }
  DriveSpeed(*car, speed, e, dt, position);

  // 12. On to the next node when near it, back to the previous one when that
  // is much nearer.
  const qzVector3 toNext = next->position - position;
  const float nextSq = Dot(toNext, toNext);
  const float onward = speed * 0.425f + 50.0f;
  const bool last = routeIndex_ + 2 == route_.size();
  if (last ? nextSq < kLastNodeSq : nextSq < onward * onward) {
    Claim(routeIndex_, -1);
    ++routeIndex_;
    Claim(routeIndex_, 1);
  } else if (routeIndex_ > 0) {
    const float back = (position - route_[routeIndex_ - 1]->position).Length();
    if (back < std::sqrt(nextSq) - speed * 1.275f) {
      Claim(routeIndex_, -1);
      --routeIndex_;
      Claim(routeIndex_, 1);
    }
  }

  // 13.
  RunWeapons(*car, dt);
}

float qzRaceDriver::CornerSpeed(size_t index) const {
  if (index == 0 || index + 1 >= route_.size()) return kMaxSpeed;
  const qzVector3 in = FlatDirection(route_[index - 1]->position, route_[index]->position);
  const qzVector3 out = FlatDirection(route_[index]->position, route_[index + 1]->position);
  return TurnLimit(std::acos(std::clamp(Dot(in, out), -1.0f, 1.0f)));
}

float qzRaceDriver::TurnSpeed(const qzVector3& position, const qzVector3& forward) const {
  if (routeIndex_ + 1 >= route_.size()) return 0.0f;
  // The turn the car is making now, to the point it steers at.
  const qzVector3 aim = FlatDirection(position, aimPoint);
  const qzVector3 ahead = FlatDirection(qzVector3(), forward);
  float limit = TurnLimit(std::acos(std::clamp(Dot(aim, ahead), -1.0f, 1.0f)));
  // Corners the route has moved on from (nodes close together pass in a
  // step or two) until the car is well along the road out of them.
  const size_t first = routeIndex_ > kCornersBehind ? routeIndex_ - kCornersBehind : 1;
  for (size_t k = first; k <= routeIndex_; ++k) {
    const qzVector3 from = position - route_[k]->position;
    if (Dot(from, from) > kCornerNear * kCornerNear) continue;
    const qzVector3 in = FlatDirection(route_[k - 1]->position, route_[k]->position);
    const qzVector3 out = FlatDirection(route_[k]->position, route_[k + 1]->position);
    if (Dot(from, out) < kCornerLeft) limit = std::min(limit, BrakingFrom(CornerSpeed(k), -Dot(from, in) - kTurnIn));
  }
  // The corners further on, and the route's end, where it stops.
  float distance = Flat(position, route_[routeIndex_ + 1]->position);
  for (size_t k = routeIndex_ + 1; k < route_.size() && BrakingFrom(0.0f, distance - kTurnIn) < limit; ++k) {
    const bool end = k + 1 == route_.size();
    limit = std::min(limit, end ? BrakingFrom(0.0f, distance) : BrakingFrom(CornerSpeed(k), distance - kTurnIn));
    if (!end) distance += Flat(route_[k]->position, route_[k + 1]->position);
  }
  return limit;
}

void qzRaceDriver::DriveSpeed(qzCar& car, float speed, float e, float dt, const qzVector3& position) {
  if (reverseTime > 0.0f) {
    car.throttle = throttleLimit;
    car.brake = 0.0f;
    car.gear = -1;
    car.boost.SetActive(false);
    reverseTime -= dt;
    return;
  }
  // Down to the speed of the corners ahead, harder the more it is over.
  const float turn = TurnSpeed(position, CarForward(car));
  if (speed >= std::min(speedLimit, turn)) {
    car.throttle = 0.0f;
    car.brake =
        std::max(std::clamp(6.0f * e - 1.0f, 0.0f, 1.0f), std::clamp((speed - turn) / kFullBrakeOver, 0.0f, 1.0f));
    car.boost.SetActive(false);
    car.gear = car.ChooseGear(kGearHysteresis);
    return;
  }
  if (speed <= kCruise) {
    car.throttle = throttleLimit;
    car.brake = 0.0f;
  } else {
    car.throttle = std::clamp(1.0f - 6.0f * e, 0.0f, 1.0f) * throttleLimit;
    car.brake = std::clamp(6.0f * e - 1.0f, 0.0f, 1.0f);
  }
  car.boost.SetActive(boostTimer >= 0.0f);

  // Seen by a local player a racer must really stand still to count as
  // stuck; unseen it gives up at walking pace and may be put back on its route.
  const bool seen = SeenFromAView(position);
  if (speed >= (seen ? 10.0f : 100.0f)) {
    stuckTime = 0.0f;
  } else {
    stuckTime += dt;
    if (stuckTime > kStuckSeconds) {
      reroute = 1;
      if (!seen) {
        PutBackOnRoad(car, route_[routeIndex_]->position, route_[routeIndex_ + 1]->position, kReplacedSpeed);
        stuckTime = -2.0f;
      } else {
        reverseTime = kReverseSeconds;
        stuckTime = 0.0f;
      }
    }
  }
  car.gear = car.ChooseGear(kGearHysteresis);
}

void qzRaceDriver::RunWeapons(qzCar& car, float dt) {
  qzVector3 position;
  car.GetPosition(position);
  int32_t targetId = 0;
  if (g_gameSession && g_gameSession->currentGame)
    if (const qzPlayer* local = g_gameSession->currentGame->LocalPlayer()) targetId = local->carId;
  qzTargetMessage target;
  if (targetId != 0) SendTargetMessage(GetScene(), targetId, &target, 0);
  aim.origin = position;
  if (targetId == 0 || car.health == 0.0f || !target.geom) {
    aim.target = 0;
    aim.direction = CarForward(car);
    HoldComputerFire(car);
    return;
  }
  aim.target = aimTargetCopy = targetId;
  qzVector3 to = target.position - position;
  to.Normalize();
  aim.direction = to;
  RunComputerWeaponRules(car, target.position, dt, fireCooldown);
}
