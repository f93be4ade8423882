/*
 * Runs the life of small bouncing shells that are reused rather than deleted. Create loads the
 * shared model and sounds on first use, takes a shell from the pool or makes one, and adds it to
 * the scene, whose update and render messages then drive it. Update moves it and bounces it off
 * its sensor's planes, and Recycle returns it to the pool. One static object holds the pool, the
 * sounds and the list of existing shells, through which a dying sensor clears the pointers to
 * itself.
 */
#include "effects/shells/shell.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/files/file_system.h"
#include "engine/maths/matrix.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/game_sound_group.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

constexpr int32_t kClinks = 8;

struct ShellResources {
  // The game never ends its session: a shell that waits in the pool at exit
  // is freed with it, or it would be held by nothing once the lists go.
  ~ShellResources() {
    std::vector<qzShell*> left;
    // Each shell's destructor erases it from pool, so the loop walks a list swapped out
    // beforehand; erasing from the list being walked would invalidate its iterators.
    left.swap(pool);
    for (qzShell* shell : left) delete shell;
  }
  bool loaded = false;
  std::unique_ptr<qzMesh> model;
  qzSoundInstance* clinks[kClinks] = {};
  int32_t next = 0;
  std::vector<qzShell*> pool;
  std::vector<qzShell*> all;  // every shell that exists
};

ShellResources& ShellShared() {
  static ShellResources shared;
  return shared;
}

}  // namespace

qzShell::qzShell() {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzShell, &qzShell::Recycle>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzShell, &qzShell::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzShell, &qzShell::Render>));
  ShellShared().all.push_back(this);
}

