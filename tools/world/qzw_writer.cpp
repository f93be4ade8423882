/*
 * Serialises a qzWorldFile in one forward pass and offers helpers that fill such a record
 * beforehand. WriteWorldFile sends nine sections through a single byte writer, while the local
 * helpers put a count before a list and note its offset, so a caller who passes a layout can find
 * and patch counts afterwards. The Add helpers append to the world's shared arrays, and two of
 * them return a model index. They turn local indices into world indices by the array sizes at the
 * time of the call, so entries already appended must keep their places.
 */
#include "tools/world/qzw_writer.h"

#include <algorithm>
#include <cstring>

#include "engine/maths/matrix.h"
#include "tools/models/byte_writer.h"
#include "tools/models/qzm_writer.h"

namespace {

using Counts = std::vector<std::pair<std::string, size_t>>;

// The offset is taken before the count is written, so it points at the count's own first byte. A
// name may be recorded many times, as "links" is once per graph node.
void Count(qzByteWriter& w, Counts& counts, const char* name, size_t count) {
  counts.emplace_back(name, w.Bytes().size());
  w.Int(static_cast<int32_t>(count));
}

void Links(qzByteWriter& w, Counts& counts, const char* name, const std::vector<int32_t>& links) {
  Count(w, counts, name, links.size());
  for (int32_t link : links) w.Int(link);
}

// Nodes differ in length, because the link list sits between the fixed fields. Where a node begins
// therefore follows only from walking through those before it.
void RoadGraph(qzByteWriter& w, Counts& counts, const char* name, const std::vector<qzWorldRoadNodeRecord>& nodes) {
  Count(w, counts, name, nodes.size());
  for (const qzWorldRoadNodeRecord& n : nodes) {
    w.Int(n.id);
    w.Vector(n.position);
    w.Float(n.nodeFloat);
    Links(w, counts, "links", n.links);
    w.Int(n.value);
  }
}

void Quaternion(qzByteWriter& w, const qzQuaternion& q) {
  w.Float(q.x);
  w.Float(q.y);
  w.Float(q.z);
  w.Float(q.w);
}

}  // namespace

// Zero doubles as "no such name". In a layout filled by WriteWorldFile it cannot be a real offset,
// since the header is written before the first count.
size_t qzWorldFileLayout::Count(const std::string& name) const {
  for (const auto& count : counts)
    if (count.first == name) return count.second;
  return 0;
}

std::vector<qzMeshElement> StreamingDeclaration() {
  auto element = [](uint16_t offset, uint8_t type, uint8_t usage) {
    qzMeshElement e;
    e.offset = offset;
    e.type = type;
    e.usage = usage;
    return e;
  };
  // Offsets follow from packed floats: 12 bytes of position, 12 of normal and 8 of texture
  // coordinate, 32 per vertex. WriteWorldFile writes pool vertices in this fixed order whatever
  // declaration the world carries, so changing one means changing the other.
  return {element(0, qzDeclTypeFloat3, qzDeclUsagePosition), element(12, qzDeclTypeFloat3, qzDeclUsageNormal),
          element(24, qzDeclTypeFloat2, qzDeclUsageTexCoord)};
}

