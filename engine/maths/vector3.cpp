// qzVector3 operations that need the length or a matrix.
#include "engine/maths/vector3.h"

#include "engine/maths/matrix.h"

// Scales a vector to unit length in place, and multiplies it as a row vector by a matrix whose
// fourth row is the translation, which points pick up and directions leave out.
void qzVector3::Normalize() {
  const float length = Length();
  if (length == 0.0f) {
    *this = qzVector3(0.0f, 0.0f, 1.0f);
    return;
  }
  *this *= 1.0f / length;
}

qzVector3 qzVector3::Transform(const qzMatrix& m) const {
  return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
          x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
          x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]};
}

qzVector3 qzVector3::TransformNormal(const qzMatrix& m) const {
  return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0], x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1],
          x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2]};
}
