// Static meshes: qzMeshData, a loaded ".QZM" file with its device buffers,
// materials and draw records, shared through a cache keyed by path and
// texture suffix; qzMesh, a drawable instance with its own nodes, tapes and
// pass masks. Skinned meshes (skinned_mesh.h) share the records.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/maths/matrix.h"
#include "engine/maths/small_types.h"
#include "render/models/mesh_file.h"
#include "render/shaders/shader_instance.h"
#include "render/shaders/shader_params.h"

class qzVideo;
class qzTexture;
class qzVertexBuffer;
class qzIndexBuffer;
class qzVertexFormat;

// The video object meshes make their buffers with and draw through; the engine
// sets its own when its video starts, tests and tools set theirs.
qzVideo* qzModelVideo();
void qzSetModelVideo(qzVideo* video);

struct qzMaterialParam {
  qzWideString name;
  int32_t kind = 0;
  std::vector<uint8_t> data;  // what a data variable of the shader points at
};

struct qzMeshMaterial {
  qzMeshMaterial();
  ~qzMeshMaterial();
  qzMeshMaterial(qzMeshMaterial&&) noexcept;
  qzMeshMaterial& operator=(qzMeshMaterial&&) noexcept;

  qzWideString name;  // the shader file name, upper-cased
  std::vector<qzMaterialParam> params;
  std::vector<qzWideString> textureNames;  // as the file names them (world materials)
  std::vector<std::unique_ptr<qzTexture>> textures;
  qzShaderInstanceHold shader;  // the video deletes it too when it goes first
};

struct qzMeshBatch {
  int32_t bufferSet = 0;
  qzShaderInstanceRef shader;  // the material's; none for material -1
  qzRange indices;
  qzRange vertices;
};

struct qzMeshDrawGroup {
  qzBox box;
  std::vector<qzMeshBatch> batches;
};

struct qzMeshNode {
  qzWideString name;
  qzVector3 position;
  qzQuaternion orientation;
  qzVector3 scale;
  qzWideString secondName;
  qzBox worldBox;  // the group's box moved by the node's rotation and position
  int32_t group = 0;
  bool hidden = false;
  bool followsInstance = true;  // the instance transform comes after the node's own
};

struct qzMeshBufferSet {
  qzMeshBufferSet();
  ~qzMeshBufferSet();
  qzMeshBufferSet(qzMeshBufferSet&&) noexcept;
  qzMeshBufferSet& operator=(qzMeshBufferSet&&) noexcept;

  std::unique_ptr<qzVertexFormat> format;
  std::vector<std::unique_ptr<qzVertexBuffer>> vertexBuffers;  // by stream
  std::unique_ptr<qzIndexBuffer> indices;
  // Positions of stream 0 as read (3 floats at the start of each vertex), so
  // collision meshes need no lock of a write-only buffer.
  std::vector<qzVector3> positions;
  std::vector<int32_t> fileIndices;
};

// Makes a set's vertex format, one vertex buffer per stream filled with its
// bytes, and its index buffer, on the video; the indices move into
// fileIndices. Meshes and the world's buffer sets are built alike.
void BuildMeshBufferSet(qzVideo* video, qzMeshFileBufferSet& in, qzMeshBufferSet& out);

// What static and skinned mesh data share: the records every draw walks.
class qzMeshDataBase {
 public:
  virtual ~qzMeshDataBase();
  int32_t useCount = 0;
  qzVideo* video = nullptr;
  qzWideString key;
  std::vector<qzMeshMaterial> materials;
  std::vector<qzMeshDrawGroup> groups;
  std::vector<qzMeshNode> nodes;
  std::vector<qzTape> tapes;

 protected:
  // Materials (with the shader each names, after mapShader), draw groups,
  // nodes and tapes from a file that was read whole.
  void TakeRecords(qzMeshFile& file, const qzWideString& suffix,
                   qzWideString (*mapShader)(const qzWideString& upperName, const qzWideString& asRead));
};

