// The bosses' network records as a client receives them: byte-coded records
// of the three kinds (any size, the floats drawn from values that matter:
// NaN, infinities, huge and tiny ones) handed to a client's helicopter and
// rock between ten fixed steps. Nothing may crash, and no body of the
// physics world nor the helicopter's box may hold a value that is not a
// number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "effects/particles/particle_makers.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_world.h"
#include "fuzz/fuzz_reader.h"
#include "multiplayer/net/net_client_node.h"
#include "tests/support/game_world.h"
#include "tools/world/qzw_writer.h"
#include "tools/world/sample_worlds.h"
#include "vehicles/bosses/boss_records.h"
#include "vehicles/bosses/chopper_boss.h"
#include "vehicles/bosses/rock_boss.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

const float kValues[] = {0.0f,
                         1.0f,
                         -1.0f,
                         0.5f,
                         100.0f,
                         -250.0f,
                         1000.0f,
                         999999.0f,
                         1.0e6f,
                         1.0e7f,
                         3.0e38f,
                         -3.0e38f,
                         1.0e-38f,
                         std::numeric_limits<float>::denorm_min(),
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};

struct World : GameWorld {
  qzNetClientNode clientNode;

  World() {
    // The ground's face, diagonal and corners lie off every point the records
    // can name: ODE's sphere-mesh test turns a sphere centred exactly on the
    // mesh (its face or a shared edge) into a contact without a normal and a
    // rotation that is not a number, which ODE aborts on. That is the physics
    // layer's to guard, not the bosses'.
    qzWorldFile file = GroundWorld(1000.0f);
    for (qzVector3& v : file.vertices) v = qzVector3(v.x + 0.37f, v.y - 0.21f, v.z - 0.53f);
    const std::filesystem::path models = std::filesystem::path(CORVANTIS_GAME_DIR) / "Models";
    Open("corvantis_boss_fuzz", file, {models / "Chopper.QZM", models / "Boulder.QZM"});
    session->clientScene = &clientNode;
    KeepProjectilePools();
    std::filesystem::current_path(previousFolder);
  }

  void Reset() {
    session->SendGameReset();
    session->Scene()->DeletePending();
    qzShared.smokeMaker->FreeAll();
  }
};

// A record of the kind's size, another size now and then, its floats from
// the table and the helicopter's target as read.
std::vector<uint8_t> Record(FuzzReader& in, int32_t size) {
  const uint8_t shape = in.Byte();
  if (shape % 8 == 0) size = in.Byte() % 48;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    const float f = in.Value();
    std::memcpy(&bytes[at], &f, 4);
  }
  if (size == kChopperDataSize) {
    const int32_t target = static_cast<int32_t>(in.Byte()) - 128;
    std::memcpy(&bytes[28], &target, 4);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static World* world = new World;
  World& w = *world;
  FuzzReader in(data, size, kValues);
  auto* chopper = new qzChopperBoss;
  chopper->Spawn(qzVector3(0, 300, 0), qzQuaternion(), {}, 40);
  auto* rock = new qzRockBoss;
  rock->Spawn(qzVector3(100, 60, 0), qzQuaternion(), 41);
  for (int step = 0; step < 10; ++step) {
    // Up to eight records before each step.
    const int records = in.Byte() % 9;
    for (int r = 0; r < records; ++r) {
      const uint8_t kind = in.Byte() % 3;
      if (kind == 0) {
        std::vector<uint8_t> bytes = Record(in, kChopperDataSize);
        chopper->HandleMessage(qzChopperDataMessage.id, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
      } else if (kind == 1) {
        std::vector<uint8_t> bytes = Record(in, kChopperRocketSize);
        chopper->HandleMessage(qzChopperRocketMessage.id, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
      } else {
        std::vector<uint8_t> bytes = Record(in, kRockDataSize);
        rock->HandleMessage(qzRockDataMessage.id, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
      }
    }
    w.Step(1.0f / 75.0f);
    for (const qzBodyHistory& history : w.session->World().Physics().Bodies()) {
      if (!Finite(history.body->GetPosition()) || !Finite(history.body->GetLinearVel()) ||
          !Finite(history.body->GetAngularVel()))
        __builtin_trap();
    }
    const qzQuaternion q = chopper->box.GetQuaternion();
    if (!Finite(chopper->box.GetPosition()) || !std::isfinite(q.x + q.y + q.z + q.w)) __builtin_trap();
  }
  w.Reset();
  if (w.session->Scene()->FindEntity(40) || w.session->Scene()->FindEntity(41)) __builtin_trap();
  return 0;
}
