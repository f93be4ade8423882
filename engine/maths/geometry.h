// Geometric helpers over the maths types: boxes under a matrix, the nearest
// point of a segment, a basis around a normal, and the edges of a box.
#pragma once

#include "engine/maths/matrix.h"
#include "engine/maths/small_types.h"

// The axis-aligned box around box transformed by m: the centre as a point,
// the half extents through the absolute values of m's upper 3x3.
qzBox TransformBox(const qzBox& box, const qzMatrix& m);

// Squared distance from point to the segment start .. start + delta; t gets the
// parameter in [0, 1] of the nearest point (0 for a zero-length segment).
float SegmentPointDistanceSq(const qzVector3& start, const qzVector3& delta, const qzVector3& point, float& t);

// Two vectors spanning the plane perpendicular to the unit vector n, with outQ = n x outP.
void MakeOrthonormalBasis(const qzVector3& n, qzVector3& outQ, qzVector3& outP);

// The 8 corners of box (0-3 at z - hz: (-x, -y), (+x, -y), (+x, +y), (-x, +y);
// 4-7 the same at z + hz) and its 12 edges as 24 corner indexes.
void qzBoxCorners(const qzBox& box, qzVector3 (&corners)[8], int (&indexes)[24]);