class qzMeshData : public qzMeshDataBase {
 public:
  // Empty data: no buffers, materials, groups, nodes or tapes.
  qzMeshData() = default;
  qzMeshData(qzVideo* video, const qzWideString& path, const qzWideString& suffix);
  ~qzMeshData() override;
  std::vector<qzMeshBufferSet> bufferSets;
};

// A mesh that a skeleton can pose and draw: it reports its pass mask for a
// style and draws with the skeleton's matrices. It keeps what every instance
// copies from its shared data, so owners can hide nodes or move markers.
class qzSkinnableMesh : public qzShaderParams {
 public:
  virtual void DrawWithMatrices(const qzMatrix* matrices, int32_t pass, int32_t styleId) = 0;
  virtual uint32_t SelectStyle(int32_t styleId) = 0;
  // Set: the skeleton hands over untransposed matrices for the processor.
  bool CpuSkinning() const { return cpuSkinning_; }

  std::vector<qzMeshNode>& Nodes() { return nodes_; }
  std::vector<qzTape>& Tapes() { return tapes_; }
  uint32_t PassMask() const { return passMask_; }
  const qzBox& Bounds() const { return bounds_; }

 protected:
  // Adds "World" and copies the data's nodes and tapes; the bounds around them.
  void TakeInstanceRecords(const qzMeshDataBase& data);

  bool cpuSkinning_ = false;
  int32_t worldId_ = -1;
  std::vector<qzMeshNode> nodes_;
  std::vector<qzTape> tapes_;
  uint32_t passMask_ = 0;
  std::vector<uint32_t> groupMasks_;  // by draw group, this instance's own
  qzBox bounds_;
};

// The instance's batches stop drawing for it before it goes.
void ForgetMeshUser(qzMeshDataBase& data, qzShaderParams* user);

// Ends an instance's use of shared data; the last use takes the data out of
// its cache and deletes it.
template <class Data>
void ReleaseSharedMeshData(Data*& data, qzShaderParams* user, std::vector<Data*>& cache) {
  if (!data) return;
  ForgetMeshUser(*data, user);
  if (--data->useCount <= 0) {
    cache.erase(std::remove(cache.begin(), cache.end(), data), cache.end());
    delete data;
  }
  data = nullptr;
}

// The cached data of exactly that key, or null.
template <class Data>
Data* FindSharedMeshData(const std::vector<Data*>& cache, const qzWideString& key) {
  for (Data* data : cache)
    if (data->key == key) return data;
  return nullptr;
}

class qzMesh : public qzSkinnableMesh {
 public:
  qzMesh(const qzWideString& fileName, const qzWideString& suffix);
  ~qzMesh() override;

  void Open(const qzWideString& fileName, const qzWideString& suffix);
  void Attach(qzMeshData* data);
  // Forwards to Render with the first matrix as the transform.
  void DrawWithMatrices(const qzMatrix* matrices, int32_t pass, int32_t styleId) override;
  void Render(const qzMatrix& transform, int32_t pass, int32_t styleId);
  // The instance pass mask for the style; group and batch masks are this
  // instance's own, so instances of one data with different styles each draw
  // their own batches.
  uint32_t SelectStyle(int32_t styleId) override;
  // Appends the model's triangles in model space; equal positions share one
  // entry of the vertex list.
  void BuildCollisionMesh(std::vector<qzVector3>& vertices, std::vector<int32_t>& indices) const;

  qzMeshData* Data() const { return data_; }
  int32_t StyleId() const { return styleId_; }

 private:
  qzMeshData* data_ = nullptr;
  std::vector<std::vector<uint32_t>> batchMasks_;
  int32_t styleId_ = 0;
  qzMatrix world_;  // the "World" value while a node's batches draw
};

// The cached static mesh data, in load order.
const std::vector<qzMeshData*>& qzMeshCache();

// The box around every node's world box; centre 0 and half extents -1e8 without nodes.
qzBox MeshBounds(const std::vector<qzMeshNode>& nodes);
// Bit of a pass in a pass mask.
inline uint32_t PassBit(int32_t pass) { return 1u << (static_cast<uint32_t>(pass) % 32u); }
