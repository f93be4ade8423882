// Reading skinned vertices and posing them on the processor.
#include "render/models/skinning.h"

#include <cstring>

#include "engine/maths/scalar.h"
#include "render/models/mesh_file.h"

// Unpacks skinned vertices from file bytes and poses them by one bone matrix each, with the bone
// index from the first step picking the palette entry in the second.
void SkinnedVerticesFromStream(const qzMeshFileStream& stream, int32_t vertexCount, std::vector<qzSkinnedVertex>& out) {
  out.assign(static_cast<size_t>(vertexCount), qzSkinnedVertex());
  for (int32_t i = 0; i < vertexCount; ++i) {
    float f[9];
    // Nine packed floats make 36 bytes, so vertex 2 starts at byte 72. The fields are copied one
    // by one because the file puts the bone before the normal and qzSkinnedVertex puts it after.
    std::memcpy(f, stream.bytes.data() + static_cast<size_t>(i) * 36, sizeof f);
    qzSkinnedVertex& v = out[static_cast<size_t>(i)];
    v.position = qzVector3(f[0], f[1], f[2]);
    v.bone = TruncateToInt(f[3]);
    v.normal = qzVector3(f[4], f[5], f[6]);
    v.u = f[7];
    v.v = f[8];
  }
}

void SkinVertices(const qzSkinnedVertex* in, int32_t count, const qzMatrix* palette, qzPosedVertex* out) {
  for (int32_t i = 0; i < count; ++i) {
    const qzSkinnedVertex& v = in[i];
    // No range check here: the palette must reach the highest bone index.
    const qzMatrix& m = palette[v.bone];
    qzPosedVertex& o = out[i];
    const qzVector3 p = v.position, n = v.normal;
    // Row-vector convention: row 3 holds the translation, which the normal leaves out.
    o.position.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    o.position.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    o.position.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    o.normal.x = n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0];
    o.normal.y = n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1];
    o.normal.z = n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2];
    o.u = v.u;
    o.v = v.v;
  }
}
