// Fire messages from the network, as a client takes them, to every car
// weapon: the eight fire-type messages with payloads of any size, built from
// odd values (NaN, infinities, huge numbers) or raw bytes, then ten fixed
// steps. Nothing may crash, and a record the decoders refuse makes no shot.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "effects/projectiles/airstrike.h"
#include "effects/projectiles/bullet.h"
#include "effects/projectiles/grenade.h"
#include "effects/projectiles/missile.h"
#include "effects/projectiles/projectiles.h"
#include "effects/shells/shell.h"
#include "engine/physics/physics_world.h"
#include "fuzz/fuzz_reader.h"
#include "multiplayer/net/net_client_node.h"
#include "script/item_creators.h"
#include "tests/support/game_world.h"
#include "tests/vehicles/car/test_car.h"
#include "tools/world/qzw_writer.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_gadgets.h"
#include "vehicles/drivers/driver.h"
#include "vehicles/drivers/player.h"
#include "vehicles/weapons/flamer.h"
#include "vehicles/weapons/launchers.h"
#include "vehicles/weapons/minigun.h"
#include "vehicles/weapons/weapon_records.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

const float kValues[] = {0.0f,
                         1.0f,
                         -1.0f,
                         0.5f,
                         1e30f,
                         -1e30f,
                         150.0f,
                         1.0f / 75.0f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         3.4e38f};

const int32_t kMessages[8] = {qzAirStrikeFireMessage.id, qzMissileFireMessage.id,   qzRocketFireMessage.id,
                              qzMineFireMessage.id,      qzCarWeaponFireMessage.id, qzMiniGunFireMessage.id,
                              qzMiniGunDataMessage.id,   qzFlamerFireMessage.id};
const int32_t kSizes[8] = {4, 60, 60, 60, 4, 1, 24, 1};

// Whether the weapons' decoder for the message takes the payload.
bool Accepted(int32_t message, const uint8_t* data, int32_t size) {
  qzRefusal why;
  qzLaunchRecord launch;
  qzMineRecord mine;
  qzMiniGunAim aim;
  int32_t value = 0;
  uint8_t on = 0;
  switch (message) {
    case 1:
    case 2: return DecodeLaunchRecord(data, size, launch, why);
    case 3: return DecodeMineRecord(data, size, mine, why);
    case 5:
    case 7: return DecodeSwitchRecord(data, size, on, why);
    case 6: return DecodeMiniGunAim(data, size, aim, why);
    default: return DecodeInt32Record(data, size, value, why);
  }
}

struct World : GameWorld {
  std::unique_ptr<qzCarType> type;
  qzNetClientNode clientRole;  // only marks the session as a client's

  World() {
    // The ground, its faces and its diagonal lie off every point the value
    // table makes: ODE turns a sphere centred on a mesh's face or edge into a
    // rotation that is not a number (the physics layer's fault, which the
    // projectiles fuzz avoids the same way).
    qzWorldFile ground = GroundWorld(1000.0f);
    for (qzVector3& v : ground.vertices) {
      v.x += 13.37f;
      v.y -= 3.21f;
      v.z += 7.77f;
    }
    Open("corvantis_weapons_fuzz", ground);
    type = cartest::MakeTestCarType();
    type->missileDirection = qzVector3(0, 0, -1);
    type->rockets = {{{-6, 12, -4}, {0, 0, -1}}, {{6, 12, -4}, {0, 0, -1}}};
    type->flamers = {{{-5, 8, -22}, {0, 0, -1}}, {{5, 8, -22}, {0, 0, -1}}};
    type->minigunEnd = qzVector3(0, 12, -22);
    session->clientScene = &clientRole;
    // The pools are statics that exit destroys in the reverse order of their
    // making; this run never ends its session, so it makes them now and
    // frees what they hold before they go.
    (void)qzBullet::Pool();
    (void)qzMine::PoolList();
    (void)qzMissile::PoolList();
    (void)qzRocket::PoolList();
    (void)qzAirstrike::Pool();
    (void)qzShellSensor::Pool();
    (void)qzCarAirStrike::Pool();
    (void)qzCarMissile::Pool();
    (void)qzCarRocket::Pool();
    (void)qzCarMine::Pool();
    (void)qzCarMiniGun::Pool();
    (void)qzCarFlamer::Pool();
    (void)qzCarRock::Pool();
    // The shells' shared resources are such a static too (releasing them,
    // with nothing loaded yet, makes them).
    qzShell::ReleaseResources();
    (void)qzMissile::SharedModel();
    (void)qzRocket::SharedModel();
    std::atexit([] {
      qzCarFlamer::ReleaseBladeModel();
      qzCarMiniGun::ReleaseGunModel();
      qzShell::ReleaseResources();
      qzReleaseProjectiles();
      qzShellSensor::ReleasePool();
    });
    std::filesystem::current_path(previousFolder);
  }

