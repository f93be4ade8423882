/*
 * Runs burning spots from creation to reuse. Create takes a fire from the pool or makes one,
 * stores its place relative to the burning entity and adds it to the session's scene. Update
 * messages then age it, emit particles and send damage, until the end of its life or a game reset
 * leads to Recycle and back to the pool. Attacker and burning entity are kept as ids and looked up
 * at each use, so either may vanish while the fire burns.
 */
#include "effects/fire/fire.h"

#include <algorithm>

#include "effects/messages/entity_messages.h"
#include "effects/particles/particle_makers.h"
#include "engine/maths/matrix.h"
#include "engine/maths/random.h"
#include "script/messages/orientation_message.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

// One update emits at most this many particles, however long its step.
constexpr int32_t kMostPerUpdate = 1000;

std::vector<qzFire*>& FirePool() {
  static std::vector<qzFire*> pool;
  return pool;
}

// Returns false and leaves the frame untouched when the entity does not answer.
bool EntityFrame(int32_t id, qzMatrix& frame) {
  qzOrientation where;
  if (!SendOrientation(qzSessionScene(), id, &where, 0)) return false;
  frame.FromQuaternionTranslation(where.rotation, where.position);
  return true;
}

}  // namespace

qzFire::qzFire() {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzFire, &qzFire::Recycle>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzFire, &qzFire::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzVisTestMessage.id, (qzForward<qzFire, &qzFire::OnVisTest>));
}

// A fire deleted while it waits in the pool must leave no pointer behind for Create to hand out.
qzFire::~qzFire() {
  std::vector<qzFire*>& pool = FirePool();
  pool.erase(std::remove(pool.begin(), pool.end(), this), pool.end());
}

qzFire* qzFire::Create(int32_t attacker, int32_t burning, const qzVector3& position, float life, float damageRate) {
  std::vector<qzFire*>& pool = FirePool();
  qzFire* fire = nullptr;
  if (!pool.empty()) {
    fire = pool.back();
    pool.pop_back();
  } else {
    fire = new qzFire;
  }
  // A pooled fire still holds the values of its last use, so each field is set again here.
  fire->attacker = attacker;
  fire->burning = burning;
  fire->life = life;
  fire->damageRate = damageRate;
  fire->emission = 0.0f;
  qzMatrix frame;
  fire->onEntity = EntityFrame(burning, frame);
  // Set before any update, so WorldPosition has an answer even if the entity stops telling its
  // place at once.
  fire->lastWorld = position;
  if (fire->onEntity) {
    qzMatrix inverse;
    frame.GetRigidInverse(inverse);
    // Stored in the entity's frame so that the fire moves with it. With an unturned entity at x =
    // 10, a fire at x = 12 is stored as 2; when the entity reaches 30, WorldPosition gives 32.
    fire->position = position.Transform(inverse);
  } else {
    fire->position = position;
  }
  if (qzScene* scene = qzSessionScene()) scene->AddEntity(fire);
  return fire;
}

void qzFire::ReleasePool() {
  // Works on a copy because each destructor erases its fire from the pool itself.
  std::vector<qzFire*> waiting = FirePool();
  for (qzFire* fire : waiting) delete fire;
}

const std::vector<qzFire*>& qzFire::Pool() { return FirePool(); }

int32_t qzFire::Recycle(void*) {
  qzScene* scene = GetScene();
  // A fire outside a scene may already be in the pool; pushing it again would hand the same object
  // to two callers.
  if (!scene) return 1;
  scene->RemoveEntity(this);
  FirePool().push_back(this);
  return 1;
}

qzVector3 qzFire::WorldPosition() {
  if (!onEntity) return position;
  // An entity that stops telling its place (it died, it left) leaves the
  // fire where it was last seen, not at its frame's origin.
  qzMatrix frame;
  if (EntityFrame(burning, frame)) lastWorld = position.Transform(frame);
  return lastWorld;
}

int32_t qzFire::Update(void* data) {
  const float dt = static_cast<const qzUpdate*>(data)->time;
  life -= dt;
  if (life <= 0.0f) {
    Recycle(nullptr);
    return 1;
  }
  emission += dt;
  const qzVector3 where = WorldPosition();
  int32_t emitted = 0;
  // Each particle costs 0.1 s of the time owed. A step of 0.25 s from zero emits three and leaves
  // about -0.05, which the next update has to make up first, so the mean rate holds at any frame
  // rate.
  while (emission > 0.0f && emitted < kMostPerUpdate) {
    if (qzParticle* p = qzShared.fireMaker ? qzShared.fireMaker->Allocate(1) : nullptr) {
      p->position = where;
      p->velocity = qzVector3{RandomRange(-2.5f, 2.5f), 20.0f + RandomRange(-15.0f, 15.0f), RandomRange(-2.5f, 2.5f)};
      p->colour = qzColour{1.0f, 1.0f, 1.0f, 0.5f};
    }
    // Paid even when no particle could be had, so the loop ends and no burst follows once
    // particles are available again.
    emission -= 0.1f;
    ++emitted;
  }
  // Time still owed at the cap is dropped instead of spilling into the following updates.
  if (emission > 0.0f) emission = 0.0f;
  qzScene* scene = qzSessionScene();
  qzDamageMessage damage;
  damage.source = scene ? scene->FindEntity(attacker) : nullptr;
  // Ten times damageRate a second: a rate of 2 over a step of 0.05 s sends 1. The source is null
  // when the attacker is gone, and the damage is sent all the same.
  damage.amount = damageRate * dt * 10.0f;
  SendDamageMessage(scene, burning, &damage, 0);
  return 1;
}

int32_t qzFire::OnVisTest(void* data) {
  auto* test = static_cast<qzVisTest*>(data);
  test->answered = 1;
  test->visible = 1;
  return 1;
}
