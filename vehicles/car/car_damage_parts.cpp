// The car's swinging damage parts and its debris sparks.
#include "vehicles/car/car_damage_parts.h"

#include <algorithm>
#include <cmath>

#include "engine/core/entity_pool.h"
#include "engine/core/wide_string.h"
#include "engine/maths/matrix.h"
#include "engine/maths/random.h"
#include "engine/maths/scalar.h"
#include "engine/physics/physics_messages.h"
#include "render/models/mesh.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

// Hangs the damage nodes of a car model on hinges, swings them by the car's deceleration and by
// contacts, and lets them drop once their health is used up; it also flies short-lived debris
// pieces. RebuildDamageParts makes the parts, and StepDamageParts steps and poses them against the
// body's current transform. Each hinged pose stores the part's world position, rotation and
// velocity, which is where a later fall starts from. Sparks come out of a shared pool through
// CreateDamageSpark, live by the scene's update and render messages and return through Recycle.
constexpr float kHalfPi = 1.5707964f;

bool IsDoor(const qzWideString& name) {
  qzWideString upper = name;
  qzWideUpper(upper);
  return qzWideStartsWith(upper, u"DAMAGE_DOOR");
}

int32_t OnPartContact(qzCar::DamageObject& part, void* data, int32_t size, int32_t) {
  if (data && size >= static_cast<int32_t>(sizeof(qzContactInfo))) part.OnContact(*static_cast<qzContactInfo*>(data));
  return 1;
}

std::vector<qzDamageSpark*>& SparkPool() {
  static qzEntityPool<qzDamageSpark> pool;
  return pool.waiting;
}

// Takes the spark out of the scene without deleting it, since the same object is handed out again.
// Call it once per flight: a second call would pool the pointer twice, and two later sparks would
// share one object.
void Recycle(qzDamageSpark& spark) {
  if (spark.GetScene()) spark.GetScene()->RemoveEntity(&spark);
  SparkPool().push_back(&spark);
}

// A spark in flight when its mission ends goes back to the pool with it:
// left in the scene it would keep an ID that the next mission, numbering
// its entities from the same point again, hands out to one of its own.
int32_t OnSparkGameReset(qzDamageSpark& spark, void*, int32_t, int32_t) {
  Recycle(spark);
  return 1;
}

int32_t OnSparkUpdate(qzDamageSpark& spark, void* data, int32_t size, int32_t) {
  if (data && size >= static_cast<int32_t>(sizeof(qzUpdate))) spark.Step(static_cast<qzUpdate*>(data)->time);
  return 1;
}

int32_t OnSparkRender(qzDamageSpark& spark, void* data, int32_t size, int32_t) {
  // The model belongs to the car: a spark whose car has gone goes back to
  // the pool without touching it. Each mission numbers its entities from the
  // same ID again, so a spark that outlived its car's mission may find
  // another entity, even another car, under the car's ID; and that car's
  // model may have been made where the gone car's was. Only the car of the
  // spark's serial is its own.
  qzScene* scene = spark.GetScene();
  const auto* car = scene ? dynamic_cast<const qzCar*>(scene->FindEntity(spark.owner)) : nullptr;
  if (!car || car->Serial() != spark.ownerSerial) {
    Recycle(spark);
    return 1;
  }
  if (!data || size < static_cast<int32_t>(sizeof(qzRender))) return 1;
  const qzRender& render = *static_cast<const qzRender*>(data);
  if (!spark.model || !(spark.model->SelectStyle(render.style) & render.passBit)) return 1;
  qzMatrix world;
  world.FromQuaternionTranslation(spark.rotation, spark.position);
  spark.model->Render(world, render.pass, 0);
  return 1;
}

}  // namespace

