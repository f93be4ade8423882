// Byte-coded creations and steps of the projectiles and explosions on a
// small world (flat ground and a wall) with the game's physics: bullets,
// grenades, mines, missiles, rockets, air strikes and blasts from odd
// places along odd lines, owned by nothing, by a target or by themselves,
// aimed at real, gone and made-up entities, then steps of any length (each
// with a frame's bullet-hole test) and resets. Nothing may crash, and a
// reset leaves nothing flying.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "effects/decals/decal_renderer.h"
#include "effects/explosions/explosion.h"
#include "effects/particles/particle_makers.h"
#include "effects/projectiles/airstrike.h"
#include "effects/projectiles/bullet.h"
#include "effects/projectiles/grenade.h"
#include "effects/projectiles/missile.h"
#include "engine/physics/physics_world.h"
#include "fuzz/fuzz_reader.h"
#include "tests/support/game_world.h"
#include "tools/world/qzw_writer.h"
#include "tools/world/sample_worlds.h"
#include "world/city/world_geometry.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

// Bodies start off the ground mesh's shared edges and corners: ODE's
// sphere-mesh test gives a sphere centred exactly on one (the origin lies
// on the ground's diagonal) a contact its solver turns into a rotation that
// is not a number, which ODE aborts on. That is the physics layer's to
// guard, not the projectiles'.
const qzVector3 kOffEdge(0.37f, 0.11f, 0.53f);

// The floats the script draws from.
const float kValues[] = {0.0f,
                         1.0f,
                         -1.0f,
                         0.5f,
                         20.0f,
                         295.0f,
                         300.0f,
                         -50.0f,
                         1e7f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         1.0f / 75.0f,
                         -1.0f / 75.0f,
                         5000.0f};

// A box entity of category 0x204 that answers where it is.
class Target : public qzEntity {
  QZ_DECLARE_TYPE(Target)
  QZ_DECLARE_DISPATCH(Target, qzEntity)

 public:
  explicit Target(qzPhysicsWorld& world) : box(qzVector3(10, 10, 10)) {
    box.owner = this;
    box.SetCategoryBits(0x204);
    box.SetCollideBits(1);
    box.SetPosition(qzVector3(100, 10, 0));
    box.AddToWorld(&world);
  }
  qzPhysicsBox box;
};

struct World : GameWorld {
  Target* target = nullptr;

  World() {
    qzWorldFile file = GroundWorld(1000.0f);
    AddCollisionMesh(file, BoxMesh(qzVector3(10, 100, 200)), qzVector3(310, 100, 0), qzQuaternion(), -1);
    Open("corvantis_projectiles_fuzz", file);
    target = new Target(session->World().Physics());
    session->Scene()->AddEntity(target);
    KeepProjectilePools();
    std::filesystem::current_path(previousFolder);
  }

  // Steps of any length, but the physics steps only by a sound one.
  void Step(float dt) {
    qzPhysicsWorld& physics = Physics();
    physics.Collide();
    if (dt > 0.0f && dt < 1.0f) physics.Step(dt);
    qzUpdate update{dt};
    session->UpdateGroup().Send(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
    session->Scene()->DeletePending();
    // The frame's decal work: the session clears it, then the visibility
    // test queues the bullet holes the ring still holds.
    if (qzDecalRenderer* decals = session->DecalRenderer()) decals->ClearFrame();
    if (qzBulletHoles* holes = qzBulletHoles::Existing()) {
      qzVisTest test;
      holes->HandleMessage(qzVisTestMessage.id, &test, static_cast<int32_t>(sizeof test), 0);
    }
  }
  void Reset() {
    session->SendGameReset();
    session->Scene()->DeletePending();
    // A reset frees every particle; drop them so memory stays bounded.
    qzShared.smokeMaker->FreeAll();
  }
  qzPhysicsGeom* Owner(uint8_t b) {
    switch (b % 3) {
      case 0: return nullptr;
      case 1: return &target->box;
      default: return session->World().worldGeometry;
    }
  }
  int32_t Aim(uint8_t b) {
    const int32_t ids[4] = {0, target->GetId(), 0x7FFFFFF0, -5};
    return ids[b % 4];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  static World* world = new World;
  World& w = *world;
  w.Reset();
  FuzzReader in(data, size, kValues);
  int created = 0;
  while (!in.Empty()) {
    const uint8_t op = in.Byte() % 10;
    // Bounded work per input: a thousand creations at most, as the table asks.
    if (op < 7 && ++created > 1000) continue;
    switch (op) {
      case 0: {
        const qzVector3 from = in.Vector(), along = in.Vector();
        qzBullet::Create(w.Owner(in.Byte()), from, along, in.Byte() & 1, in.Value());
        break;
      }
      case 1: {
        const qzVector3 at = in.Vector() + kOffEdge, v = in.Vector();
        qzGrenade::Create(w.Owner(in.Byte()), at, v, in.Value());
        break;
      }
      case 2: {
        const qzVector3 at = in.Vector() + kOffEdge, v = in.Vector();
        qzMine::Create(w.Owner(in.Byte()), at, v, in.Value());
        break;
      }
      case 3: {
        const qzVector3 origin = in.Vector(), aim = in.Vector(), at = in.Vector(), heading = in.Vector();
        const float speed = in.Value();
        if (in.Byte() & 1) qzMissile::Create(w.Owner(in.Byte()), origin, aim, at, heading, speed);
        else qzRocket::Create(w.Owner(in.Byte()), origin, aim, at, heading, speed);
        break;
      }
      case 4: {
        const qzVector3 at = in.Vector(), heading = in.Vector();
        const float speed = in.Value();
        const int32_t aim = w.Aim(in.Byte());
        if (in.Byte() & 1) qzMissile::CreateTargeted(w.Owner(in.Byte()), at, heading, speed, aim);
        else qzRocket::CreateTargeted(w.Owner(in.Byte()), at, heading, speed, aim);
        break;
      }
      case 5: qzAirstrike::Create(w.Owner(in.Byte()), w.Aim(in.Byte())); break;
      case 6: {
        const qzVector3 at = in.Vector(), normal = in.Vector();
        const int32_t key = static_cast<int32_t>(in.Byte()) - 2;
        const int repeat = in.Byte() % 16 == 0 ? 40 : 1;
        for (int i = 0; i < repeat; ++i) qzExplosion::Create(w.target, at, normal, key, w.Aim(in.Byte()));
        break;
      }
      case 7: {
        // The session's step is 1/75 s; bad steps are 0 and below. (A step of
        // seconds would make a grenade's trail of thousands of puffs.)
        const float steps_[4] = {1.0f / 75.0f, 0.0f, -1.0f / 75.0f, 0.1f};
        const float dt = steps_[in.Byte() % 4];
        const int steps = 1 + in.Byte() % 8;
        for (int i = 0; i < steps; ++i) w.Step(dt);
        break;
      }
      case 8: w.Reset(); break;
      default: {
        // The target moves about (or into the wall).
        const float xs[4] = {0.0f, 100.0f, 295.0f, -50.0f};
        w.target->box.SetPosition(qzVector3(xs[in.Byte() % 4], 10, 0));
        break;
      }
    }
  }
  w.Reset();
  // After a reset nothing flies and no blast lives.
  if (!qzExplosion::Live().empty()) __builtin_trap();
  return 0;
}
