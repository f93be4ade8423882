// A car's special component (the siren of cop cars, else the horn), the rock
// special item and the boost every car owns. Specials switch on and off only
// through qzSpecialMessage, relayed to the clients before it is handled, so
// every machine sees the same siren.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/entity_pool.h"
#include "engine/core/scene.h"
#include "engine/maths/vector3.h"

class qzCar;
class qzParticle;
class qzParticleGroupImpl;
class qzSoundInstance;

// 1 byte: 1 on, anything else off.
QZ_MESSAGE(qzSpecialMessage);

class qzCarSpecial : public qzEntity {
  QZ_DECLARE_TYPE(qzCarSpecial)

 public:
  // Relays the switch to every client when the game is a network host, then
  // delivers it to this special.
  void SwitchOn();
  void SwitchOff();
};

// On a network host, the switch queued for every client (car_control.cpp).
void qzCarSpecialRelay(qzCarSpecial& special, uint8_t value);

class qzCarSpecialImpl : public qzCarSpecial {
  QZ_DECLARE_TYPE(qzCarSpecialImpl)
  QZ_DECLARE_DISPATCH(qzCarSpecialImpl, qzCarSpecial)

 public:
  qzCarSpecialImpl();
  virtual void Attach(qzCar* car, bool sameKind);
  virtual void Trigger(bool held, bool pressed);
  virtual void On() {}
  virtual void Off() {}

  qzCar* car = nullptr;
  uint8_t on = 0;
};

class qzCarCop : public qzCarSpecialImpl {
  QZ_DECLARE_TYPE(qzCarCop)
  QZ_DECLARE_DISPATCH(qzCarCop, qzCarSpecialImpl)

 public:
  explicit qzCarCop(const qzWideString& soundName);
  ~qzCarCop() override;
  void Attach(qzCar* car, bool sameKind) override;
  void Trigger(bool held, bool pressed) override;
  void On() override;
  void Off() override;
  void OnUpdate(float dt);

  struct Light {
    float phase = 0.0f;
    qzVector3 offset;
    float length = 0.0f;
    int32_t colour = 0;
    float alpha = 0.0f;  // this frame's
    qzParticle* halo = nullptr;
    qzParticleGroupImpl* group = nullptr;  // red or blue
    int32_t groupId = 0;
  };
  qzWideString soundName;
  qzSoundInstance* siren = nullptr;  // looped while on
  float brightness = 0.0f;
  float playPosition = 0.0f;  // where the siren last started, 0..1
  std::vector<Light> lights;

 private:
  void ReleaseHalos();
};

class qzCarHorn : public qzCarSpecialImpl {
  QZ_DECLARE_TYPE(qzCarHorn)
  QZ_DECLARE_DISPATCH(qzCarHorn, qzCarSpecialImpl)

 public:
  explicit qzCarHorn(const qzWideString& soundName);
  ~qzCarHorn() override;
  void Attach(qzCar* car, bool sameKind) override;
  void Trigger(bool held, bool pressed) override;
  void On() override;
  void Off() override;
  // The horn goes where the car goes.
  void OnUpdate();

  qzWideString soundName;
  qzSoundInstance* horn = nullptr;  // looped while on
};

class qzCarRock : public qzCarSpecialImpl {
  QZ_DECLARE_TYPE(qzCarRock)
  QZ_DECLARE_DISPATCH(qzCarRock, qzCarSpecialImpl)

 public:
  qzCarRock();
  ~qzCarRock() override;
  // Rocks taken off their car wait here for the item creator.
  static qzEntityPool<qzCarRock>& Pool();
  void Attach(qzCar* car, bool sameKind) override;
  // A press of the special button: the countdown and the flag clear.
  void OnButtonDown() {
    countdown = 0.0f;
    flag = 0;
  }
  float countdown = 30.0f;
  uint8_t flag = 1;
  uint8_t scriptFlag = 0;
};

// The siren's play position: r of a sound of that length; 0 for length 0.
float SirenPlayPosition(float r, float length);

class qzCarBoost {
 public:
  void AddCharge(float amount);
  void SetActive(bool flag) { active = flag; }
  // An empty boost counts as none for the drive, though its flag stays.
  bool Working() const { return active && charge > 0.0f; }
  void Update(float dt);

  qzCar* car = nullptr;
  bool active = false;
  float charge = 1.0f;
  float engaged = 0.0f;
  float multiplier = 3.0f;
};
