// Our own test car: a car type tuned in memory (no folder, no models) and a
// car that notes every message it is sent, on a physics world of its own or
// the session's; and a flat world of one ground plane at y = 0 stepped as the
// world scene steps it.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/physics/physics_geom.h"
#include "engine/physics/physics_world.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/weapons/car_weapon.h"
#include "world/session/frame_messages.h"
#include "world/session/world_scene.h"

namespace cartest {

// A small car: four gears, a 13-entry torque curve that falls to nothing at
// the rev limit (so a gearbox with hysteresis shifts up), wheels of radius 4
// whose bottoms lie at the body origin.
inline std::unique_ptr<qzCarType> MakeTestCarType() {
  auto type = std::make_unique<qzCarType>();
  type->name = u"TestCar";
  type->forwardGears = 4;
  type->gearRatios = {-3.0f, 0.0f, 3.0f, 2.0f, 1.5f, 1.1f};
  type->differentialRatio = 3.5f;
  type->transmissionEfficiency = 0.7f;
  type->torqueCurve = {150, 200, 250, 280, 300, 300, 300, 290, 270, 250, 220, 180, 0};
  type->torqueScale = 1.0f;
  type->rollFriction = 10.0f;
  type->aeroFriction = 0.02f;
  type->rotationalFriction = 2.0f;
  type->mass = 1000.0f;
  type->brakePower = 1.0f;
  type->suspensionErp = 0.3f;
  type->suspensionCfm = 0.0005f;
  type->steeringAngle = 0.6f;
  type->accel1PitchRpm = 6000.0f;
  type->accel2PitchRpm = 6000.0f;
  type->accel2MinRpm = 3000.0f;
  type->accel2MaxRpm = 6000.0f;
  type->accel2MaxVolume = 1.0f;
  type->boxCentre = qzVector3(0.0f, 8.0f, 0.0f);
  type->boxHalfSize = qzVector3(8.0f, 6.0f, 20.0f);
  const qzVector3 wheels[4] = {{-9, 4, -13}, {9, 4, -13}, {-9, 4, 13}, {9, 4, 13}};
  for (int i = 0; i < 4; ++i) {
    type->wheelPosition[i] = wheels[i];
    type->wheelRadius[i] = 4.0f;
  }
  type->frontAxleCentre = qzVector3(0.0f, 4.0f, -13.0f);
  type->rearAxleCentre = qzVector3(0.0f, 4.0f, 13.0f);
  type->wheelBaseCentre = qzVector3(0.0f, 4.0f, 0.0f);
  return type;
}

// Notes the ID and size of every message sent to it.
class NotingCar : public qzCar {
 public:
  using qzCar::qzCar;
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) override {
    received.push_back({id, size});
    return qzCar::HandleMessage(id, data, size, extra);
  }
  // Wrecked with no damage source: the car reports itself as the killer.
  void Kill() { Wreck(nullptr); }
  struct Received {
    int32_t id;
    int32_t size;
  };
  std::vector<Received> received;
};

// A weapon that notes what its car asks of it and the commands it is sent.
class NotingWeapon : public qzCarWeapon {
  QZ_DECLARE_TYPE(NotingWeapon)

 public:
  NotingWeapon() : qzCarWeapon(u"Hud_Test.QZT") {}
  void Attach(qzCar* newCar, bool) override { car = newCar; }
  void Trigger(bool held, bool pressed, bool released, bool flag) override {
    triggers.push_back({held, pressed, released, flag});
  }
  float AmmoFraction() const override { return 1.0f; }
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) override {
    if (id == qzCarWeaponFireMessage.id && data && size == 4) commands.push_back(*static_cast<int32_t*>(data));
    return qzCarWeapon::HandleMessage(id, data, size, extra);
  }
  struct TriggerCall {
    bool held, pressed, released, flag;
  };
  std::vector<TriggerCall> triggers;
  std::vector<int32_t> commands;
};

class NumberedScene : public qzScene {
 public:
  int32_t NewId() override { return ++nextId_; }
};

// The ground 20,000 units square at y = 0 in a world scene's physics, with
// its fixed step (collide, step, qzUpdate) at 75 Hz.
class FlatWorld {
 public:
  FlatWorld() {
    world.Physics().CreateSpace(qzBox{qzVector3(), qzVector3(10000.0f, 5000.0f, 10000.0f)}, 4);
    ground = std::make_unique<qzPhysicsPlane>(qzPlane{qzVector3(0.0f, 1.0f, 0.0f), 0.0f});
    ground->SetCategoryBits(1);
    ground->SetCollideBits(0);
    ground->AddToWorld(&world.Physics());
    updates.AddMessageId(qzUpdateMessage.id);
    scene.AddObserver(&updates);
    world.SetStepGroups(&updates, nullptr);
  }
  ~FlatWorld() {
    std::vector<int32_t> left;
    for (const auto& entry : scene.Entities()) left.push_back(entry.first);
    for (int32_t id : left) scene.DeleteEntityById(id);
    ground.reset();
  }
  void Step(int count = 1) {
    for (int i = 0; i < count; ++i) {
      qzSetStepAccumulator(0.0f);
      world.FixedStep(nullptr, 1.0f / 75.0f);
    }
  }
  qzPhysicsWorld& Physics() { return world.Physics(); }

  qzWorldScene world;
  NumberedScene scene;
  qzEntityGroup updates;
  std::unique_ptr<qzPhysicsPlane> ground;
};

}  // namespace cartest
