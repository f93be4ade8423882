#include <algorithm>

#include "effects/shells/shell.h"
#include "engine/core/entity_pool.h"
#include "engine/physics/physics_messages.h"
#include "engine/physics/physics_world.h"
#include "world/city/world_geometry.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

// The game never ends its session: a sensor that waits here at exit is freed
// with the pool, or it would be held by nothing once the list goes. A sensor
// that goes tells the shells: their shared list is made before this pool, so
// it goes after it.
std::vector<qzShellSensor*>& SensorPool() {
  qzShell::Pool();
  static qzEntityPool<qzShellSensor> pool;
  return pool.waiting;
}

void Bounce(qzVector3& velocity, qzVector3& point, const qzShellPlane& plane) {
  const float d = plane.distance - Dot(plane.normal, point);
  if (!(d > 0.0f)) return;
  velocity = (velocity - plane.normal * (2.0f * Dot(velocity, plane.normal))) * 0.5f;
  point = point + plane.normal * (d * 1.1f);
}

}  // namespace

qzShellSensor::qzShellSensor() : qzPhysicsSphere(10.0f) {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzShellSensor, &qzShellSensor::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, (qzForward<qzShellSensor, &qzShellSensor::OnContact>));
  owner = this;
  flags |= qzGeomPassive | qzGeomProbe;
  SetCategoryBits(16);
  SetCollideBits(1);
  // Its planes come from one pair a step (the sphere and the world's
  // geometry), so they never outgrow that pair's points and a pooled sensor
  // never makes room again.
  planes.reserve(qzPhysicsWorld::kMaxPairContacts);
}

qzShellSensor::~qzShellSensor() {
  qzShell::ForgetSensor(this);
  std::vector<qzShellSensor*>& pool = SensorPool();
  pool.erase(std::remove(pool.begin(), pool.end(), this), pool.end());
}

qzShellSensor* qzShellSensor::Create(const qzVector3& position, const qzVector3& velocity) {
  std::vector<qzShellSensor*>& pool = SensorPool();
  qzShellSensor* sensor = nullptr;
  if (!pool.empty()) {
    sensor = pool.back();
    pool.pop_back();
  } else {
    sensor = new qzShellSensor;
  }
  sensor->SetPosition(position);
  sensor->velocity = velocity;
  sensor->planes.clear();
  sensor->references = 1;
  if (qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr) scene->AddEntity(sensor);
  return sensor;
}

void qzShellSensor::ReleasePool() {
  std::vector<qzShellSensor*> waiting = SensorPool();
  for (qzShellSensor* sensor : waiting) delete sensor;
}

const std::vector<qzShellSensor*>& qzShellSensor::Pool() { return SensorPool(); }

void qzShellSensor::ReleaseRef() {
  if (--references > 0) return;
  references = 0;
  if (qzScene* scene = GetScene()) scene->RemoveEntity(this);
  if (std::find(SensorPool().begin(), SensorPool().end(), this) == SensorPool().end()) SensorPool().push_back(this);
}

int32_t qzShellSensor::OnContact(void* data) {
  const qzContactInfo& contact = *static_cast<const qzContactInfo*>(data);
  const qzVector3 through = contact.position + contact.normal * 0.5f;
  planes.push_back({contact.normal, Dot(contact.normal, through)});
  return 1;
}

int32_t qzShellSensor::Update(void* data) {
  const float dt = static_cast<const qzUpdate*>(data)->time;
  planes.clear();
  qzVector3 gravity;
  if (g_gameSession) {
    qzWorldScene& world = g_gameSession->World();
    if (world.worldGeometry) world.Physics().TestPair(this, world.worldGeometry);
    gravity = world.Physics().GetGravity();
  }
  velocity = velocity + gravity * dt;
  qzVector3 p = GetPosition() + velocity * dt;
  for (const qzShellPlane& plane : planes) Bounce(velocity, p, plane);
  SetPosition(p);
  return 1;
}