// Indices and flags go out just as the records hold them, while counts come from the vectors'
// sizes. A count that disagrees with its list can thus be made only by patching the returned
// bytes.
std::vector<uint8_t> WriteWorldFile(const qzWorldFile& world, qzWorldFileLayout* layout) {
  qzByteWriter w;
  std::vector<size_t> sections;
  Counts counts;
  // Has to run before the section's first write, or the recorded offset would fall inside the
  // section.
  auto section = [&] { sections.push_back(w.Bytes().size()); };

  section();
  w.Magic();
  w.Int(world.headerFirst);
  w.Int(world.format);
  w.Int(world.headerThird);

  section();
  Count(w, counts, "vertices", world.vertices.size());
  for (const qzVector3& v : world.vertices) w.Vector(v);
  Count(w, counts, "triangles", world.triangles.size());
  for (const qzWorldTriangleRecord& t : world.triangles) {
    w.Int(t.a);
    w.Int(t.b);
    w.Int(t.c);
    w.Int(t.object);
  }
  w.Vector(world.worldBox.centre);
  w.Vector(world.worldBox.halfExtents);

  section();
  RoadGraph(w, counts, "road graph 1", world.roadGraph1);
  RoadGraph(w, counts, "road graph 2", world.roadGraph2);
  Count(w, counts, "pedestrian nodes", world.pathGraph.size());
  for (const qzWorldPathNodeRecord& n : world.pathGraph) {
    w.Vector(n.position);
    Links(w, counts, "links", n.links);
  }
  Count(w, counts, "decoration nodes", world.decoGraph.size());
  for (const qzWorldDecoNodeRecord& n : world.decoGraph) {
    w.Vector(n.position);
    w.Float(n.nodeFloat);
    Links(w, counts, "links", n.links);
  }
  Count(w, counts, "decoration objects", world.decoObjects.size());
  for (const qzWorldDecoObjectRecord& d : world.decoObjects) {
    w.Int(d.letter);
    Links(w, counts, "values", d.values);
  }

  section();
  WriteVertexDeclaration(w, world.streamingDeclaration);
  Count(w, counts, "pool vertices", world.pool.size());
  for (const qzWorldPoolVertex& v : world.pool) {
    w.Vector(v.position);
    w.Vector(v.normal);
    w.Float(v.u);
    w.Float(v.v);
  }
  // Pool indices have the same shape as a link list, a count followed by plain integers, so the
  // same helper serves.
  Links(w, counts, "pool indices", world.poolIndices);
  Count(w, counts, "buffer sets", world.bufferSets.size());
  // The counts list is not handed on here, nor for materials and markers below, so nothing inside
  // those records gets a layout entry.
  for (const qzMeshFileBufferSet& set : world.bufferSets) WriteMeshBufferSetRecord(w, set);

  section();
  Count(w, counts, "materials", world.materials.size());
  for (const qzMeshFileMaterial& m : world.materials) WriteMeshMaterialRecord(w, m);

  section();
  Count(w, counts, "models", world.models.size());
  for (const qzWorldModelRecord& m : world.models) {
    w.Vector(m.box.centre);
    w.Vector(m.box.halfExtents);
    w.Int(m.spaceFlag);
    Count(w, counts, "parts", m.parts.size());
    for (const qzWorldPartRecord& p : m.parts) {
      w.Int(p.bufferSet);
      w.Int(p.material);
      w.Int(p.firstVertex);
      w.Int(p.vertexCount);
      w.Int(p.firstIndex);
      w.Int(p.indexCount);
    }
  }

  section();
  Count(w, counts, "world objects", world.objects.size());
  for (const qzWorldObjectRecord& o : world.objects) {
    w.String(o.name);
    w.String(o.secondName);
    w.Vector(o.position);
    Quaternion(w, o.rotation);
    w.Vector(o.third);
    w.Int(o.model);
    w.Int(o.values[0]);
    w.Int(o.values[1]);
  }

  section();
  Count(w, counts, "dynamic objects", world.dynamics.size());
  for (const qzDynamicObjectRecord& d : world.dynamics) {
    w.String(d.name);
    w.String(d.tags);
    w.Vector(d.position);
    Quaternion(w, d.rotation);
    w.Vector(d.third);
    w.Int(d.model);
    w.Int(d.collisionKind);
    // With kind 0 the record ends at the kind itself. A box or behaviour set in memory is then
    // dropped, and a reader must branch on the kind to find where the next object begins.
    if (d.collisionKind != 0) {
      w.Vector(d.collisionBox.centre);
      w.Vector(d.collisionBox.halfExtents);
      w.Int(d.behaviour);
    }
  }

  section();
  Count(w, counts, "markers", world.markers.size());
  for (const qzTape& t : world.markers) WriteTapeRecord(w, t);

  if (layout) {
    layout->sections = sections;
    layout->counts = counts;
    layout->length = w.Bytes().size();
  }
  return w.Bytes();
}