  // Six cars in a row, each with a driver and one kind of weapon.
  std::vector<qzCarWeapon*> Arm() {
    using Give = qzCarWeapon* (*)(qzCar*, int32_t);
    const Give gives[6] = {&GiveAirStrikeItem, &GiveMissileItem, &GiveRocketItem,
                           &GiveMineItem,      &GiveMiniGunItem, &GiveFlamerItem};
    std::vector<qzCarWeapon*> weapons;
    for (int i = 0; i < 6; ++i) {
      qzCar* car = qzCar::Create(type.get(), 0);
      if (!car) return weapons;
      car->Spawn(qzVector3(-300.0f + 120.0f * static_cast<float>(i), 0.37f, 0.53f), qzQuaternion(), qzVector3(), 0);
      auto* player = new qzPlayer;
      session->Scene()->AddEntity(player);
      auto* driver = new qzDriver;
      session->Scene()->AddEntity(driver);
      player->driverId = driver->GetId();
      driver->aim.direction = qzVector3(0, 0, -1);
      car->SetPlayer(player);
      weapons.push_back(gives[i](car, 0));
    }
    return weapons;
  }

  size_t Shots() {
    size_t n = 0;
    for (const auto& entry : session->Scene()->Entities())
      if (dynamic_cast<qzHomingProjectile*>(entry.second) || dynamic_cast<qzMine*>(entry.second) ||
          dynamic_cast<qzAirstrike*>(entry.second))
        ++n;
    return n;
  }

  void Reset() {
    session->SendGameReset();
    session->Scene()->DeletePending();
    // The players and drivers the run made go too.
    std::vector<int32_t> ids;
    for (const auto& entry : session->Scene()->Entities())
      if (dynamic_cast<qzPlayer*>(entry.second) || dynamic_cast<qzDriver*>(entry.second)) ids.push_back(entry.first);
    for (int32_t id : ids) session->Scene()->DeleteEntityById(id);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static World* world = new World;
  World& w = *world;
  std::vector<qzCarWeapon*> weapons = w.Arm();
  if (weapons.size() != 6) std::abort();
  FuzzReader in(data, size, kValues);
  int frames = 0;
  while (!in.Empty() && ++frames <= 64) {
    qzCarWeapon* weapon = weapons[in.Byte() % 6];
    const int kind = in.Byte() % 8;
    const uint8_t how = in.Byte();
    int32_t length = kSizes[kind];
    if (how & 1) length = in.Byte() % 72;  // any size at all
    std::vector<uint8_t> payload(static_cast<size_t>(length) + 1);
    for (int32_t i = 0; i < length; i += 4) {
      if (how & 2) {
        const float v = in.Value();
        std::memcpy(&payload[static_cast<size_t>(i)], &v, std::min<size_t>(4, static_cast<size_t>(length - i)));
      } else {
        for (int32_t j = i; j < i + 4 && j < length; ++j) payload[static_cast<size_t>(j)] = in.Byte();
      }
    }
    const bool accepted = Accepted(kind, payload.data(), length);
    const size_t before = w.Shots();
    weapon->HandleMessage(kMessages[kind], payload.data(), length, 0);
    // A refused record launches nothing.
    if (!accepted && w.Shots() != before) std::abort();
  }
  for (int i = 0; i < 10; ++i) w.Step(1.0f / 75.0f);
  w.Reset();
  return 0;
}