qzShell::~qzShell() {
  LetGoOfSensor();
  std::vector<qzShell*>& pool = ShellShared().pool;
  pool.erase(std::remove(pool.begin(), pool.end(), this), pool.end());
  std::vector<qzShell*>& all = ShellShared().all;
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// The references are dropped without ReleaseRef, because the sensor is already being destroyed and
// must not go back to its pool.
void qzShell::ForgetSensor(qzShellSensor* gone) {
  for (qzShell* shell : ShellShared().all) {
    if (shell->sensor != gone) continue;
    shell->sensor = nullptr;
    shell->flags = static_cast<uint8_t>(shell->flags & ~qzShellHoldsSensor);
  }
}

void qzShell::LoadResources() {
  ShellResources& shared = ShellShared();
  if (shared.loaded) return;
  // Set before the loading, so a missing sound system or file is not tried again for each shell,
  // only after ReleaseResources.
  shared.loaded = true;
  shared.model = std::make_unique<qzMesh>(u"Models\\Shell.QZM", u"");
  if (g_gameSession) shared.model->SetParent(&g_gameSession->World());
  qzSoundSystem* sound = g_engine ? g_engine->Sound() : nullptr;
  if (!sound) return;
  const qzStringArray files = qzFileSystem::FindFiles(u"Audio\\Shell*.WAV");
  for (int32_t i = 0; i < kClinks; ++i) {
    if (files.count > 0) {
      // The files repeat around the ring: with three files the eight slots take 0, 1, 2, 0, 1, 2,
      // 0, 1. A sound that cannot be made leaves its slot null, which Update skips.
      qzSoundInstance* clink = sound->CreateSound(files[i % files.count], true, false, false);
      if (!clink) continue;
      clink->Set3DRange(25.0f, 250.0f);
      GameSoundGroup.AddChild(clink);
      shared.clinks[i] = clink;
    } else {
      shared.clinks[i] = sound->CreateSound(u"Audio\\Shell.WAV", false, false, false);
    }
  }
}

void qzShell::ReleaseResources() {
  ShellResources& shared = ShellShared();
  // A copy is walked because every deletion erases from the pool itself. Shells still in the scene
  // are not in the pool and are left alone.
  std::vector<qzShell*> waiting = shared.pool;
  for (qzShell* shell : waiting) delete shell;
  qzSoundSystem* sound = g_engine ? g_engine->Sound() : nullptr;
  for (qzSoundInstance*& clink : shared.clinks) {
    if (clink && sound) sound->ReleaseInstance(clink);
    clink = nullptr;
  }
  shared.model.reset();
  shared.next = 0;
  shared.loaded = false;
}

const std::vector<qzShell*>& qzShell::Pool() { return ShellShared().pool; }

qzShell* qzShell::Create(const qzVector3& position, const qzQuaternion& rotation, const qzVector3& velocity,
                         const qzVector3& spin, qzShellSensor* sensor) {
  LoadResources();
  std::vector<qzShell*>& pool = ShellShared().pool;
  qzShell* shell = nullptr;
  if (!pool.empty()) {
    shell = pool.back();
    pool.pop_back();
  } else {
    shell = new qzShell;
  }
  if (qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr) scene->AddEntity(shell);
  // A pooled shell still carries the values of its last use, so every field is set again here.
  shell->position = position;
  shell->rotation = rotation;
  shell->velocity = velocity;
  shell->spin = spin;
  shell->life = 30.0f;
  // Only a shell given a sensor holds one: characters pass none, and the
  // update would read the planes of a sensor that is not there.
  shell->flags = qzShellClinkPending;
  shell->sensor = sensor;
  if (sensor) {
    // The shell takes a reference of its own, which LetGoOfSensor gives back; the caller keeps the
    // one it had.
    sensor->AddRef();
    shell->flags |= qzShellHoldsSensor;
  }
  return shell;
}

// Clears both the pointer and the flag, so it can be called repeatedly and gives the reference
// back once.
void qzShell::LetGoOfSensor() {
  if (sensor && (flags & qzShellHoldsSensor)) sensor->ReleaseRef();
  sensor = nullptr;
  flags = static_cast<uint8_t>(flags & ~qzShellHoldsSensor);
}

int32_t qzShell::Recycle(void*) {
  qzScene* scene = GetScene();
  // A shell outside a scene is left as it is, which keeps it from entering the pool twice.
  if (!scene) return 1;
  scene->RemoveEntity(this);
  // A recycled shell gives up its sensor reference.
  LetGoOfSensor();
  ShellShared().pool.push_back(this);
  return 1;
}

int32_t qzShell::Update(void* data) {
  const float dt = static_cast<const qzUpdate*>(data)->time;
  const qzVector3 gravity = g_gameSession ? g_gameSession->World().Physics().GetGravity() : qzVector3();
  // Velocity is advanced first and the new value moves the shell: from rest, with gravity -10 and
  // a step of 0.1, velocity becomes -1 and the shell drops 0.1.
  velocity = velocity + gravity * dt;
  position = position + velocity * dt;

  const qzVector3 w = spin;
  const qzQuaternion q = rotation;
  // Adds half the step times the product of spin and rotation, with the spin about world axes.
  // From the identity, a spin of 2 about y and a step of 0.1 give y = 0.1 and w = 1. That is
  // slightly longer than unit length, so the result is normalised below.
  const float h = 0.5f * dt;
  rotation.x = q.x + h * (w.y * q.z + w.x * q.w - q.y * w.z);
  rotation.y = q.y + h * (w.y * q.w - w.x * q.z + q.x * w.z);
  rotation.z = q.z + h * (w.x * q.y - q.x * w.y + q.w * w.z);
  rotation.w = q.w - h * (w.x * q.x + w.y * q.y + w.z * q.z);
  const float length =
      std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w);
  if (length > 0.0f) rotation.Normalize();
  else rotation = qzQuaternion::Identity;

  if (sensor && (flags & qzShellHoldsSensor)) {
    for (const qzShellPlane& plane : sensor->planes) {
      const float d = plane.distance - Dot(plane.normal, position);
      if (!(d > 0.0f)) continue;
      if (flags & qzShellClinkPending) {
        ShellResources& shared = ShellShared();
        if (qzSoundInstance* clink = shared.clinks[shared.next]) {
          clink->StopAndRewind();
          clink->Set3DPosition(position);
          clink->Play(false);
        }
        flags = static_cast<uint8_t>(flags & ~qzShellClinkPending);
        shared.next = (shared.next + 1) % kClinks;
      }
      // Mirrors the velocity about the plane and halves it: (4, -2, 0) on a floor with normal (0,
      // 1, 0) becomes (2, 1, 0).
      velocity = (velocity - plane.normal * (2.0f * Dot(velocity, plane.normal))) * 0.5f;
      // Moves the shell out by slightly more than its depth, so 0.2 behind the plane ends 0.02 in
      // front and the same plane does not catch it again at once.
      position = position + plane.normal * (d * 1.1f);
      // Below a speed of about 0.7 the shell stops testing for ground. The loop must end here,
      // since it walks the planes of a sensor this shell no longer holds.
      if (Dot(velocity, velocity) < 0.5f) {
        LetGoOfSensor();
        break;
      }
    }
  }
  life -= dt;
  if (life < 0.0f) Recycle(nullptr);
  return 1;
}

int32_t qzShell::Render(void* data) {
  const qzRender& render = *static_cast<const qzRender*>(data);
  qzMesh* model = ShellShared().model.get();
  if (!render.camera || !model || !(model->SelectStyle(0) & render.passBit)) return 1;
  for (int i = 0; i < qzFrustum::PlaneCount; ++i) {
    const qzFrustumPlane& q = render.camera->Frustum().Plane(i);
    if (q.a * position.x + q.b * position.y + q.c * position.z - q.d < 0.0f) {
      // Only the shell's centre is tested against the view. Out of view, it is recycled early once
      // more than 5 of its 30 seconds have passed; a younger one is just not drawn.
      if (life < 25.0f) Recycle(nullptr);
      return 1;
    }
  }
  qzMatrix world;
  world.FromQuaternionTranslation(rotation, position);
  model->Render(world, render.pass, 0);
  return 1;
}
