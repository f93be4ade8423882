// qzCar's fixed-step driving update and the engine, gear and steering
// operations drivers call. All arithmetic stays in 32-bit floats so every
// machine integrates the same numbers.
#include <algorithm>
#include <cmath>

#include "effects/messages/entity_messages.h"
#include "engine/maths/scalar.h"
#include "engine/physics/physics_world.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_light.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "vehicles/weapons/car_weapon.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

const qzVector3 kUp(0.0f, 1.0f, 0.0f);

// A world direction in the axes of the frame.
qzVector3 ToLocal(const qzMatrix& frame, const qzVector3& v) {
  // The rows are the frame's axes, so three dot products undo its rotation without an inverse.
  // This holds only while the rows have unit length and stand at right angles; the translation row
  // is not used.
  return qzVector3(Dot(v, MatrixRow(frame, 0)), Dot(v, MatrixRow(frame, 1)), Dot(v, MatrixRow(frame, 2)));
}

// The table starts at reverse, so gear -1 reads entry 0, neutral entry 1 and first gear entry 2. A
// gear outside the table has ratio 0 and so gives no drive.
float GearRatio(const qzCarType& type, int32_t gear) {
  const int64_t i = static_cast<int64_t>(gear) + 1;
  if (i < 0 || i >= static_cast<int64_t>(type.gearRatios.size())) return 0.0f;
  return type.gearRatios[static_cast<size_t>(i)];
}

// Builds the rotation from the z axis alone, so whatever roll the source had is lost. A zero
// vector has no direction to normalize and returns the quaternion as constructed.
qzQuaternion Upright(const qzVector3& z) {
  qzVector3 forward = z;
  qzQuaternion q;
  if (forward.Length() <= 0.0f) return q;
  forward.Normalize();
  qzMatrix m;
  qzMatrix::FromForward(forward, m);
  q.FromMatrix(m);
  q.Normalize();
  return q;
}

bool NetworkClient() { return g_gameSession && g_gameSession->IsClient(); }

}  // namespace

// Three wheels must have touched within the last 0.15 s, which bridges short hops over bumps. A
// wreck with health 0 never counts as in contact, so it gets no grip, drive or brakes.
bool qzCar::HasWheelContact() const {
  if (health == 0.0f) return false;
  int touching = 0;
  for (const qzCarWheel& wheel : wheels_)
    if (wheel.sinceContact <= 0.15f) ++touching;
  return touching >= 3;
}

// Full steering below a speed of 30, falling to a tenth at 305, since 0.0036363637 is 1/275. At
// 167.5 with the pedal at 0, e is 0.5 and the factor 1.05 - 0.45 = 0.6; full throttle takes off
// another 0.05.
float qzCar::SpeedSteerFactor(const qzVector3& localVelocity) const {
  const float s = localVelocity.Length();
  if (s < 30.0f) return 1.0f;
  const float e = Clamp((s - 30.0f) * 0.0036363637f, 0.0f, 1.0f);
  return Clamp(1.05f - 0.9f * e - 0.05f * pedal, 0.1f, 1.0f);
}

// Works back from the road speed at each wheel to the engine. Forward is negative z, so z -20 on a
// radius of 0.4 is 50 rad/s; with gear ratio 2 and differential 3 that is 300 rad/s, about 2865
// rpm. ChooseGear calls it for gears that are not engaged.
float qzCar::EngineRpm(int32_t forGear) const {
  const qzMatrix rotation = body_->GetRotation();
  float sum = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const qzVector3 velocity = ToLocal(rotation, body_->GetPointVel(type_->wheelPosition[i]));
    sum += (-1.0f / type_->wheelRadius[i]) * velocity.z * GearRatio(*type_, forGear) * type_->differentialRatio *
           60.0f / 6.2831855f;
  }
  const float mean = sum / 4.0f;
  // First and reverse idle at 1000 rpm, so a standing car still has torque to pull away. The other
  // gears have no floor and go negative when the wheels turn against them.
  if ((forGear == 1 || forGear == -1) && mean < 1000.0f) return 1000.0f;
  return mean;
}

