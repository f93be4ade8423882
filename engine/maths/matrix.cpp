// qzMatrix and qzMatrix3 operations in the row-vector convention.
#include "engine/maths/matrix.h"

namespace {

// Builds and combines transforms, starting from the identity that a default qzMatrix holds. The
// small helpers make a pure translation or rotation, and the public methods multiply it in on the
// right to apply it last, or on the left to apply it first. Products are computed into a temporary
// before being stored, so a matrix can be both operand and result. Some methods write only part of
// their target, so the caller must have set the rest.
qzMatrix TranslationMatrix(const qzVector3& v) {
  qzMatrix t;
  t.m[3][0] = v.x;
  t.m[3][1] = v.y;
  t.m[3][2] = v.z;
  return t;
}

qzMatrix AxisAngleMatrix(const qzVector3& axis, float angle) {
  qzMatrix r;
  r.SetRotation(qzQuaternion::FromAxisAngle(axis, angle));
  return r;
}

// Row 0 of both frame builders: normalise(up x forward).
qzVector3 SideRow(const qzVector3& forward, const qzVector3& up) {
  qzVector3 side;
  up.Cross(forward, side);
  side.Normalize();
  return side;
}

void SetRow(qzMatrix& out, int row, const qzVector3& v) {
  out.m[row][0] = v.x;
  out.m[row][1] = v.y;
  out.m[row][2] = v.z;
}

}  // namespace

void qzMatrix3::Transpose(qzMatrix3& out) const {
  qzMatrix3 t;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t.m[r][c] = m[c][r];
  out = t;
}

qzMatrix::qzMatrix(const qzMatrix3& r, const qzVector3& p) {
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 4; ++c) m[row][c] = r.m[row][c];
  m[3][0] = p.x;
  m[3][1] = p.y;
  m[3][2] = p.z;
  m[3][3] = 1.0f;
}

// Exact comparison with no tolerance: a NaN element makes a matrix unequal even to itself.
bool qzMatrix::operator==(const qzMatrix& b) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m[r][c] != b.m[r][c]) return false;
  return true;
}

qzMatrix qzMatrix::operator*(const qzMatrix& b) const {
  qzMatrix out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out.m[r][c] = m[r][0] * b.m[0][c] + m[r][1] * b.m[1][c] + m[r][2] * b.m[2][c] + m[r][3] * b.m[3][c];
  return out;
}

qzMatrix& qzMatrix::operator*=(const qzMatrix& b) { return *this = *this * b; }

void qzMatrix::Translate(const qzVector3& v) { *this *= TranslationMatrix(v); }

// The translation row is scaled too: with m30 = 5, scaling x by 2 gives m30 = 10.
void qzMatrix::Scale(const qzVector3& v) {
  qzMatrix s;
  s.m[0][0] = v.x;
  s.m[1][1] = v.y;
  s.m[2][2] = v.z;
  *this *= s;
}

// For a matrix with last column (0, 0, 0, 1), v is carried through rows 0-2 first, so the move
// follows the matrix's own axes, while Translate adds v to row 3 directly.
void qzMatrix::PreTranslate(const qzVector3& v) { *this = TranslationMatrix(v) * *this; }

void qzMatrix::PostRotateAxis(const qzVector3& axis, float angle) { *this *= AxisAngleMatrix(axis, angle); }

void qzMatrix::PreRotateAxis(const qzVector3& axis, float angle) { *this = AxisAngleMatrix(axis, angle) * *this; }

// Expects a unit quaternion. A quarter turn about z, (0, 0, 0.7071, 0.7071), gives m01 = 1 and m10
// = -1, which turns +x into +y.
void qzMatrix::SetRotation(const qzQuaternion& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
  m[0][1] = 2.0f * (x * y + w * z);
  m[0][2] = 2.0f * (x * z - w * y);
  m[1][0] = 2.0f * (x * y - w * z);
  m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
  m[1][2] = 2.0f * (y * z + w * x);
  m[2][0] = 2.0f * (x * z + w * y);
  m[2][1] = 2.0f * (y * z - w * x);
  m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
  m[0][3] = m[1][3] = m[2][3] = 0.0f;
}

void qzMatrix::FromQuaternionTranslation(const qzQuaternion& q, const qzVector3& p) {
  SetRotation(q);
  SetRow(*this, 3, p);
  // SetRotation and SetRow leave m33 alone; setting it here means no element keeps an old value.
  m[3][3] = 1.0f;
}

void qzMatrix::FromAxisAngleTranslation(const qzVector3& axis, float angle, const qzVector3& p) {
  FromQuaternionTranslation(qzQuaternion::FromAxisAngle(axis, angle), p);
}

void qzMatrix::MultiplyRotation(const qzMatrix& b, qzMatrix& out) const {
  // RotateAxis passes this as out, so the source rows must stay intact until the whole product is
  // known.
  float product[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) product[r][c] = m[r][0] * b.m[0][c] + m[r][1] * b.m[1][c] + m[r][2] * b.m[2][c];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out.m[r][c] = product[r][c];
    out.m[r][3] = 0.0f;
  }
}

// Turns the axes but leaves the position in place, whereas PostRotateAxis swings the position
// around the origin as well.
void qzMatrix::RotateAxis(const qzVector3& axis, float angle) { MultiplyRotation(AxisAngleMatrix(axis, angle), *this); }

void qzMatrix::Transpose(qzMatrix& out) const {
  qzMatrix t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[r][c] = m[c][r];
  out = t;
}

void qzMatrix::GetRigidInverse(qzMatrix& out) const {
  const qzVector3 t(m[3][0], m[3][1], m[3][2]);
  qzMatrix inverse;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) inverse.m[r][c] = m[c][r];
  // The transposed rotation undoes the turn only if rows 0-2 are orthonormal; scale would break
  // it. For a quarter turn about z at (5, 0, 0), the inverse row 3 is (0, 5, 0).
  for (int c = 0; c < 3; ++c) inverse.m[3][c] = -Dot(t, qzVector3(m[c][0], m[c][1], m[c][2]));
  out = inverse;
}

// Keeps forward exactly and uses up only to choose the side, so forward should be unit length and
// not parallel to up.
void qzMatrix::FromForwardUp(const qzVector3& forward, const qzVector3& up, qzMatrix& out) {
  const qzVector3 side = SideRow(forward, up);
  qzVector3 upward;
  forward.Cross(side, upward);
  SetRow(out, 0, side);
  SetRow(out, 1, upward);
  SetRow(out, 2, forward);
}

// Here up is kept exactly and forward is bent to be perpendicular to it.
void qzMatrix::FromUpForward(const qzVector3& forward, const qzVector3& up, qzMatrix& out) {
  const qzVector3 side = SideRow(forward, up);
  qzVector3 front;
  side.Cross(up, front);
  front.Normalize();
  SetRow(out, 0, side);
  SetRow(out, 1, up);
  SetRow(out, 2, front);
}

void qzMatrix::FromForward(const qzVector3& forward, qzMatrix& out) {
  FromForwardUp(forward, qzVector3(0.0f, 1.0f, 0.0f), out);
}
