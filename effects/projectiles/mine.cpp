/*
 * Runs dropped mines, which share the throwing and blast code of grenades but lie in wait instead
 * of counting bounces. Create() takes one from the pool and throws it, and OnUpdate() slows it
 * while the fuse runs. A touch of an owned geom of category 0x200 is caught already in
 * OnCollisionCull(), before any contact is made. What remains reaches OnContact(), which only
 * clacks and lets the mine rest or bounce.
 */
#include <algorithm>
#include <cmath>

#include "effects/explosions/explosion.h"
#include "effects/projectiles/grenade.h"
#include "engine/log/log_hub.h"
#include "engine/physics/physics_messages.h"
#include "render/models/mesh.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

struct MineResources {
  bool loaded = false;
  std::unique_ptr<qzMesh> model;
  std::vector<qzMine*> pool;
  bool warnedBadInput = false;
};

MineResources& MineShared() {
  static MineResources shared;
  return shared;
}

}  // namespace

// The mask 0x201 is 0x200 + 0x1: the category that sets a mine off, and one it merely lands on.
// The grenade's 0x1000 and 0x8000 are left out.
qzMine::qzMine() : qzThrownProjectile(1.0f, 32, 0x201, u"Audio\\MineHit*.WAV", u"MineHit.WAV") {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzMine, &qzMine::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzMine, &qzMine::OnRender>));
  QZ_REGISTER_HANDLER(s_messages, qzCollisionCullMessage.id, (qzForward<qzMine, &qzMine::OnCollisionCull>));
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (qzForward<qzMine, &qzMine::OnContact>));
}

qzMine::~qzMine() {
  std::vector<qzMine*>& pool = MineShared().pool;
  pool.erase(std::remove(pool.begin(), pool.end(), this), pool.end());
}

void qzMine::LoadResources() {
  MineResources& shared = MineShared();
  if (shared.loaded) return;
  shared.loaded = true;
  shared.model = std::make_unique<qzMesh>(u"Models\\Mine.QZM", u"");
  if (g_gameSession) shared.model->SetParent(&g_gameSession->ObjectParams());
}

void qzMine::ReleaseResources() {
  MineResources& shared = MineShared();
  // The destructors shrink the real pool while this loop runs, hence the copy.
  const std::vector<qzMine*> waiting = shared.pool;
  for (qzMine* mine : waiting) delete mine;
  shared.model.reset();
  shared.loaded = false;
}

const std::vector<qzMine*>& qzMine::PoolList() { return MineShared().pool; }

void qzMine::Pool() {
  std::vector<qzMine*>& pool = MineShared().pool;
  if (std::find(pool.begin(), pool.end(), this) == pool.end()) pool.push_back(this);
}

qzMine* qzMine::Create(qzPhysicsGeom* ownerGeom, const qzVector3& start, const qzVector3& velocity, float fuse) {
  MineResources& shared = MineShared();
  if (!Finite(start) || !Finite(velocity) || !std::isfinite(fuse)) {
    if (!shared.warnedBadInput) LogWarning(g_logHub, "qzMine: a throw that is not a number is not made");
    shared.warnedBadInput = true;
    return nullptr;
  }
  LoadResources();
  qzMine* m = nullptr;
  if (!shared.pool.empty()) {
    m = shared.pool.back();
    shared.pool.pop_back();
  } else {
    m = new qzMine;
  }
  m->Throw(ownerGeom, start, velocity, fuse);
  // Keeps a mine that found no scene from being lost: it waits for the next throw.
  if (!m->GetScene()) m->Pool();
  return m;
}

int32_t qzMine::OnUpdate(void* data) {
  const float dt = static_cast<const qzUpdate*>(data)->time;
  if (Spent()) return 1;
  sinceBounce += dt;
  sphere.Collide();
  // The collision just run can have set the mine off, and the lines below need a body.
  if (Spent() || !body) return 1;
  // Drag in proportion to time: at dt 0.05 the mine loses 5 percent of its velocity, sideways and
  // falling alike.
  body->SetLinearVel(Lerp(body->GetLinearVel(), qzVector3(), dt));
  fuse -= dt;
  if (fuse < 0.0f) {
    // A mine's blast winds the effect countdown up.
    if (qzEffectCountdown < 0.0f) qzEffectCountdown = 0.25f;
    Explode(0);
  }
  return 1;
}

int32_t qzMine::OnRender(void* data) {
  DrawModel(data, MineShared().model.get(), false);
  return 1;
}

// Sets the mine off as well as filtering. The pair is refused at once, so the victim is not pushed
// by a contact and no clack is heard. Testing exploded first limits a mine that touches several
// geoms in one pass to one blast.
int32_t qzMine::OnCollisionCull(void* data) {
  auto& info = *static_cast<qzCollisionInfo*>(data);
  if (info.otherGeom == ownerGeom || !body || !GetScene() || exploded) {
    info.accept = 0;
    return 1;
  }
  qzPhysicsGeom* other = info.otherGeom;
  qzEntity* victim = other ? other->GetOwner() : nullptr;
  if (other && (other->GetCategoryBits() & 0x200) && victim) {
    info.accept = 0;
    // Starts the countdown only when none is running, so a second mine does not prolong it.
    if (qzEffectCountdown < 0.0f) qzEffectCountdown = 0.25f;
    Explode(victim->GetId());
  }
  return 1;
}

int32_t qzMine::OnContact(void* data) {
  auto& contact = *static_cast<qzContactInfo*>(data);
  if (exploded) {
    contact.accept = 0;
    return 1;
  }
  Clack(contact.position);
  contact.accept = 1;
  return 1;
}
