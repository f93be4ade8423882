// Loading static meshes into device buffers and shader instances, the mesh
// cache, and drawing instances node by node with per-instance pass masks.
#include "render/models/mesh.h"

#include <algorithm>
#include <cstring>

#include "engine/files/file_system.h"
#include "engine/files/resource_factory.h"
#include "engine/log/log_hub.h"
#include "engine/maths/geometry.h"
#include "render/shaders/shader_instance.h"
#include "render/video/buffers.h"
#include "render/video/texture.h"
#include "sys/video/device_values.h"

namespace {

// Turns a mesh file into device buffers and draw records that instances share, and draws those
// instances. Opening a mesh looks up its path plus suffix in the cache, builds the data only when
// that key is new, and then attaches: the use count rises and the instance copies the nodes and
// tapes and makes its own pass masks. Drawing tests those masks against the shared batches. The
// shader instances belong to the shared data, so a draw has to name its mesh as the parameter
// source before it sets the shader.
qzVideo* g_modelVideo = nullptr;

// Made on the first call, so it exists whenever the first mesh is opened. The entries are plain
// pointers: the use count in the data decides when one is deleted, not this vector.
std::vector<qzMeshData*>& Cache() {
  static std::vector<qzMeshData*> cache;
  return cache;
}

// The texture name less its four-character extension.
qzWideString Stem(const qzWideString& name) { return name.substr(0, name.size() < 4 ? 0 : name.size() - 4); }

qzWideString FormatName(const char* format, const qzWideString& a, const qzWideString& b) {
  qzWideString out;
  qzFormat(out, format, a, b);
  return out;
}

// The shader a material names, loaded as it stands.
qzWideString SameShader(const qzWideString&, const qzWideString& asRead) { return asRead; }

}  // namespace

qzVideo* qzModelVideo() { return g_modelVideo; }

void qzSetModelVideo(qzVideo* video) { g_modelVideo = video; }

qzMeshMaterial::qzMeshMaterial() = default;
qzMeshMaterial::~qzMeshMaterial() = default;
qzMeshMaterial::qzMeshMaterial(qzMeshMaterial&&) noexcept = default;
qzMeshMaterial& qzMeshMaterial::operator=(qzMeshMaterial&&) noexcept = default;
qzMeshBufferSet::qzMeshBufferSet() = default;
qzMeshBufferSet::~qzMeshBufferSet() = default;
qzMeshBufferSet::qzMeshBufferSet(qzMeshBufferSet&&) noexcept = default;
qzMeshBufferSet& qzMeshBufferSet::operator=(qzMeshBufferSet&&) noexcept = default;

qzMeshDataBase::~qzMeshDataBase() = default;

