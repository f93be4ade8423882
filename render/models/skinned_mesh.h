// Skinned meshes: ".QZM" files whose vertices follow one bone each and are
// posed on the processor into streaming buffers before every draw. The data
// is shared by file name; the skinning shaders the file names are swapped for
// their processor-skinning twins.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/models/mesh.h"
#include "render/models/skinning.h"

struct qzStreamingBuffer;

struct qzSkinnedStream {
  qzSkinnedStream();
  ~qzSkinnedStream();
  qzSkinnedStream(qzSkinnedStream&&) noexcept;
  qzSkinnedStream& operator=(qzSkinnedStream&&) noexcept;

  std::vector<qzSkinnedVertex> vertices;
  int32_t vertexCount = 0;
  std::unique_ptr<qzStreamingBuffer> buffer;  // kSkinnedStreamVertices posed vertices
};

struct qzSkinnedBufferSet {
  qzSkinnedBufferSet();
  ~qzSkinnedBufferSet();
  qzSkinnedBufferSet(qzSkinnedBufferSet&&) noexcept;
  qzSkinnedBufferSet& operator=(qzSkinnedBufferSet&&) noexcept;

  std::unique_ptr<qzVertexFormat> format;
  std::vector<qzSkinnedStream> streams;
  std::unique_ptr<qzIndexBuffer> indices;
};

class qzSkinnedMeshData : public qzMeshDataBase {
 public:
  qzSkinnedMeshData() = default;
  qzSkinnedMeshData(qzVideo* video, const qzWideString& path);
  ~qzSkinnedMeshData() override;
  std::vector<qzSkinnedBufferSet> bufferSets;
};

class qzSkinnedMesh : public qzSkinnableMesh {
 public:
  explicit qzSkinnedMesh(const qzWideString& fileName);
  ~qzSkinnedMesh() override;

  void Load(const qzWideString& fileName);
  void Attach(qzSkinnedMeshData* data);
  // The style is not used: batches draw in their shaders' current style.
  uint32_t UpdatePassMask(int32_t styleId);
  uint32_t SelectStyle(int32_t styleId) override { return UpdatePassMask(styleId); }
  // Poses every stream by the palette into its streaming buffer, then draws.
  void Draw(const qzMatrix* palette, int32_t pass, int32_t styleId);
  void DrawForward(const qzMatrix* palette, int32_t pass) { Draw(palette, pass, 0); }
  void DrawWithMatrices(const qzMatrix* matrices, int32_t pass, int32_t styleId) override {
    Draw(matrices, pass, styleId);
  }

  qzSkinnedMeshData* Data() const { return data_; }

 private:
  qzSkinnedMeshData* data_ = nullptr;
};

const std::vector<qzSkinnedMeshData*>& qzSkinnedMeshCache();