qzCar::DamageObject::DamageObject(qzCar* owner, int32_t index, const qzMeshNode& meshNode, qzPhysicsWorld* world)
    : car(owner), node(index) {
  QZ_REGISTER_HANDLER(s_messages, qzContactMessage.id, OnPartContact);
  door = IsDoor(meshNode.name) ? 1 : 0;
  health = door ? 2.0f : 0.5f;
  axis = door ? qzVector3(0.0f, 1.0f, 0.0f) : qzVector3(1.0f, 0.0f, 0.0f);
  restRotation = meshNode.orientation;
  nodePosition = meshNode.position;
  // One end of the range is always angle 0, the other a quarter turn to the side the node lies on.
  // A door at x = 8 gets s = 1 and the range 0 to 1.57; one at x = -8 gets -1.57 to 0. Other parts
  // go by -z, so z = 20 gives -1.57 to 0.
  const float s = SignOf(door ? meshNode.position.x : -meshNode.position.z);
  const float h = s * kHalfPi;
  lower = h > 0.0f ? 0.0f : h;
  upper = h > 0.0f ? h : 0.0f;
  if (door && world) {
    geom = std::make_unique<qzPhysicsBox>(meshNode.worldBox.halfExtents);
    geom->flags |= qzGeomPassive | qzGeomProbe;
    geom->SetCategoryBits(16);
    geom->SetCollideBits(1);
    geom->owner = this;
    geom->AddToWorld(world);
  }
}

qzCar::DamageObject::~DamageObject() = default;

void qzCar::DamageObject::OnContact(qzContactInfo& contact) {
  if (!car) return;
  const qzMatrix m = car->Body()->GetTransform();
  const float z = Dot(contact.normal, qzVector3(m.m[2][0], m.m[2][1], m.m[2][2]));
  const float s = SignOf(z);
  // Mirrored ranges need mirrored signs: with s = 1 and depth 0.5, a door ranging from -1.57 to 0
  // gains 0.5 and one ranging from 0 to 1.57 loses 0.5, so both are pushed towards angle 0.
  if (upper == 0.0f) speed += s * contact.depth;
  else speed -= s * contact.depth;
}

void qzCar::DamageObject::Step(float dt, const qzVector3& deceleration) {
  if (health <= 0.0f) {
    velocity.y -= 98.1f * dt;
    position = position + velocity * dt;
    return;
  }
  // A door heads for a speed set by the sideways deceleration alone, -2 for x = 10. Other parts
  // add a constant pull of 2 towards the rest angle, which swings them back when braking ends.
  const float target = door ? -0.2f * deceleration.x : 0.05f * deceleration.z - 2.0f * SignOf(angle - rest);
  // Closes the gap at half its size per second, 1% at dt = 0.02; the clamp keeps a step longer
  // than two seconds from overshooting.
  speed += (target - speed) * Clamp(0.5f * dt, 0.0f, 1.0f);
  angle += speed * dt;
  if (angle < lower) {
    angle = lower;
    if (door) {
      // A slam costs health by the square of the speed: at 5 it takes 0.25, so a door's 2.0 lasts
      // eight of them.
      health -= speed * speed * 0.01f;
      speed = 0.0f;
    } else if (speed < 0.0f) {
      speed *= -0.6f;
    }
  } else if (angle > upper) {
    angle = upper;
    if (door) {
      health -= speed * speed * 0.01f;
      speed = 0.0f;
    } else if (speed > 0.0f) {
      speed *= -0.6f;
      // Charged after the bounce has cut the speed: arriving at 10 leaves -6 and costs 0.36.
      health -= speed * speed * 0.01f;
    }
  }
}

void qzCar::DamageObject::PoseNode(qzMeshNode& meshNode, const qzMatrix& carMatrix, const qzVector3& carVelocity) {
  if (health <= 0.0f) {
    // Loose: the node stays shown, free at the falling pose.
    meshNode.followsInstance = false;
    meshNode.position = position;
    meshNode.orientation = rotation;
    if (geom) geom->Disable();
    return;
  }
  meshNode.followsInstance = true;
  qzQuaternion swing = qzQuaternion::FromAxisAngle(axis, angle);
  swing.Multiply(restRotation, meshNode.orientation);
  qzMatrix local;
  local.FromQuaternionTranslation(meshNode.orientation, nodePosition);
  const qzMatrix world = local * carMatrix;
  if (geom) geom->SetTransform(world);
  // Kept for the moment the part breaks loose: Step then moves this position on from the car's
  // last velocity, while the rotation stays as written here.
  position = qzVector3(world.m[3][0], world.m[3][1], world.m[3][2]);
  rotation.FromMatrix(world);
  rotation.Normalize();
  velocity = carVelocity;
}