int32_t AddMeshModel(qzWorldFile& world, const qzMeshFile& mesh) {
  // Both bases are read before the arrays grow. With 2 buffer sets already present, the mesh's set
  // 1 becomes world set 3.
  const int32_t firstSet = static_cast<int32_t>(world.bufferSets.size());
  const int32_t firstMaterial = static_cast<int32_t>(world.materials.size());
  world.bufferSets.insert(world.bufferSets.end(), mesh.bufferSets.begin(), mesh.bufferSets.end());
  world.materials.insert(world.materials.end(), mesh.materials.begin(), mesh.materials.end());
  qzWorldModelRecord model;
  // A mesh without groups still gives a model, with no parts and the record's default box.
  if (!mesh.groups.empty()) model.box = mesh.groups[0].box;
  for (const qzMeshFileGroup& g : mesh.groups)
    for (const qzMeshBatchRecord& b : g.batches) {
      qzWorldPartRecord part;
      part.bufferSet = firstSet + b.bufferSet;
      // A negative material must not be shifted: -1 added to a base of 3 would name material 2.
      part.material = b.material < 0 ? -1 : firstMaterial + b.material;
      // Ranges stay unshifted because each buffer set is copied whole and keeps its own numbering.
      part.firstVertex = b.vertices.first;
      part.vertexCount = b.vertices.count;
      part.firstIndex = b.indices.first;
      part.indexCount = b.indices.count;
      model.parts.push_back(part);
    }
  world.models.push_back(model);
  return static_cast<int32_t>(world.models.size()) - 1;
}

int32_t AddStreamingModel(qzWorldFile& world, const std::vector<qzWorldPoolVertex>& vertices,
                          const std::vector<int32_t>& indices, int32_t material, int32_t spaceFlag) {
  qzWorldPartRecord part;
  part.material = material;
  // Both starts are read before the pools grow. With 4 vertices already pooled, firstVertex is 4
  // and the caller's local index 2 is stored as 6. The part's bufferSet is left at its record's
  // default.
  part.firstVertex = static_cast<int32_t>(world.pool.size());
  part.vertexCount = static_cast<int32_t>(vertices.size());
  part.firstIndex = static_cast<int32_t>(world.poolIndices.size());
  part.indexCount = static_cast<int32_t>(indices.size());
  // The bounds start inside out, so the first vertex replaces both of them.
  qzVector3 low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
  for (const qzWorldPoolVertex& v : vertices) {
    const qzVector3& p = v.position;
    low = qzVector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
    high = qzVector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
  }
  // Pool indices name pool vertices; the loader keeps their low 16 bits.
  for (int32_t index : indices) world.poolIndices.push_back(part.firstVertex + index);
  world.pool.insert(world.pool.end(), vertices.begin(), vertices.end());
  qzWorldModelRecord model;
  model.spaceFlag = spaceFlag;
  // Without vertices the bounds are still inside out and would give negative half extents, so the
  // default box stays. Corners at -50 and 50 give centre 0 and half extent 50.
  if (!vertices.empty()) model.box = {(low + high) * 0.5f, (high - low) * 0.5f};
  model.parts.push_back(part);
  world.models.push_back(model);
  return static_cast<int32_t>(world.models.size()) - 1;
}

// Stores the vertices already posed, so later changes to the object's position do not move them.
// The worldBox is not enlarged; the caller has to make it cover the new triangles.
void AddCollisionMesh(qzWorldFile& world, const qzMeshFile& mesh, const qzVector3& position,
                      const qzQuaternion& rotation, int32_t object) {
  qzMatrix pose;
  pose.FromQuaternionTranslation(rotation, position);
  for (const qzMeshFileBufferSet& set : mesh.bufferSets) {
    // A position takes three floats, 12 bytes, so a set whose first stream cannot hold one adds
    // neither vertices nor triangles.
    if (set.streams.empty() || set.streams[0].stride < 12) continue;
    const qzMeshFileStream& s = set.streams[0];
    // Taken anew for each set, because the indices of a set count from its own first vertex.
    const int32_t base = static_cast<int32_t>(world.vertices.size());
    for (int32_t v = 0; v < set.vertexCount; ++v) {
      qzVector3 p;
      // Reads the position from the start of each vertex in the first stream. Copying bytes avoids
      // relying on the alignment of the raw data.
      std::memcpy(&p, s.bytes.data() + static_cast<size_t>(v) * static_cast<size_t>(s.stride), 12);
      world.vertices.push_back(p.Transform(pose));
    }
    // One or two indices left over at the end are ignored: 8 indices give two triangles.
    for (size_t i = 0; i + 2 < set.indices.size(); i += 3)
      world.triangles.push_back({base + set.indices[i], base + set.indices[i + 1], base + set.indices[i + 2], object});
  }
}