float qzCar::Torque(float rpm) const {
  const int32_t count = static_cast<int32_t>(type_->torqueCurve.size());
  if (count == 0) return 0.0f;
  const float scaled = rpm * 0.002f;
  // The ends are tested as floats before the cast, so a huge rpm cannot overflow the integer. At
  // 1250 rpm i is 2 and f 0.5, halfway between entries 2 and 3. Beyond the last entry the curve
  // stays flat, and negative rpm uses entry 0.
  const int32_t i =
      scaled >= static_cast<float>(count - 1) ? count - 1 : (scaled <= 0.0f ? 0 : static_cast<int32_t>(scaled));
  const float f = Clamp((rpm - 500.0f * static_cast<float>(i)) * 0.002f, 0.0f, 1.0f);
  const int32_t j = std::min(i + 1, count - 1);
  const float ti = type_->torqueCurve[static_cast<size_t>(i)];
  const float tj = type_->torqueCurve[static_cast<size_t>(j)];
  return type_->torqueScale * (ti + f * (tj - ti));
}

// Picks the forward gear with the most drive at the present speed, a tie going to the higher one.
// Without wheel contact the road speed says nothing about the engine, so the gear stays.
int32_t qzCar::ChooseGear(float hysteresis) const {
  if (!HasWheelContact()) return gear;
  int32_t result = 1;
  float best = -100000.0f;
  for (int32_t g = 1; g <= type_->forwardGears; ++g) {
    const float d =
        Torque(EngineRpm(g)) * GearRatio(*type_, g) * type_->transmissionEfficiency * type_->differentialRatio;
    if (d >= best) {
      result = g;
      best = d;
      // The bonus raises the mark only for the gears tried after this one, so it holds back shifts
      // up, not down: with 0.1 and a drive of 1000 in the current gear, a higher gear needs 1100.
      // The gear just below top gets no bonus.
      if (g == gear && g != type_->forwardGears - 1) best = d * (1.0f + hysteresis);
    }
  }
  return result;
}

// With local z above 0 this is a true angle, such as 0.785 for x and z both 1. Any other direction
// counts as one radian towards the side of x. Reverse flips the sign, and neutral gives 0.
float qzCar::AngleTo(const qzVector3& direction) const {
  const qzVector3 local = ToLocal(body_->GetRotation(), direction);
  const float angle = local.z > 0.0f ? std::atan(local.x / local.z) : SignOf(local.x);
  return angle * static_cast<float>(gear > 0 ? 1 : (gear < 0 ? -1 : 0));
}

float qzCar::SteerTowards(const qzVector3& direction) {
  const float c =
      (collisionCountdown > 0.0f && hitByNonRammer) ? 0.0f : qzSafeRatio(AngleTo(direction), steeringFactor);
  const float limit = steeringFactor < 0.5f ? 0.9f : 1.0f;
  steering = Clamp(c, -limit, limit);
  steeringAngle = steering * type_->steeringAngle;
  return std::fabs(c) - std::fabs(steering);
}

int32_t qzCar::OnUpdate(const qzUpdate* update) {
  // Update divides by dt, so a zero step must not reach it; negative and non-finite times are
  // dropped as well.
  if (update && std::isfinite(update->time) && update->time > 0.0f) Update(update->time);
  return 1;
}

