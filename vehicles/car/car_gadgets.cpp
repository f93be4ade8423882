// The car's specials and its boost (see car_gadgets.h).
#include "vehicles/car/car_gadgets.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/random.h"
#include "engine/maths/scalar.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

void Switch(qzCarSpecial& special, uint8_t value) {
  qzCarSpecialRelay(special, value);
  special.HandleMessage(qzSpecialMessageMessage.id, &value, 1, 0);
}

int32_t OnSpecialMessage(qzCarSpecialImpl& self, void* data, int32_t size, int32_t) {
  const bool on = data && size >= 1 && *static_cast<const uint8_t*>(data) == 1;
  if (on) self.On();
  else self.Off();
  return 1;
}

int32_t OnCopUpdate(qzCarCop& self, void* data, int32_t size, int32_t) {
  if (data && size >= static_cast<int32_t>(sizeof(qzUpdate))) self.OnUpdate(static_cast<qzUpdate*>(data)->time);
  return 1;
}

template <class Special>
int32_t Nothing(Special&, void*, int32_t, int32_t) {
  return 1;
}

}  // namespace

void qzCarSpecial::SwitchOn() { Switch(*this, 1); }
void qzCarSpecial::SwitchOff() { Switch(*this, 0); }

qzCarSpecialImpl::qzCarSpecialImpl() { QZ_REGISTER_HANDLER(s_messages, qzSpecialMessageMessage.id, OnSpecialMessage); }

void qzCarSpecialImpl::Attach(qzCar* newCar, bool) { car = newCar; }
void qzCarSpecialImpl::Trigger(bool, bool) {}

float SirenPlayPosition(float r, float length) { return length > 0.0f ? r / length : 0.0f; }

qzCarCop::qzCarCop(const qzWideString& sound) : soundName(sound) {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, OnCopUpdate);
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, [](qzCarCop&, void*, int32_t, int32_t) { return 1; });
}

void qzCarCop::Attach(qzCar* newCar, bool sameKind) {
  qzCarSpecialImpl::Attach(newCar, sameKind);
  if (!newCar) {
    Off();
    return;
  }
  lights.clear();
  if (const qzCarType* type = newCar->Type()) {
    for (const qzSirenMount& mount : type->sirens) {
      Light light;
      light.offset = mount.point;
      light.length = mount.length;
      light.colour = mount.colour;
      lights.push_back(light);
    }
  }
}

void qzCarCop::Trigger(bool, bool pressed) {
  if (!pressed) return;
  if (on) SwitchOff();
  else SwitchOn();
}

void qzCarCop::On() {
  const float r = RandomRange(0.0f, 1.0f);
  // The siren's sound is the car-presentation's; its length is not known here.
  playPosition = SirenPlayPosition(r, 0.0f);
  for (size_t i = 0; i < lights.size(); ++i) lights[i].phase = r + static_cast<float>(i);
  on = 1;
}

void qzCarCop::Off() { on = 0; }

void qzCarCop::OnUpdate(float dt) {
  for (Light& light : lights) light.phase += 8.0f * dt;
  if (car && car->health == 0.0f) Off();
  brightness = on ? std::min(brightness + 6.0f * dt, 1.0f) : std::max(brightness - 4.0f * dt, 0.0f);
  const bool shown = car && car->visible;
  for (Light& light : lights)
    light.alpha =
        shown ? brightness * brightness * std::fabs(std::sin(4.0f * light.phase)) * std::fabs(std::sin(light.phase))
              : 0.0f;
}

qzCarHorn::qzCarHorn(const qzWideString& sound) : soundName(sound) {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, Nothing<qzCarHorn>);
}

void qzCarHorn::Attach(qzCar* newCar, bool sameKind) {
  qzCarSpecialImpl::Attach(newCar, sameKind);
  if (!newCar) Off();
}

void qzCarHorn::Trigger(bool held, bool) {
  if (held && !on) SwitchOn();
  else if (!held && on) SwitchOff();
}

qzCarRock::qzCarRock() { QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, Nothing<qzCarRock>); }

void qzCarRock::Attach(qzCar* newCar, bool sameKind) {
  qzCarSpecialImpl::Attach(newCar, sameKind);
  if (!newCar && GetScene()) GetScene()->RemoveEntity(this);
}

void qzCarBoost::AddCharge(float amount) { charge = std::min(charge + amount, 1.0f); }

void qzCarBoost::Update(float dt) {
  if (active) {
    engaged = 1.0f;
    multiplier = LerpClamped(multiplier, 1.1f, dt / 2.0f);
    charge = std::max(charge - dt * multiplier * 0.1f, 0.0f);
    if (car && car->health == 0.0f) active = false;
  } else {
    engaged = 0.0f;
    multiplier = LerpClamped(multiplier, 3.0f, dt / 2.0f);
  }
}
