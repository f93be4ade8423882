// The payloads by which game entities harm and query one another (damage,
// extended damage, target, geometry) and tell one another of deaths (killed,
// listener lists), with the operations that send them to an entity of a scene.
// They stay inside the process, so they hold pointers and are sized by sizeof.
#pragma once

#include <cstdint>

#include "engine/core/scene.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

class qzPhysicsGeom;

QZ_MESSAGE(qzDamageMessage);
QZ_MESSAGE(qzExtDamageMessage);
QZ_MESSAGE(qzTargetMessage);
QZ_MESSAGE(qzGetGeometry);
QZ_MESSAGE(qzEntityKilled);
QZ_MESSAGE(qzAddEntityListener);
QZ_MESSAGE(qzDelEntityListener);

// What did the harm; the victim scales the amount by its table for the kind.
enum qzDamageKind : int32_t {
  qzDamageFire = 0,       // burning spots, the flame thrower
  qzDamageExplosion = 1,  // blasts, rocket and missile hits
  qzDamageBullet = 2,
  qzDamageCrush = 3,   // crushing and heavy melee hits
  qzDamageScript = 4,  // damage a mission deals
};

struct qzDamageMessage {
  qzDamageMessage();

  qzEntity* source = nullptr;  // the attacker, or none
  qzVector3 direction;         // where the harm pushes; unit length or zero
  // When set, only the entity owning this geom takes the damage.
  qzPhysicsGeom* onlyGeom = nullptr;
  float amount = 0.0f;
  int32_t kind = qzDamageFire;
  int32_t hitZone = 0;  // 1 high, 2 low; only pedestrian limb hits set it
  uint8_t forced = 0;   // 1: the victim's protections do not apply
};

// A damage record with the point and direction of the hit after it. A
// receiver that does not handle it gets the same buffer again as a plain
// qzDamageMessage (see DeliverExtDamageMessage).
struct qzExtDamageMessage {
  qzExtDamageMessage();

  qzDamageMessage damage;
  qzVector3 impactPosition;
  qzVector3 impactDirection;  // unit length, as the sender defines it
  int32_t extReserved = 0;
};

// Answered in place by the entity it is sent to; fields it does not know keep
// these defaults, so a target that did not answer reads as dead at the origin.
struct qzTargetMessage {
  qzTargetMessage();

  qzPhysicsGeom* geom = nullptr;
  qzVector3 position;
  qzQuaternion rotation;
  qzVector3 velocity;      // units per second
  float health = 0.0f;     // 0: dead or not a living target
  float maxHealth = 0.0f;  //
  float radius = 0.0f;
  float targetWeight = 0.0f;  // how eligible for homing; 0 = not at all
};

// Answered with the entity's collision geom.
struct qzGetGeometry {
  qzGetGeometry();
  qzPhysicsGeom* geom = nullptr;
};

// Sent by a dying body to each entity of its listener list.
struct qzEntityKilled {
  qzEntityKilled();
  int32_t killer = 0;
  int32_t killed = 0;
};

// The payload of qzAddEntityListener and qzDelEntityListener.
struct qzEntityListener {
  qzEntityListener();
  explicit qzEntityListener(int32_t id);
  int32_t listenerId = 0;
};

// The record a handler was given, or null when the payload is too small for
// it: a receiver never reads past what the sender passed.
template <class Record>
Record* PayloadAs(void* data, int32_t size) {
  return data && size >= static_cast<int32_t>(sizeof(Record)) ? static_cast<Record*>(data) : nullptr;
}

// Each delivers the message with its record's size to the entity with that
// ID and returns the entity's result; 0 when the scene is missing, the ID is 0
// or no entity has it.
int32_t SendDamageMessage(qzScene* scene, int32_t id, qzDamageMessage* message, int32_t extra);
int32_t SendTargetMessage(qzScene* scene, int32_t id, qzTargetMessage* message, int32_t extra);
int32_t SendGetGeometry(qzScene* scene, int32_t id, qzGetGeometry* message, int32_t extra);
int32_t SendEntityKilled(qzScene* scene, int32_t id, qzEntityKilled* message, int32_t extra);
int32_t SendAddEntityListener(qzScene* scene, int32_t id, qzEntityListener* message, int32_t extra);
int32_t SendDelEntityListener(qzScene* scene, int32_t id, qzEntityListener* message, int32_t extra);

// The extended damage to a receiver the sender already holds: when it does
// not handle qzExtDamageMessage, the same buffer goes again as the plain
// qzDamageMessage it begins with. Returns the last result.
int32_t DeliverExtDamageMessage(qzEntity* receiver, qzExtDamageMessage* message, int32_t extra);
// The same to the entity with that ID.
int32_t SendExtDamageMessage(qzScene* scene, int32_t id, qzExtDamageMessage* message, int32_t extra);
