// Boxes under a matrix, segment distances, normal bases and box edges.
#include "engine/maths/geometry.h"

#include <cmath>

// Computes bounds, nearest points, basis vectors and box edges from plain value types. The
// functions share no state and don't call each other; results come back by value or through
// reference parameters. The caller supplies a unit normal where a basis is wanted.
qzBox TransformBox(const qzBox& box, const qzMatrix& m) {
  qzBox out;
  out.centre = box.centre.Transform(m);
  const qzVector3& h = box.halfExtents;
  float extent[3];
  // Absolute values give the farthest reach of the corners along each output axis. A quarter turn
  // about z takes half extents (1, 2, 3) to (2, 1, 3).
  for (int c = 0; c < 3; ++c)
    extent[c] = std::fabs(m.m[0][c] * h.x) + std::fabs(m.m[1][c] * h.y) + std::fabs(m.m[2][c] * h.z);
  out.halfExtents = qzVector3(extent[0], extent[1], extent[2]);
  return out;
}

float SegmentPointDistanceSq(const qzVector3& start, const qzVector3& delta, const qzVector3& point, float& t) {
  qzVector3 v = point - start;
  const float d = Dot(v, delta);
  // A zero-length segment has d = 0 and ends here, so the division below never sees a zero length.
  if (d <= 0.0f) {
    t = 0.0f;
  } else {
    const float lengthSq = Dot(delta, delta);
    if (d >= lengthSq) {
      t = 1.0f;
      v = v - delta;
    } else {
      t = d / lengthSq;
      v = v - delta * t;
    }
  }
  return Dot(v, v);
}

void MakeOrthonormalBasis(const qzVector3& n, qzVector3& outQ, qzVector3& outP) {
  // Build from the two components that cannot both be small, so k stays finite.
  if (std::fabs(n.z) > 0.70710677f) {
    // outP is written before n is read again, so it must not be the same object as n.
    const float a = n.y * n.y + n.z * n.z;
    const float k = 1.0f / std::sqrt(a);
    outP = qzVector3(0.0f, -n.z * k, n.y * k);
    outQ = qzVector3(a * k, -n.x * outP.z, n.x * outP.y);
  } else {
    const float a = n.x * n.x + n.y * n.y;
    const float k = 1.0f / std::sqrt(a);
    outP = qzVector3(-n.y * k, n.x * k, 0.0f);
    outQ = qzVector3(-n.z * outP.y, n.z * outP.x, a * k);
  }
}

void qzBoxCorners(const qzBox& box, qzVector3 (&corners)[8], int (&indexes)[24]) {
  static constexpr float kSigns[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
  // Each pair is one line: four around the -y face, four around the +y face, then four joining
  // them.
  static constexpr int kEdges[24] = {0, 1, 1, 5, 5, 4, 4, 0, 3, 2, 2, 6, 6, 7, 7, 3, 3, 0, 2, 1, 6, 5, 7, 4};
  const qzVector3& c = box.centre;
  const qzVector3& h = box.halfExtents;
  for (int i = 0; i < 8; ++i) {
    const float* sign = kSigns[i % 4];
    corners[i] = qzVector3(c.x + sign[0] * h.x, c.y + sign[1] * h.y, i < 4 ? c.z - h.z : c.z + h.z);
  }
  for (int i = 0; i < 24; ++i) indexes[i] = kEdges[i];
}
