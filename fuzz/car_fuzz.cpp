// A test car on the flat world fed random control, state, weapon, special
// and damage messages between fixed steps, as a single-player game and as a
// network client: its floats stay finite and its health within its range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/messages/entity_messages.h"
#include "multiplayer/net/net_client_node.h"
#include "script/rush_nodes.h"
#include "tests/vehicles/car/test_car.h"
#include "world/session/game_session.h"

namespace {

// Plays the input as a script against a car in a flat world built anew for each run. The first
// byte picks client or single-player mode; after that, each operation byte picks a message to hand
// to the car or a few fixed steps. Reader gives out the bytes in order and Check traps on a bad
// car state after every operation. The session and client node outlive a run, while the world and
// its two cars do not.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  // Past the end it yields 0 without advancing, so a script cut short still decodes the same way
  // each time.
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Clamps to what is left: asking for 8 bytes at offset 7 of 10 sets got to 3. Callers must use
  // got, not count.
  const uint8_t* Take(size_t count, size_t& got) {
    got = std::min(count, size_ - std::min(at_, size_));
    const uint8_t* p = data_ + std::min(at_, size_);
    at_ += got;
    return p;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void Check(const qzCar& car, bool client) {
  qzVector3 p, v;
  qzQuaternion q;
  car.GetPosition(p);
  car.GetVelocity(v);
  car.GetOrientation(q);
  const float floats[] = {car.health,
                          car.engineRpm,
                          car.displayRpm,
                          car.steeringAngle,
                          car.driftAngle,
                          car.boostFader,
                          car.lean,
                          car.pitchTilt,
                          car.rollTilt,
                          car.throttle,
                          car.brake,
                          car.steering,
                          car.handbrake,
                          car.boost.charge,
                          car.boost.multiplier,
                          car.impactStrength,
                          car.damageImpact.x,
                          q.x,
                          q.y,
                          q.z,
                          q.w};
  for (float f : floats)
    if (!std::isfinite(f)) __builtin_trap();
  if (!Finite(p) || !Finite(v) || !Finite(car.positionError)) __builtin_trap();
  // The finite test above has to come first, since a NaN health would compare false here and pass.
  if (car.health > car.maxHealth) __builtin_trap();
  // Health below zero is tolerated only on a client.
  if (!client && car.health < 0.0f) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static qzGameSession* session = g_gameSession ? g_gameSession : new qzGameSession;
  static qzNetClientNode clientNode;
  Reader in(data, size);
  const bool client = (in.Byte() & 1) != 0;
  // Assigned on every run, null included, because the session is static and would otherwise keep
  // the previous input's mode.
  session->clientScene = client ? &clientNode : nullptr;

  // Declared outside the world's block so that it outlives the cars, which are given its raw
  // pointer.
  const std::unique_ptr<qzCarType> type = cartest::MakeTestCarType();
  {
    cartest::FlatWorld flat;
    auto* car = new qzCar(type.get(), 0, &flat.Physics());
    flat.scene.AddEntity(car);
    auto* other = new qzCar(type.get(), 0, &flat.Physics());
    flat.scene.AddEntity(other);
    car->SetPlacement(qzVector3(), qzQuaternion(), qzVector3());
    other->SetPlacement(qzVector3(100, 0, 0), qzQuaternion(), qzVector3());
    flat.Step(2);

    int steps = 0;
    // Only step operations count towards the 24, each running one to four steps; messages are
    // bounded by the input size.
    while (!in.Empty() && steps < 24) {
      const uint8_t op = in.Byte();
      size_t got = 0;
      std::vector<uint8_t> payload;
      // A length byte of 70 with most = 64 asks for 70 % 65 = 5 bytes; got may be smaller near the
      // end of the input.
      const auto take = [&](size_t most) {
        const uint8_t* p = in.Take(in.Byte() % (most + 1), got);
        payload.assign(p, p + got);
        payload.resize(got + 1);  // a valid pointer even for size 0
      };
      switch (op % 7) {
        case 0:
          take(64);
          car->HandleMessage(qzCarInputMessage.id, payload.data(), static_cast<int32_t>(got), 0);
          break;
        case 1:
          take(72);
          car->HandleMessage(qzCarDataMessage.id, payload.data(), static_cast<int32_t>(got), 0);
          break;
        case 2:
          take(8);
          car->HandleMessage(qzCarInitMessage.id, payload.data(), static_cast<int32_t>(got), 0);
          break;
        case 3:
          take(12);
          car->HandleMessage(qzCarSetWeaponMessage.id, payload.data(), static_cast<int32_t>(got), 0);
          break;
        case 4:
          take(4);
          if (car->Special())
            car->Special()->HandleMessage(qzSpecialMessageMessage.id, payload.data(), static_cast<int32_t>(got), 0);
          break;
        case 5: {
          qzDamageMessage hit;
          // Starts at zero because fewer than four bytes may be left to copy over it.
          uint32_t bits = 0;
          const uint8_t* p = in.Take(4, got);
          std::memcpy(&bits, p, got);
          hit.amount = static_cast<float>(bits % 1000001u);
          // One byte sets several fields from overlapping bits: 45 gives kind 3, forced 1, geom 2
          // (so the other car is the source) and direction (1, 0, 0).
          const uint8_t choice = in.Byte();
          hit.kind = choice % 6;
          hit.forced = (choice >> 3) & 1;
          const uint8_t geom = (choice >> 4) % 3;
          hit.onlyGeom = geom == 1 ? car->ChassisGeom() : nullptr;
          hit.source = geom == 2 ? other : nullptr;
          hit.direction = qzVector3(static_cast<float>(choice & 1), 0.0f, static_cast<float>((choice >> 1) & 1));
          car->HandleMessage(qzDamageMessageMessage.id, &hit, sizeof hit, 0);
          break;
        }
        default:
          flat.Step(1 + in.Byte() % 4);
          ++steps;
          break;
      }
      Check(*car, client);
    }
    // Simulates any messages that came after the script's last step operation before the final
    // check.
    flat.Step();
    Check(*car, client);
  }
  return 0;
}