// Expects a file that ReadMeshFile accepted: material, group and buffer set numbers become indices
// here and in Render without another check.
void qzMeshDataBase::TakeRecords(qzMeshFile& file, const qzWideString& suffix,
                                 qzWideString (*mapShader)(const qzWideString&, const qzWideString&)) {
  materials.resize(file.materials.size());
  for (size_t m = 0; m < file.materials.size(); ++m) {
    const qzMeshFileMaterial& in = file.materials[m];
    qzMeshMaterial& material = materials[m];
    material.name = in.shader;
    qzWideUpper(material.name);
    // mapShader gets the upper-cased name and the spelling in the file, and returns the one to
    // load. Without a video the shader is null, but the parameters are still recorded.
    qzShaderInstance* shader = video ? video->LoadShader(mapShader(material.name, in.shader)) : nullptr;
    material.shader.reset(shader);
    // Sized once: data variables point into the parameters.
    material.params.resize(in.params.size());
    for (size_t p = 0; p < in.params.size(); ++p) {
      const qzMeshFileParam& param = in.params[p];
      qzMaterialParam& out = material.params[p];
      out.name = param.name;
      out.kind = param.kind;
      if (param.kind == qzMaterialParamTexture) {
        qzWideString name = param.texture;
        // With the suffix "_RED", "WALL.QZT" is first looked for as "WALL_RED.QZT"; if there is
        // none, the name in the file stays. The "_S" lookup below starts from whichever name won,
        // so a variant is paired with its own shininess texture and not with the plain one's.
        const qzWideString variant = qzTextureFactory().FindFile(FormatName("%s%s.QZT", Stem(name), suffix), false);
        if (!variant.empty()) name = variant;
        qzTexture* texture = video ? video->LoadTexture(name) : nullptr;
        // The material owns the loaded texture. A failed load adds no owner, but the variable is
        // still declared and set to null.
        if (texture) material.textures.emplace_back(texture);
        if (shader) shader->SetTexture(shader->AddVariable(param.name, qzShaderTexture, false), texture);
        const qzWideString shine =
            qzTextureFactory().FindFile(FormatName("%s_S.QZT", Stem(name), qzWideString()), false);
        if (!shine.empty()) {
          qzTexture* shininess = video ? video->LoadTexture(shine) : nullptr;
          if (shininess) material.textures.emplace_back(shininess);
          if (shader) shader->SetTexture(shader->AddVariable(u"ShininessTex", qzShaderTexture, false), shininess);
        }
      } else {
        out.data = param.data;
        if (shader) {
          const int32_t id = shader->AddVariable(param.name, qzShaderData, false);
          // The pointer goes to the material's own copy, because the file record ends with the
          // load. A parameter without bytes is passed as null with size 0.
          shader->SetData(id, out.data.empty() ? nullptr : out.data.data(), static_cast<uint32_t>(out.data.size()));
        }
      }
    }
  }

  groups.resize(file.groups.size());
  for (size_t g = 0; g < file.groups.size(); ++g) {
    groups[g].box = file.groups[g].box;
    for (const qzMeshBatchRecord& b : file.groups[g].batches) {
      qzMeshBatch batch;
      batch.bufferSet = b.bufferSet;
      // Material -1 gives an empty reference, which SelectStyle turns into mask 0. Batches that
      // name the same material share its one shader instance.
      batch.shader = b.material < 0 ? qzShaderInstanceRef()
                                    : qzShaderInstanceRef(materials[static_cast<size_t>(b.material)].shader.get());
      batch.indices = b.indices;
      batch.vertices = b.vertices;
      groups[g].batches.push_back(batch);
    }
  }

  nodes.resize(file.nodes.size());
  for (size_t n = 0; n < file.nodes.size(); ++n) {
    const qzMeshFileNode& in = file.nodes[n];
    qzMeshNode& node = nodes[n];
    node.name = in.name;
    node.position = in.position;
    node.orientation = in.orientation;
    node.scale = in.scale;
    node.secondName = in.secondName;
    node.group = in.group;
    // Uses the same rotation and position as Render, but no instance transform, so the box stays
    // in model space.
    qzMatrix m;
    m.FromQuaternionTranslation(node.orientation, node.position);
    node.worldBox = TransformBox(groups[static_cast<size_t>(node.group)].box, m);
  }
  tapes = std::move(file.tapes);
}

void BuildMeshBufferSet(qzVideo* video, qzMeshFileBufferSet& in, qzMeshBufferSet& set) {
  set.format.reset(video->CreateVertexFormat(in.elements));
  const int32_t count = in.vertexCount;
  for (const qzMeshFileStream& stream : in.streams) {
    // An empty stream gets a null entry instead of being left out, so a buffer's place in the list
    // stays equal to its stream number, which Render passes as the slot.
    qzVertexBuffer* buffer = count > 0 && stream.stride > 0
                                 ? video->CreateVertexBuffer(stream.stride, count, stream.dynamic, true)
                                 : nullptr;
    if (buffer) {
      // The lock range counts vertices and the copy counts bytes: 4 vertices of 36 bytes lock 0 to
      // 4 and copy 144.
      if (void* bits = buffer->Lock(qzRange{0, count}, 0)) {
        std::memcpy(bits, stream.bytes.data(), stream.bytes.size());
        buffer->Unlock();
      }
    }
    set.vertexBuffers.emplace_back(buffer);
  }
  // Twelve bytes are the three floats of a position. With a shorter stride, or no stream at all,
  // positions stays empty. At a stride of 36, vertex 2 is copied from byte 72.
  if (!in.streams.empty() && in.streams[0].stride >= 12) {
    const qzMeshFileStream& first = in.streams[0];
    set.positions.resize(static_cast<size_t>(count));
    for (int32_t v = 0; v < count; ++v)
      std::memcpy(&set.positions[static_cast<size_t>(v)], first.bytes.data() + static_cast<size_t>(v) * first.stride,
                  12);
  }
  const int32_t indexCount = static_cast<int32_t>(in.indices.size());
  if (indexCount > 0) {
    set.indices.reset(video->CreateIndexBuffer(indexCount, count, false, true));
    if (set.indices && set.indices->Lock(qzRange{0, indexCount}, 0)) {
      for (int32_t k = 0; k < indexCount; ++k)
        *set.indices->Element(k) = static_cast<uint32_t>(in.indices[static_cast<size_t>(k)]);
      set.indices->Unlock();
    }
  }
  // Kept for collision meshes: the triangles as the file lists them.
  set.fileIndices = std::move(in.indices);
}

