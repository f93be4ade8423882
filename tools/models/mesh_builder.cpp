/*
 * Collects materials, vertices and triangles, then lays them out as the records of a mesh with one
 * buffer set, one group and one node. Vertices share one list, while each material keeps its own
 * index list, so Build can join the lists end to end and describe each as one batch. A material
 * must be added before its parameters or triangles, and its returned number is what the triangle
 * calls take. Build changes nothing in the builder.
 */
#include "tools/models/mesh_builder.h"

#include <algorithm>
#include <cstring>

int32_t qzMeshBuilder::AddMaterial(const qzWideString& shader) {
  materials_.push_back({shader, {}});
  // Keeps triangles_ in step with materials_, so a material's number indexes both.
  triangles_.emplace_back();
  return static_cast<int32_t>(materials_.size()) - 1;
}

void qzMeshBuilder::AddTexture(const qzWideString& name, const qzWideString& texture) {
  qzMeshFileParam p;
  p.name = name;
  p.kind = qzMaterialParamTexture;
  p.texture = texture;
  materials_.back().params.push_back(p);
}

void qzMeshBuilder::AddFloats(const qzWideString& name, std::vector<float> values) {
  qzMeshFileParam p;
  p.name = name;
  p.kind = 2;
  // Four bytes per float: a colour of four values becomes 16 bytes.
  p.data.resize(values.size() * 4);
  std::memcpy(p.data.data(), values.data(), p.data.size());
  materials_.back().params.push_back(p);
}

int32_t qzMeshBuilder::AddVertex(const qzSourceVertex& v) {
  vertices_.push_back(v);
  return static_cast<int32_t>(vertices_.size()) - 1;
}

void qzMeshBuilder::AddTriangle(int32_t material, int32_t a, int32_t b, int32_t c) {
  std::vector<int32_t>& list = triangles_[static_cast<size_t>(material)];
  // The first triangle puts the material in the batch order, so a material without triangles gets
  // no batch and no listed material has an empty index list.
  if (list.empty()) batchOrder_.push_back(material);
  list.insert(list.end(), {a, b, c});
}

void qzMeshBuilder::AddQuad(int32_t material, const qzVector3& a, const qzVector3& b, const qzVector3& c,
                            const qzVector3& d, int32_t bone) {
  // Clockwise a, b, c seen from the front: the normal is (b - a) x (c - a)
  // in the left-handed world.
  qzVector3 n;
  (b - a).Cross(c - a, n);
  n.Normalize();
  // Each quad gets four vertices of its own, as sharing corners with a neighbour would force one
  // normal on both faces.
  const qzVector3 corners[4] = {a, b, c, d};
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  int32_t first = -1;
  for (int i = 0; i < 4; ++i) {
    const int32_t index = AddVertex({corners[i], n, uv[i][0], uv[i][1], bone});
    if (i == 0) first = index;
  }
  AddTriangle(material, first, first + 1, first + 2);
  // When d equals c, as in the arrow's head, this triangle has no area and the quad shows as a, b,
  // c alone.
  AddTriangle(material, first, first + 2, first + 3);
}

void qzMeshBuilder::AddTape(const qzWideString& name, const qzVector3& position) {
  tapes_.push_back({name, position, qzVector3::Zero});
}

qzMeshFile qzMeshBuilder::Build(const qzWideString& nodeName) const {
  qzMeshFile file;
  file.version = 4;
  qzMeshFileBufferSet set;
  auto element = [](uint16_t offset, uint8_t type, uint8_t usage) {
    qzMeshElement e;
    e.offset = offset;
    e.type = type;
    e.usage = usage;
    return e;
  };
  set.elements.push_back(element(0, qzDeclTypeFloat3, qzDeclUsagePosition));
  if (skinned_) {
    set.elements.push_back(element(12, qzDeclTypeFloat1, qzDeclUsageBlendIndices));
    set.elements.push_back(element(16, qzDeclTypeFloat3, qzDeclUsageNormal));
    set.elements.push_back(element(28, qzDeclTypeFloat2, qzDeclUsageTexCoord));
  } else {
    set.elements.push_back(element(12, qzDeclTypeFloat3, qzDeclUsageNormal));
    set.elements.push_back(element(24, qzDeclTypeFloat2, qzDeclUsageTexCoord));
  }
  set.vertexCount = VertexCount();
  qzMeshFileStream stream;
  // Must match the element offsets above: 12 bytes of position, 12 of normal and 8 of texture
  // coordinates make 32, and the bone's float adds 4.
  stream.stride = skinned_ ? 36 : 32;
  stream.bytes.reserve(vertices_.size() * static_cast<size_t>(stream.stride));
  // Starts inside out, so the first vertex sets both corners.
  qzVector3 low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
  for (const qzSourceVertex& v : vertices_) {
    float f[9] = {v.position.x, v.position.y, v.position.z};
    int n = 3;
    // The bone goes in as a float straight after the position, which moves the normal from offset
    // 12 to 16.
    if (skinned_) f[n++] = static_cast<float>(v.bone);
    for (float x : {v.normal.x, v.normal.y, v.normal.z, v.u, v.v}) f[n++] = x;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(f);
    stream.bytes.insert(stream.bytes.end(), bytes, bytes + n * 4);
    low = qzVector3(std::min(low.x, v.position.x), std::min(low.y, v.position.y), std::min(low.z, v.position.z));
    high = qzVector3(std::max(high.x, v.position.x), std::max(high.y, v.position.y), std::max(high.z, v.position.z));
  }
  set.streams.push_back(stream);

  qzMeshFileGroup group;
  group.name = nodeName;
  // Without vertices the corners are still inside out, so the group keeps its default box.
  // Otherwise the box is centre and half size: x from -1 to 3 gives 1 and 2.
  if (!vertices_.empty()) group.box = {(low + high) * 0.5f, (high - low) * 0.5f};
  for (int32_t material : batchOrder_) {
    const std::vector<int32_t>& list = triangles_[static_cast<size_t>(material)];
    qzMeshBatchRecord b;
    b.material = material;
    // First index and index count, taken before this list is appended.
    b.indices = {static_cast<int32_t>(set.indices.size()), static_cast<int32_t>(list.size())};
    const auto [lo, hi] = std::minmax_element(list.begin(), list.end());
    // Lowest vertex and the span up to the highest: indices 4 to 7 give 4 and 4.
    b.vertices = {*lo, *hi - *lo + 1};
    set.indices.insert(set.indices.end(), list.begin(), list.end());
    group.batches.push_back(b);
  }
  file.bufferSets.push_back(std::move(set));
  file.materials = materials_;
  file.groups.push_back(group);
  qzMeshFileNode node;
  node.name = nodeName;
  node.scale = qzVector3(1, 1, 1);
  file.nodes.push_back(node);
  file.tapes = tapes_;
  return file;
}