// The driving block takes the body's velocity into the car's axes, changes it there, turns the
// car, then writes velocity and pose back. It runs only while the body is awake; lamps, timers,
// sounds and damage parts run for a sleeping car too.
void qzCar::Update(float dt) {
  const qzCarType& type = *type_;
  if (health == 0.0f) wreckTime += dt;

  // 1. A weapon out of ammunition goes.
  if (weapon_ && weapon_->AmmoFraction() == 0.0f) SetWeapon(nullptr);

  // 2, 3. Waking and the chassis's collision bits.
  if (!driveable) {
    // Overrides whatever the driver set, on each step, and keeps the body awake so that the dead
    // car rolls out under a light brake.
    throttle = 0.0f;
    brake = 0.25f;
    body_->Enable();
  }
  if (throttle != 0.0f || steering != 0.0f || handbrake != 0.0f || boost.Working()) body_->Enable();
  const bool enabled = body_->IsEnabled();
  box_->SetCategoryBits(0x204);
  box_->SetCollideBits(enabled ? 7 : 4);

  // 4, 5. The drift-rotated working frame.
  qzMatrix frame = DriftFrame();
  qzVector3 position = MatrixRow(frame, 3);
  qzQuaternion orientation;
  orientation.FromMatrix(frame);
  orientation.Normalize();
  qzVector3 local = ToLocal(frame, body_->GetLinearVel());
  const bool contact = HasWheelContact();
  const bool grounded = contact || bodySinceContact < 0.05f;
  const float speed = local.Length();

  if (enabled) {
    // 7, 8. Mass and grip.
    body_->SetMass(type.mass);
    // Grip eats sideways speed. Without handbrake a fixed share goes: at dt 0.02, 50 falls to 40.
    // With full handbrake the loss is capped, and 50 falls only to 45, so the car slides. Up to 25
    // both give the same.
    if (contact)
      local.x = LerpClamped(LerpClamped(local.x, 0.0f, 10.0f * dt),
                            local.x - Clamp(local.x, -25.0f, 25.0f) * 10.0f * dt, handbrake);
    // 9. Deceleration tilts the chassis.
    qzVector3 angular = body_->GetAngularVel();
    // Must come before previousLocalVelocity is overwritten below.
    const qzVector3 decel = (previousLocalVelocity - local) / dt;
    deceleration_ = decel;
    // Forward is negative z, so braking gives a negative value and may tilt the chassis twice as
    // far as speeding up: the limits are reached at 200 and 100 units per second squared.
    pitchTilt = LerpClamped(pitchTilt, Clamp(decel.z * 0.00025f, -0.05f, 0.025f), 10.0f * dt);
    previousLocalVelocity = local;

    // 10-12. Boost, steering.
    if (boost.Working() && gear != -1) throttle = 1.0f;
    const float targetSteering = steering * type.steeringAngle;
    // Uses the pedal of the step before, as pedal is eased only on the next line.
    steeringFactor = SpeedSteerFactor(local);
    pedal = LerpClamped(pedal, throttle - brake, 3.0f * dt);
    // Direct steering takes the wheels to the target at once. Otherwise they return towards centre
    // three times as fast as they turn in.
    if (directSteering) steeringAngle = targetSteering;
    else
      steeringAngle = LerpClamped(steeringAngle, targetSteering,
                                  std::fabs(steeringAngle) >= std::fabs(targetSteering) ? 15.0f * dt : 5.0f * dt);

    // 13. Drift.
    if (contact) {
      // The twelfth power leaves almost nothing short of full lock: 0.9 of it gives 0.28, half of
      // it 0.0002. Where steeringFactor is above 0.5, at lower speeds, the handbrake is needed
      // too.
      float a = std::pow(Clamp(qzSafeRatio(std::fabs(steeringAngle), type.steeringAngle), 0.0f, 1.0f), 12.0f);
      if (steeringFactor > 0.5f) a *= Clamp(handbrake, 0.0f, 1.0f);
      const float r = LerpClamped(a, 0.0f, 2.0f * collisionCountdown);
      // The handbrake feeds the present drift back doubled, so a slide keeps growing until it
      // reaches the steering limit. A recent collision suppresses only the steering part, fully
      // from a countdown of 0.5 up.
      const float goal =
          r * steeringAngle + Clamp(2.0f * driftAngle, -type.steeringAngle, type.steeringAngle) * handbrake;
      // Drift builds up, or changes side, at rate 5. It fades at rate 10, but at only 1 under full
      // handbrake, which holds the slide.
      if (std::fabs(goal) >= std::fabs(driftAngle) || SignOf(goal) != SignOf(driftAngle))
        driftAngle = LerpClamped(driftAngle, goal, 5.0f * dt);
      else driftAngle = LerpClamped(driftAngle, goal, LerpClamped(1.0f, 0.1f, handbrake) * 10.0f * dt);
    }

    // 14. Roll tilt.
    rollTilt = LerpClamped(rollTilt, std::pow(1.0f - steeringFactor, 0.4f) * targetSteering * 0.1f, 2.0f * dt);

    // 15. The yaw step: a bicycle turning about its rear axle.
    if (contact) {
      // The front axle point moves along the steered direction and the rear one straight along the
      // velocity; the line through the moved points is the new heading. A standing car moves
      // neither point and so does not turn.
      const qzVector3 front(0.0f, type.frontAxleCentre.y, type.frontAxleCentre.z);
      const qzVector3 rear(0.0f, type.rearAxleCentre.y, type.rearAxleCentre.z);
      const qzVector3 d = local * dt;
      qzMatrix turn;
      turn.RotateAxis(kUp, steeringFactor * steeringAngle);
      const qzVector3 frontMoved = front + d.TransformNormal(turn);
      const qzVector3 rearMoved = rear + d;
      // Rear minus front, because the car's z axis points backwards.
      qzVector3 heading = rearMoved - frontMoved;
      heading.y = 0.0f;
      if (heading.Length() > 0.0f) {
        heading.Normalize();
        qzMatrix delta;
        qzMatrix::FromForward(heading, delta);
        qzQuaternion dq;
        dq.FromMatrix(delta);
        qzMatrix old;
        orientation.ToMatrix(old);
        // Moves the origin to the rear axle with the old rotation and, below, back with the new
        // one. The rear axle stays in place and the nose swings; without this the car would spin
        // about its origin.
        position = position + rear.TransformNormal(old);
        qzQuaternion turned;
        dq.Multiply(orientation, turned);
        turned.Normalize();
        orientation = turned;
        qzMatrix now;
        orientation.ToMatrix(now);
        position = position - rear.TransformNormal(now);
      }
    }

    // 16. The engine.
    const float torqueTop = 500.0f * static_cast<float>(type.torqueCurve.size());
    // In gear on the ground the wheels set the revs, and the displayed value trails behind. In the
    // air or in neutral the engine revs freely from the displayed value: full throttle adds 2000
    // rpm a second in gear and 6000 in neutral.
    if (contact && gear != 0) {
      engineRpm = EngineRpm(gear);
      displayRpm = LerpClamped(displayRpm, engineRpm, 3.0f * dt);
    } else {
      const float x = gear != 0 ? LerpClamped(-1.0f, 1.0f, throttle) : LerpClamped(-2.0f, 3.0f, throttle);
      // min(max()), not a clamp: a one-entry curve makes the range empty.
      engineRpm = std::min(std::max(displayRpm + x * 2000.0f * dt, 1000.0f), torqueTop);
      displayRpm = engineRpm;
    }

    // Taken after the yaw step on purpose: the velocity kept its local values, so turning it back
    // through the new rotation bends the car's path along with its nose.
    qzMatrix rotation;
    orientation.ToMatrix(rotation);
    const qzVector3 forward = MatrixRow(rotation, 2).Negated();

    // 17. Brakes.
    if (contact) {
      // Negative revs mean the wheels turn against the gear, as when rolling backwards in second;
      // that brakes fully whatever the pedal says.
      float b = engineRpm < 0.0f ? 1.0f : brake;
      // Adds engine braking when off the throttle, a light handbrake share and the scrub of turned
      // wheels at speed. Coasting straight with no input still brakes at 0.125.
      b += 0.125f * Clamp(handbrake, 0.0f, 1.0f) + 0.125f * (1.0f - Clamp(throttle, 0.0f, 1.0f)) +
           0.5f * std::fabs(targetSteering) * (1.0f - steeringFactor);
      b = std::min(b, 1.0f);
      // At low speed a force could overshoot zero and push the car the other way, so there a share
      // b of the speed is taken off directly.
      if (std::fabs(local.z) > 10.0f)
        body_->AddForce(
            qzVector3(0.0f, 0.0f, -SignOf(local.z) * type.brakePower * b * 200000.0f).TransformNormal(rotation));
      else local.z = LerpClamped(local.z, 0.0f, b);
    }

    // 18, 19. Drag and spin damping.
    qzVector3 drag = local * (-type.aeroFriction * local.Length());
    // Air drag acts on all axes and grows with the square of the speed. Rolling drag needs the
    // ground and works only along the car.
    if (contact) drag.z += -type.rollFriction * local.z;
    body_->AddForce(drag.TransformNormal(rotation));
    angular = angular - angular * (type.rotationalFriction * dt);
    angular = qzVector3(Clamp(angular.x, -8.0f, 8.0f), Clamp(angular.y, -8.0f, 8.0f), Clamp(angular.z, -8.0f, 8.0f));

    // 20. Drive.
    const float k = boost.Working() ? 1.0f + (boost.multiplier - 1.0f) * 0.5f : 1.0f;
    // k passes on half of the boost's gain: a multiplier of 3 doubles the drive.
    if (contact && throttle != 0.0f) {
      const float torque = Torque(engineRpm);
      for (int i = 0; i < 4; ++i) {
        // Each wheel adds its own force: full throttle without boost, gear ratio 2, efficiency
        // 0.8, differential 3, torque 300 and radius 0.4 give 126000. The sign of the gear ratio
        // decides the direction.
        const float magnitude = k * throttle * GearRatio(type, gear) * type.transmissionEfficiency *
                                type.differentialRatio * torque / type.wheelRadius[i] * 35.0f;
        body_->AddForce(forward * magnitude);
      }
    }

    // 21, 22. Back to the body; a driveable car keeps no roll or pitch.
    body_->SetLinearVel(local.TransformNormal(rotation));
    body_->SetAngularVel(angular);
    body_->SetPosition(position);
    if (driveable) {
      // The rotation worked on so far is that of the drift frame, so the drift angle is applied
      // before the heading goes to the body. A car that is not driveable skips this and tumbles as
      // the physics turns it.
      qzMatrix back = rotation;
      back.PreRotateAxis(kUp, driftAngle);
      body_->SetQuaternion(Upright(MatrixRow(back, 2)));
    }

    // 23. Wheels.
    const qzMatrix bodyMatrix = body_->GetTransform();
    qzMatrix steer;
    steer.RotateAxis(kUp, steeringAngle);
    for (int i = 0; i < 4; ++i) {
      qzCarWheel& wheel = wheels_[i];
      // A wheel sinks at 5 units a second until it hangs 1.75 below its mount.
      wheel.suspension = std::max(wheel.suspension - 5.0f * dt, -1.75f);
      qzMatrix m;
      if (i < 2) m = steer;  // the front pair steers
      m.m[3][0] = wheel.attachment.x;
      m.m[3][1] = wheel.attachment.y + wheel.suspension;
      m.m[3][2] = wheel.attachment.z;
      const qzMatrix world = m * bodyMatrix;
      const qzVector3 at = MatrixRow(world, 3);
      wheel.geom->SetPosition(at);
      const float radius = type.wheelRadius[i];
      if (contact) {
        // On the ground the spin comes from how far the wheel really moved since the last step, so
        // worldPosition must be replaced only after this, at the end of the loop.
        const qzVector3 moved = ToLocal(bodyMatrix, (at - wheel.worldPosition) / dt);
        wheel.spinSpeed = -moved.z / radius;
        wheel.spinAngle -= wheel.spinSpeed * dt;
      } else {
        // Off the ground the wheel has no road to follow and eases, over a few seconds, towards a
        // speed set by throttle, gear and torque.
        const float target = type.differentialRatio / radius * GearRatio(type, gear) * type.transmissionEfficiency *
                             throttle * k * Torque(engineRpm);
        wheel.spinSpeed += (target - wheel.spinSpeed) * Clamp(dt / 3.0f, 0.0f, 1.0f);
        wheel.spinAngle -= wheel.spinSpeed * dt / 30.0f;
      }
      wheel.worldPosition = at;
    }
    if (mesh_) {
      mesh_->SetPosition(body_->GetPosition());
      mesh_->SetQuaternion(body_->GetQuaternion());
    }

    // 24. Trails, timers, crash, dust, fader, lean and the impact and flip test.
    for (qzCarWheel& wheel : wheels_) wheel.sinceContact += dt;
    bodySinceContact += dt;
    crashTimer -= dt;
    collisionCountdown -= dt;
    StepTrails(speed);
    PlayCrash();
    StepDust(dt, SkidCondition(speed, targetSteering));
    damageImpact = LerpClamped(damageImpact, qzVector3(), 5.0f * dt);
    sparkTimer -= dt;
    if (dust) {
      if (boost.Working() && driveable) boostFader = LerpClamped(boostFader, 1.0f, Clamp(dt, 0.0f, 1.0f));
      else boostFader = std::max(boostFader - dt * 0.6666667f, 0.0f);
    }
    // The chassis leans with a sideways slide, measured against the wheels'
    // angle. A sideways speed under a unit a second is the solver's rounding,
    // not a slide: divided by wheels that point (nearly) straight ahead it
    // threw the chassis to its full lean on a straight road, from about
    // 36 km/h up, to one side or the other by the rounding's sign.
    const bool sliding = std::fabs(local.x) >= 1.0f;
    // The full lean needs a speed of 100 or more; at 50 a slide to the limit leans the chassis
    // half way.
    const float leanTarget =
        driveable && sliding ? std::min(speed * 0.01f, 1.0f) * Clamp(qzSafeRatio(local.x, steeringAngle), -1.0f, 1.0f)
                             : 0.0f;
    lean = LerpClamped(lean, leanTarget, 2.0f * dt);
    const qzVector3 velocity = body_->GetLinearVel();
    checkTimer -= dt;
    // A positive checkTimer holds the impact and flip test off, and cars away from all views skip
    // it.
    if (checkTimer <= 0.0f && NearAView(body_->GetPosition())) {
      const float d = (previousVelocity - velocity).Length();
      // A jump in velocity within one step is treated as a crash. Damage starts past 30 and tops
      // out at 25 from 230 up; a change of 130 costs 12.5.
      if (d > 30.0f) {
        qzDamageMessage hit;
        hit.source = this;
        hit.kind = qzDamageExplosion;
        hit.amount = Clamp((d - 30.0f) * 0.005f, 0.0f, 1.0f) * 25.0f;
        hit.direction = (previousVelocity - velocity) / d;
        HandleMessage(qzDamageMessageMessage.id, &hit, sizeof hit, 0);
      }
      // A network client leaves this decision alone. A change above 100, or an up axis more than
      // 60 degrees from vertical, ends driving.
      if (!NetworkClient()) {
        if (d > 100.0f) driveable = 0;
        if (MatrixRow(GetDriverMatrix(true, true, false), 1).y < 0.5f) driveable = 0;
      }
    }
    // Stored even when the test was skipped, so the next comparison spans a single step and not a
    // gradual change.
    previousVelocity = velocity;
  }

  // 25. The field of view of the camera that follows the car.
  if (g_gameSession && g_gameSession->camera) {
    qzEntityCamera& camera = *g_gameSession->camera;
    const bool follows = camera.targetId == GetId() || (playerId_ && camera.targetId == playerId_);
    if (follows && GetId() != 0) {
      const float v = body_->GetLinearVel().Length();
      if (camera.mode < 10) {
        // The factor 0.36 turns speed into km/h, and e reaches 1 at 250 km/h. Squaring keeps the
        // view narrow at town speeds: 125 km/h gives 55 degrees, 250 gives 100.
        const float e = v * 0.36f * 0.004f;
        const float wide = LerpClamped(40.0f, 100.0f, e * e) * kPi / 180.0f;
        camera.SetFov(LerpClamped(camera.Fov(), wide, 2.0f * dt));
      } else {
        camera.SetFov(75.0f * kPi / 180.0f);
      }
    }
  }

  // 26. Lamps.
  StepLights(dt);

  // 27. Race timer, peak speed, the camera's lead vector, the boost.
  if (!checkpoints.empty()) {
    qzDriver* driver = GetDriver();
    if (driver && driver->inputEnabled) checkpointTimer -= dt;
  }
  peakSpeed = std::max(peakSpeed, std::fabs(local.z));
  // The lead vector drops with the car eight times as fast as it builds up.
  smoothedVelocity =
      LerpClamped(smoothedVelocity, local, local.Length() <= smoothedVelocity.Length() ? 2.0f * dt : 0.25f * dt);
  boost.Update(dt);

  // 28. Righting a car on its back.
  const qzMatrix now = body_->GetTransform();
  // Counts as on its back once the up axis is about 84 degrees or more from vertical. The timer
  // runs only on the ground and four times as fast below a speed of 100, so righting comes after
  // 1.25 s there instead of 5 s.
  if (now.m[1][1] >= 0.1f) {
    flippedTimer = 0.0f;
  } else if (grounded) {
    flippedTimer += speed >= 100.0f ? dt : 4.0f * dt;
  }
  if (flippedTimer > 5.0f && driveable && health > 0.0f) Unflip();

  // 29. Engine and skid sounds.
  DriveSounds(dt, contact, speed);

  // 30. Damage parts swing, break and fall.
  StepDamageParts(dt);

  // 31. The headlight projector rides the chassis.
  if (light_) {
    const qzMatrix m = GetDriverMatrix(true, true, true);
    // Without headlight mounts the mean is never divided and the lamp sits at the matrix origin.
    qzVector3 mean;
    for (const qzCarLightMount& mount : type.headlights) mean = mean + mount.point;
    if (!type.headlights.empty()) mean = mean / static_cast<float>(type.headlights.size());
    light_->position = qzVector3(mean.x, mean.y, 0.0f).Transform(m);
    light_->rotation.FromMatrix(m);
    light_->fieldOfView = 0.5f * kPi / 2.0f;
    light_->on = lights;
  }

  // 32. The view riding this car.
  ShowInViews();

  // 33. Network correction and state.
  if (enabled) {
    if (NetworkClient()) {
      // The error is paid off a little each step instead of in one visible jump: with 10 units
      // left and dt 0.02 the body moves 0.2 and 9.8 remain.
      const qzVector3 left = LerpClamped(positionError, qzVector3(), dt);
      body_->SetPosition(body_->GetPosition() + (positionError - left));
      positionError = left;
      qzQuaternion rest;
      rotationError.Slerp(qzQuaternion(), Clamp(4.0f * dt, 0.0f, 1.0f), rest);
      qzQuaternion restInverse, applied, q;
      rest.Conjugate(restInverse);
      // The part of the rotation error paid off now is the whole error times the inverse of what
      // remains, the counterpart of the subtraction above.
      rotationError.Multiply(restInverse, applied);
      body_->GetQuaternion().Multiply(applied, q);
      q.Normalize();
      body_->SetQuaternion(q);
      rotationError = rest;
    } else if (g_gameSession && g_gameSession->hostScene) {
      // The host sends more often the faster the car goes: each 0.2 s standing, 0.1 s from a speed
      // of 500, and half as often in the background. The controlling client has its own timer at
      // twice the normal rate.
      sendTimer -= dt;
      clientSendTimer -= dt;
      const float v = body_->GetLinearVel().Length();
      if (sendTimer < 0.0f) {
        SendState(0);
        sendTimer = LerpClamped(0.1f, 0.05f, v * 0.002f) * (background ? 4.0f : 2.0f);
      }
      if (controllingClient && clientSendTimer < 0.0f) {
        SendState(controllingClient);
        clientSendTimer = LerpClamped(0.1f, 0.05f, v * 0.002f);
      }
    }
  }
}
