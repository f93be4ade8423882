// qzMatrix and qzMatrix3 in the Direct3D convention: row vectors multiplied
// from the left, A x B applies A first, translation in row 3 (m30, m31, m32).
#pragma once

#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"

// A rotation stored like rows 0-2 of a qzMatrix; the fourth element of each row is 0.
struct qzMatrix3 {
  float m[3][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};

  static const qzMatrix3 Identity;

  // out = the transpose of the 3x3 block; out may be this.
  void Transpose(qzMatrix3& out) const;
};

inline constexpr qzMatrix3 qzMatrix3::Identity{};

struct qzMatrix {
  float m[4][4] = {
      {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

  static const qzMatrix Identity;

  constexpr qzMatrix() = default;
  // Rows 0-2 = r, row 3 = (p, 1).
  qzMatrix(const qzMatrix3& r, const qzVector3& p);

  bool operator==(const qzMatrix& b) const;
  bool operator!=(const qzMatrix& b) const { return !(*this == b); }

  // this x b: transforming by the product transforms by this, then by b.
  qzMatrix operator*(const qzMatrix& b) const;
  qzMatrix& operator*=(const qzMatrix& b);

  void Translate(const qzVector3& v);                       // this = this x T(v)
  void Scale(const qzVector3& v);                           // this = this x S(v)
  void PreTranslate(const qzVector3& v);                    // this = T(v) x this
  void PostRotateAxis(const qzVector3& axis, float angle);  // this = this x R(q(axis, angle))
  void PreRotateAxis(const qzVector3& axis, float angle);   // this = R(q(axis, angle)) x this

  // Rows 0-2 = the rotation rows of q (fourth column 0); row 3 is kept.
  void SetRotation(const qzQuaternion& q);
  void FromQuaternionTranslation(const qzQuaternion& q, const qzVector3& p);
  void FromAxisAngleTranslation(const qzVector3& axis, float angle, const qzVector3& p);

  // out's rows 0-2 = this's upper 3x3 times b's, fourth column 0; out's row 3 is not written.
  void MultiplyRotation(const qzMatrix& b, qzMatrix& out) const;
  // Rows 0-2 = MultiplyRotation(this, R(q(axis, angle))); row 3 untouched.
  void RotateAxis(const qzVector3& axis, float angle);

  // out may be this in both.
  void Transpose(qzMatrix& out) const;
  // The inverse of a rotation-plus-translation matrix.
  void GetRigidInverse(qzMatrix& out) const;

  // These write only the nine rotation elements of out; start out from an identity.
  // Row 0 = normalise(up x forward), row 1 = forward x row 0, row 2 = forward.
  static void FromForwardUp(const qzVector3& forward, const qzVector3& up, qzMatrix& out);
  // Row 0 = normalise(up x forward), row 1 = up, row 2 = normalise(row 0 x up).
  static void FromUpForward(const qzVector3& forward, const qzVector3& up, qzMatrix& out);
  // FromForwardUp with the world up (0, 1, 0).
  static void FromForward(const qzVector3& forward, qzMatrix& out);
};

inline constexpr qzMatrix qzMatrix::Identity{};

// The first three entries of row i (an axis of the rotation, or the position)
// and of column j.
inline qzVector3 MatrixRow(const qzMatrix& m, int i) { return qzVector3(m.m[i][0], m.m[i][1], m.m[i][2]); }
inline qzVector3 MatrixColumn(const qzMatrix& m, int j) { return qzVector3(m.m[0][j], m.m[1][j], m.m[2][j]); }

// The point p of a frame placed at `at` and turned by `turn`, in the space
// the frame stands in.
inline qzVector3 InFrame(const qzVector3& p, const qzVector3& at, const qzQuaternion& turn) {
  qzMatrix frame;
  frame.FromQuaternionTranslation(turn, at);
  return p.Transform(frame);
}