// The key is set before the file is read, so data from a refused file can still be found by it.
// Open caches that empty data, and while it is in use further opens of the same key share it
// instead of reading the file again.
qzMeshData::qzMeshData(qzVideo* video_, const qzWideString& path, const qzWideString& suffix) {
  video = video_;
  key = path + suffix;
  qzMeshFile file;
  {
    std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(path));
    if (!ReadMeshFile(*stream, qzMeshReadMode::Static, file)) return;
  }
  if (!video) return;
  bufferSets.resize(file.bufferSets.size());
  for (size_t i = 0; i < file.bufferSets.size(); ++i) BuildMeshBufferSet(video, file.bufferSets[i], bufferSets[i]);
  TakeRecords(file, suffix, SameShader);
}

// The buffer sets are members of this class and the materials of its base, so by the language's
// order the buffers would be destroyed first. Resetting the shaders in the body turns that round.
qzMeshData::~qzMeshData() {
  // Instances go before the buffers they were bound with.
  for (qzMeshMaterial& m : materials) m.shader.reset();
}

const std::vector<qzMeshData*>& qzMeshCache() { return Cache(); }

// Starts from an inverted box, so the first node replaces both corners. Nodes spanning -1 to 3 and
// 5 to 7 on x give lo -1 and hi 7, hence centre 3 and half extent 4.
qzBox MeshBounds(const std::vector<qzMeshNode>& nodes) {
  qzVector3 lo{1e8f, 1e8f, 1e8f};
  qzVector3 hi{-1e8f, -1e8f, -1e8f};
  for (const qzMeshNode& n : nodes) {
    const qzVector3 a = n.worldBox.centre - n.worldBox.halfExtents;
    const qzVector3 b = n.worldBox.centre + n.worldBox.halfExtents;
    lo = {std::min({lo.x, a.x, b.x}), std::min({lo.y, a.y, b.y}), std::min({lo.z, a.z, b.z})};
    hi = {std::max({hi.x, a.x, b.x}), std::max({hi.y, a.y, b.y}), std::max({hi.z, a.z, b.z})};
  }
  qzBox box;
  box.centre = (lo + hi) * 0.5f;
  box.halfExtents = hi - box.centre;
  return box;
}

qzMesh::qzMesh(const qzWideString& fileName, const qzWideString& suffix) { Open(fileName, suffix); }

qzMesh::~qzMesh() { ReleaseSharedMeshData(data_, this, Cache()); }

// The parent test matters because meshes share these shader instances: one that another mesh has
// since claimed for its own draw keeps that source.
void ForgetMeshUser(qzMeshDataBase& data, qzShaderParams* user) {
  for (qzMeshDrawGroup& g : data.groups)
    for (qzMeshBatch& b : g.batches)
      if (b.shader && b.shader->Parent() == user) b.shader->SetParameterSource(nullptr);
}

void qzSkinnableMesh::TakeInstanceRecords(const qzMeshDataBase& data) {
  worldId_ = AddVariable(u"World", qzShaderMatrix, false);
  nodes_ = data.nodes;
  tapes_ = data.tapes;
  bounds_ = MeshBounds(nodes_);
  groupMasks_.assign(data.groups.size(), 0);
}

void qzMesh::Open(const qzWideString& fileName, const qzWideString& suffix) {
  const qzWideString path = qzModelFactory().FindFile(fileName, true);
  // Data for a file that was not found stays out of the cache, so the next open searches again.
  // Its use count still deletes it.
  if (path.empty()) {
    Attach(new qzMeshData);
    return;
  }
  qzMeshData* data = FindSharedMeshData(Cache(), path + suffix);
  if (!data) {
    data = new qzMeshData(qzModelVideo(), path, suffix);
    Cache().push_back(data);
  }
  Attach(data);
}

void qzMesh::Attach(qzMeshData* data) {
  ReleaseSharedMeshData(data_, this, Cache());
  data_ = data;
  ++data_->useCount;
  TakeInstanceRecords(*data);
  // Masks follow the shape of the data, by group and then by batch, and SelectStyle writes into
  // them by index, so they must be sized before the call below.
  batchMasks_.resize(data->groups.size());
  for (size_t g = 0; g < data->groups.size(); ++g) batchMasks_[g].assign(data->groups[g].batches.size(), 0);
  SelectStyle(0);
}

