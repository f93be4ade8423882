/*
 * Flattens a mesh record into bytes section by section: buffer sets, materials, groups, nodes and
 * tapes, each section preceded by its count. The record functions append to a writer the caller
 * owns, so they can be used inside a mesh file or on their own. References between sections, such
 * as a batch's buffer set, are plain numbers and go out as they stand.
 */
#include "tools/models/qzm_writer.h"

#include "tools/models/byte_writer.h"

void WriteVertexDeclaration(qzByteWriter& w, const std::vector<qzMeshElement>& elements) {
  // The count includes the end marker, so three elements are announced as four.
  w.Int(static_cast<int32_t>(elements.size()) + 1);
  // Fields not set here keep the defaults of qzMeshElement.
  qzMeshElement end;
  end.stream = qzDeclEndStream;
  end.type = qzDeclTypeUnused;
  auto element = [&](const qzMeshElement& e) {
    w.Short(e.stream);
    w.Short(e.offset);
    w.Byte(e.type);
    w.Byte(e.method);
    w.Byte(e.usage);
    w.Byte(e.usageIndex);
  };
  for (const qzMeshElement& e : elements) element(e);
  element(end);
}

void WriteMeshBufferSetRecord(qzByteWriter& w, const qzMeshFileBufferSet& set) {
  WriteVertexDeclaration(w, set.elements);
  w.Int(set.vertexCount);
  w.Int(static_cast<int32_t>(set.streams.size()));
  for (const qzMeshFileStream& stream : set.streams) {
    w.Byte(stream.dynamic ? 1 : 0);
    w.Int(stream.stride);
    // No byte length goes out, so a reader has only the vertex count and the stride to go by: 100
    // vertices of stride 32 need exactly 3200 bytes here.
    w.Raw(stream.bytes.data(), stream.bytes.size());
  }
  w.Int(static_cast<int32_t>(set.indices.size()));
  for (int32_t index : set.indices) w.Int(index);
}

void WriteMeshMaterialRecord(qzByteWriter& w, const qzMeshFileMaterial& m) {
  w.String(m.shader);
  w.Int(static_cast<int32_t>(m.params.size()));
  for (const qzMeshFileParam& p : m.params) {
    w.String(p.name);
    w.Int(p.kind);
    // The kind just written tells the two forms apart: a texture is a string, anything else a byte
    // count and its bytes.
    if (p.kind == qzMaterialParamTexture) {
      w.String(p.texture);
    } else {
      w.Int(static_cast<int32_t>(p.data.size()));
      w.Raw(p.data.data(), p.data.size());
    }
  }
}

void WriteTapeRecord(qzByteWriter& w, const qzTape& t) {
  w.String(t.name);
  w.Vector(t.position);
  w.Vector(t.second);
}

std::vector<uint8_t> WriteMeshFile(const qzMeshFile& file) {
  qzByteWriter w;
  w.Magic();
  w.Int(0);
  w.Int(3);  // a mesh
  w.Int(file.version);
  w.Int(0);
  w.String(u"corvantis");

  w.Int(static_cast<int32_t>(file.bufferSets.size()));
  for (const qzMeshFileBufferSet& set : file.bufferSets) WriteMeshBufferSetRecord(w, set);

  w.Int(static_cast<int32_t>(file.materials.size()));
  for (const qzMeshFileMaterial& m : file.materials) WriteMeshMaterialRecord(w, m);

  w.Int(static_cast<int32_t>(file.groups.size()));
  for (const qzMeshFileGroup& g : file.groups) {
    // At version 3 a group has a name but no box, below that neither.
    if (file.version >= 4) {
      w.Vector(g.box.centre);
      w.Vector(g.box.halfExtents);
    }
    if (file.version >= 3) w.String(g.name);
    w.Int(static_cast<int32_t>(g.batches.size()));
    for (const qzMeshBatchRecord& b : g.batches) {
      w.Int(b.bufferSet);
      w.Int(b.material);
      w.Int(b.vertices.first);
      w.Int(b.vertices.count);
      w.Int(b.indices.first);
      w.Int(b.indices.count);
    }
  }

  w.Int(static_cast<int32_t>(file.nodes.size()));
  for (const qzMeshFileNode& n : file.nodes) {
    w.String(n.name);
    w.Vector(n.position);
    w.Float(n.orientation.x);
    w.Float(n.orientation.y);
    w.Float(n.orientation.z);
    w.Float(n.orientation.w);
    w.Vector(n.scale);
    w.Int(0);
    w.String(n.secondName);
    w.Int(n.group);
    w.Int(0);
  }

  w.Int(static_cast<int32_t>(file.tapes.size()));
  for (const qzTape& t : file.tapes) WriteTapeRecord(w, t);
  return w.Bytes();
}
