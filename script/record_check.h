// Loaded fields that reach the physics library: ODE stops the program on a
// rotation that is zero or not finite and on a radius that is negative or not
// finite, so a node's Load passes such fields through one check, which puts
// the default in their place and warns once for the record.
#pragma once

#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

class qzEntity;
class qzSerializeLoad;

class qzRecordCheck {
 public:
  qzRecordCheck(const qzSerializeLoad* reader, const qzEntity* node) : reader_(reader), node_(node) {}
  // Warns, naming the file and the node's class, when anything was replaced.
  ~qzRecordCheck();
  qzRecordCheck(const qzRecordCheck&) = delete;
  qzRecordCheck& operator=(const qzRecordCheck&) = delete;

  void Position(qzVector3& v, const qzVector3& fallback);
  void Rotation(qzQuaternion& q, const qzQuaternion& fallback);
  void Radius(float& r, float fallback);

 private:
  const qzSerializeLoad* reader_;
  const qzEntity* node_;
  bool replaced_ = false;
};
