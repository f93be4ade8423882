// The collision dialogue between the physics world and the entities that own
// geoms: the five messages and their payload records, read and written in
// place by the receivers (in-process records, sized with sizeof).
#pragma once

#include <cstdint>

#include "engine/core/type_record.h"
#include "engine/maths/vector3.h"

class qzEntity;
class qzPhysicsGeom;
class qzPhysicsBody;
class qzContactJoint;

// May this pair be tested at all (payload qzCollisionInfo).
QZ_MESSAGE(qzCollisionCull);
// These two geoms touch; may they make contacts (payload qzCollisionInfo).
QZ_MESSAGE(qzCollision);
// One contact point to accept, move, reshape or make one-sided (qzContactInfo).
QZ_MESSAGE(qzContact);
// May this triangle of a triangle mesh take part (qzTriangleContactInfo).
QZ_MESSAGE(qzTriangleContact);
// After the step: what one contact joint did (qzPhysicsForceInfo).
QZ_MESSAGE(qzPhysicsForce);

// Adds the five names to the ID-to-name map once, before the first send.
void RegisterPhysicsMessageNames();

struct qzCollisionInfo {
  qzPhysicsGeom* ownGeom = nullptr;  // the geom of the receiving owner
  qzPhysicsGeom* otherGeom = nullptr;
  uint8_t accept = 1;  // the receiver clears it to veto
};

struct qzTriangleContactInfo {
  qzPhysicsGeom* ownGeom = nullptr;
  qzPhysicsGeom* otherGeom = nullptr;
  int32_t triangle = 0;  // index in the triangle mesh
  uint8_t accept = 1;    // the receiver clears it to skip the triangle
};

struct qzContactInfo {
  qzPhysicsGeom* ownGeom = nullptr;
  qzPhysicsGeom* otherGeom = nullptr;
  // The receiver may set its own body to none: its side then takes no part
  // in the contact joint.
  qzPhysicsBody* ownBody = nullptr;
  qzPhysicsBody* otherBody = nullptr;
  qzEntity* ownOwner = nullptr;
  qzEntity* otherOwner = nullptr;
  qzVector3 position;
  qzVector3 normal;  // as seen from the own geom
  float depth = 0.0f;
  uint8_t accept = 1;
  // 0 together with a rejection also drops the pair's remaining points.
  uint8_t proceed = 1;
  int32_t keepOwnBodyStill = 0;    // 1: the joint leaves the own body out
  uint8_t keepOtherBodyStill = 0;  // 1: the joint leaves the other body out
  qzVector3 frictionDirection;     // (0, 0, 0) = none
  float friction = 100.0f;
  float friction2 = 100.0f;  // never passed on to the contact
  float slip1 = 0.0f;
  float slip2 = 0.0f;
  float softErp = 0.0f;
  float softCfm = 0.0f;
  float bounce = 0.0f;
  float bounceVelocity = 0.0f;
};

struct qzPhysicsForceInfo {
  qzContactJoint* joint = nullptr;  // receivers read its bodies and geoms
  float stepLength = 0.0f;
  qzVector3 force1;
  qzVector3 torque1;
  qzVector3 force2;
  qzVector3 torque2;
};