// Collects the masks upwards: batch masks 1 and 4 make group mask 5, which is then merged into the
// instance mask. Hidden nodes count too, so showing one later needs no new selection. Groups that
// no node uses keep mask 0.
uint32_t qzMesh::SelectStyle(int32_t styleId) {
  passMask_ = 0;
  if (data_) {
    for (const qzMeshNode& node : nodes_) {
      const size_t g = static_cast<size_t>(node.group);
      uint32_t groupMask = 0;
      const std::vector<qzMeshBatch>& batches = data_->groups[g].batches;
      for (size_t b = 0; b < batches.size(); ++b) {
        // A batch without a material is never drawn.
        const uint32_t mask = batches[b].shader ? batches[b].shader->GetPassMask(styleId) : 0u;
        batchMasks_[g][b] = mask;
        groupMask |= mask;
      }
      groupMasks_[g] = groupMask;
      passMask_ |= groupMask;
    }
  }
  styleId_ = styleId;
  return passMask_;
}

// Needs at least one matrix; further ones are not read.
void qzMesh::DrawWithMatrices(const qzMatrix* matrices, int32_t pass, int32_t styleId) {
  Render(matrices[0], pass, styleId);
}

void qzMesh::Render(const qzMatrix& transform, int32_t pass, int32_t styleId) {
  // Masks hold for one style only. Attach has already selected style 0, so drawing with that style
  // first costs no selection.
  if (styleId != styleId_) SelectStyle(styleId);
  const uint32_t bit = PassBit(pass);
  qzVideo* video = data_ ? data_->video : nullptr;
  // Leaves early when no batch takes part in the pass. With group mask 5, pass 2 tests bit 4 and
  // goes on, while pass 1 tests bit 2 and skips the group.
  if (!(passMask_ & bit) || !video) return;
  for (const qzMeshNode& node : nodes_) {
    const size_t g = static_cast<size_t>(node.group);
    if (node.hidden || !(groupMasks_[g] & bit)) continue;
    qzMatrix m;
    m.FromQuaternionTranslation(node.orientation, node.position);
    // The node's own placement is applied first and the instance transform second; swapping the
    // factors would turn the node's offset the wrong way. A node that does not follow the instance
    // stays where the file put it.
    if (node.followsInstance) m = m * transform;
    m.Transpose(world_);
    SetMatrix(worldId_, &world_.m[0][0]);
    const std::vector<qzMeshBatch>& batches = data_->groups[g].batches;
    for (size_t b = 0; b < batches.size(); ++b) {
      if (!(batchMasks_[g][b] & bit)) continue;
      const qzMeshBatch& batch = batches[b];
      const qzMeshBufferSet& set = data_->bufferSets[static_cast<size_t>(batch.bufferSet)];
      for (size_t s = 0; s < set.vertexBuffers.size(); ++s)
        video->SetVertexBuffer(static_cast<int32_t>(s), set.vertexBuffers[s].get());
      video->SetIndexBuffer(set.indices.get());
      video->SetVertexFormat(set.format.get());
      // The shader instance may still name another mesh that shares the data, so the source is set
      // for each batch, before SetShader, to make "World" come from this one.
      batch.shader->SetParameterSource(this);
      video->SetShader(batch.shader.get(), pass, styleId);
      video->DrawIndexed(batch.indices, batch.vertices, sysPrimTriangleList);
    }
  }
}

// Ignores the hidden flag and the instance transform, so the result depends on node placement and
// geometry alone.
void qzMesh::BuildCollisionMesh(std::vector<qzVector3>& vertices, std::vector<int32_t>& indices) const {
  if (!data_) return;
  for (const qzMeshNode& node : nodes_) {
    qzMatrix m;
    m.FromQuaternionTranslation(node.orientation, node.position);
    for (const qzMeshBatch& batch : data_->groups[static_cast<size_t>(node.group)].batches) {
      const qzMeshBufferSet& set = data_->bufferSets[static_cast<size_t>(batch.bufferSet)];
      for (int32_t k = 0; k < batch.indices.count; ++k) {
        const size_t source = static_cast<size_t>(set.fileIndices[static_cast<size_t>(batch.indices.first + k)]);
        // Positions are either empty or complete for the set, and the reader keeps indices below
        // the vertex count. So a set drops all its indices here or none, and triangles stay whole.
        if (source >= set.positions.size()) continue;
        const qzVector3 p = set.positions[source].Transform(m);
        int32_t found = -1;
        // Compares exactly and searches from the newest entry back, including vertices the caller
        // already had in the list. Triangles 0 1 2 and 2 1 3 with four distinct corners add four
        // vertices and six indices. The time grows with the square of the vertex count.
        for (size_t v = vertices.size(); v-- > 0;) {
          if (vertices[v].x == p.x && vertices[v].y == p.y && vertices[v].z == p.z) {
            found = static_cast<int32_t>(v);
            break;
          }
        }
        if (found < 0) {
          found = static_cast<int32_t>(vertices.size());
          vertices.push_back(p);
        }
        indices.push_back(found);
      }
    }
  }
}
