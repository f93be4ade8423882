// The one place where the engine's 32-bit floats meet ODE's double-precision
// values: vector, quaternion and rotation crossings, and the once-per-process
// start of ODE. Included by the physics wrappers' sources only.
#pragma once

#include <ode/ode.h>

#include "engine/maths/matrix.h"

// dInitODE2 on first use, dCloseODE at process exit.
void qzStartOde();

inline qzVector3 qzFromOde(const dReal* v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// ODE keeps (w, x, y, z); the engine x, y, z, w.
inline void qzToOde(const qzQuaternion& q, dQuaternion out) {
  out[0] = q.w;
  out[1] = q.x;
  out[2] = q.y;
  out[3] = q.z;
}

inline qzQuaternion qzFromOdeQuaternion(const dReal* q) {
  return {static_cast<float>(q[1]), static_cast<float>(q[2]), static_cast<float>(q[3]), static_cast<float>(q[0])};
}

// ODE's rotation is 3x4 row-major for column vectors, the engine's matrix is
// for row vectors: element [r][c] of one is [c][r] of the other.
inline void qzToOdeRotation(const qzMatrix& m, dMatrix3 out) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[r * 4 + c] = m.m[c][r];
    out[r * 4 + 3] = 0.0;
  }
}

// A rotation with the position as fourth row (w 1).
inline qzMatrix qzWithTranslation(qzMatrix m, const qzVector3& p) {
  m.m[3][0] = p.x;
  m.m[3][1] = p.y;
  m.m[3][2] = p.z;
  m.m[3][3] = 1.0f;
  return m;
}

// Rows 0-2 of out, fourth column 0; row 3 untouched.
inline void qzFromOdeRotation(const dReal* r, qzMatrix& out) {
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 3; ++c) out.m[row][c] = static_cast<float>(r[c * 4 + row]);
    out.m[row][3] = 0.0f;
  }
}