void qzCar::RebuildDamageParts(std::vector<qzMeshNode>* nodes) {
  for (DamageObject* part : damageParts_) {
    // The scene deletes the parts it holds; the others are owned by this list alone.
    if (part->GetScene()) part->GetScene()->DeleteEntity(part);
    else delete part;
  }
  damageParts_.clear();
  // Only the pointer is kept and parts refer to nodes by index, so the vector must stay alive
  // until the next call; nullptr just clears.
  partNodes_ = nodes;
  if (!nodes) return;
  for (size_t i = 0; i < nodes->size(); ++i) {
    qzWideString upper = (*nodes)[i].name;
    qzWideUpper(upper);
    if (!qzWideStartsWith(upper, u"DAMAGE_")) continue;
    damageParts_.push_back(new DamageObject(this, static_cast<int32_t>(i), (*nodes)[i], world_));
  }
}

void qzCar::StepDamageParts(float dt) {
  if (!partNodes_) return;
  const qzMatrix m = body_->GetTransform();
  const qzVector3 velocity = body_->GetLinearVel();
  for (DamageObject* part : damageParts_) {
    // Step comes before the pose, so the node shows this step's angle and a part that has just
    // lost its health is freed at once.
    part->Step(dt, deceleration_);
    if (part->node >= 0 && static_cast<size_t>(part->node) < partNodes_->size())
      part->PoseNode((*partNodes_)[static_cast<size_t>(part->node)], m, velocity);
  }
}

qzDamageSpark::qzDamageSpark() {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, OnSparkGameReset);
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, OnSparkUpdate);
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, OnSparkRender);
}

void qzDamageSpark::Step(float dt) {
  velocity = velocity - velocity * (0.1f * dt);
  velocity.y -= 98.1f * dt;
  position = position + velocity * dt;
  rotation.RotateAboutFixedAxis(qzVector3(1.0f, 0.0f, 0.0f), spin.x * dt * 5.0f);
  rotation.RotateAboutFixedAxis(qzVector3(0.0f, 0.0f, 1.0f), spin.y * dt * 5.0f);
  rotation.RotateAboutFixedAxis(qzVector3(-1.0f, 0.0f, 0.0f), spin.z * dt * 5.0f);
  lifetime -= dt;
  if (lifetime < 0.0f) Recycle(*this);
}

qzDamageSpark* CreateDamageSpark(const qzCar& car, const qzVector3& position, const qzVector3& velocity) {
  qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr;
  if (!scene) return nullptr;
  qzDamageSpark* spark = nullptr;
  if (!SparkPool().empty()) {
    spark = SparkPool().back();
    SparkPool().pop_back();
  } else {
    spark = new qzDamageSpark;
  }
  // A pooled spark still carries its last flight, so each field is set again; without a new
  // lifetime it would be recycled on its first step.
  spark->owner = car.GetId();
  spark->ownerSerial = car.Serial();
  spark->model = car.DamageModel();
  spark->position = position;
  spark->velocity = velocity;
  spark->rotation = qzQuaternion();
  spark->rotation.RotateAboutFixedY(RandomRange(0.0f, 1.0f));
  spark->rotation.RotateAboutZ(RandomRange(0.0f, 1.0f));
  spark->rotation.RotateAboutNegX(RandomRange(0.0f, 1.0f));
  spark->lifetime = 5.0f;
  qzVector3 spin(RandomRange(-0.5f, 0.5f), RandomRange(-0.5f, 0.5f), RandomRange(-0.5f, 0.5f));
  spin.Normalize();
  spark->spin = spin;
  scene->AddEntity(spark);
  return spark;
}
