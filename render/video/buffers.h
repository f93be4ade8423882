// Vertex formats (shared vertex declarations), vertex and index buffers and
// the streaming buffers renderers append to every frame. The video object
// creates and lists them; DEFAULT-pool buffers come back empty after a reset.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/video/video.h"
#include "sys/video/device.h"

class D3D9Video;

// One element of a vertex format, laid out as the model and world files
// store it (and as Direct3D 9 takes it): 8 bytes.
struct qzVertexElement {
  uint16_t stream = 0;
  uint16_t offset = 0;
  uint8_t type = 0;
  uint8_t method = 0;
  uint8_t usage = 0;
  uint8_t usageIndex = 0;
};
static_assert(sizeof(qzVertexElement) == 8, "vertex elements are 8 bytes");

// One per distinct element list, shared by every format handle on it.
class qzVertexFormatRecord {
 public:
  qzVertexFormatRecord(D3D9Video* video, const std::vector<qzVertexElement>& elements);
  ~qzVertexFormatRecord();
  bool Matches(const std::vector<qzVertexElement>& elements) const;
  void Detach() {
    declaration.reset();
    video = nullptr;
  }

  int32_t references = 0;
  D3D9Video* video;
  std::unique_ptr<sysVertexDeclaration> declaration;
  std::vector<qzVertexElement> elements;
};

class qzVertexFormat {
 public:
  explicit qzVertexFormat(qzVertexFormatRecord* record) : record_(record) { ++record_->references; }
  virtual ~qzVertexFormat();
  qzVertexFormat(const qzVertexFormat&) = delete;
  qzVertexFormat& operator=(const qzVertexFormat&) = delete;
  qzVertexFormatRecord* Record() const { return record_; }

 private:
  qzVertexFormatRecord* record_;
};

// Lock flags of buffers.
enum : uint32_t {
  qzLockDiscard = 1,
  qzLockNoOverwrite = 2,
  qzLockReadIndices = 4,  // 16-bit index buffers: Element reads the current value
};

// Usage and pool of a buffer from (dynamic, hardware).
void qzBufferUsageAndPool(bool dynamic, bool hardware, uint32_t* usage, uint32_t* pool);

class qzVertexBuffer {
 public:
  qzVertexBuffer(D3D9Video* video, int32_t vertexSize, int32_t vertexCount, uint32_t usage, uint32_t pool);
  virtual ~qzVertexBuffer();
  qzVertexBuffer(const qzVertexBuffer&) = delete;
  qzVertexBuffer& operator=(const qzVertexBuffer&) = delete;

  virtual bool IsLocked() const { return lock_ != nullptr; }
  // Null when the range is not inside the buffer or the device refuses.
  virtual void* Lock(const qzRange& range, uint32_t flags);
  virtual void* ElementPointer(int32_t index) { return lock_ + static_cast<ptrdiff_t>(index) * vertexSize_; }
  virtual void Unlock();
  virtual void SetBaseVertex(int32_t v) { baseVertex_ = v; }

  // Device reset and software vertex processing (the video calls these).
  void ReleaseDevice();
  void RestoreDevice();
  void ConvertToSoftware();
  void Detach();

  int32_t VertexSize() const { return vertexSize_; }
  int32_t VertexCount() const { return vertexCount_; }
  int32_t BaseVertex() const { return baseVertex_; }
  uint32_t Usage() const { return usage_; }
  uint32_t Pool() const { return pool_; }
  void SetUsageAndPool(uint32_t usage, uint32_t pool) {
    usage_ = usage;
    pool_ = pool;
  }
  sysVertexBuffer* DeviceBuffer() const { return device_.get(); }

 private:
  bool Make();

  int32_t vertexCount_;
  int32_t vertexSize_;
  uint8_t* lock_ = nullptr;
  std::unique_ptr<sysVertexBuffer> device_;
  int32_t baseVertex_ = 0;
  D3D9Video* video_;
  uint32_t usage_;
  uint32_t pool_;
};

class qzIndexBuffer {
 public:
  qzIndexBuffer(D3D9Video* video, int32_t indexCount, int32_t indexBytes, uint32_t usage, uint32_t pool);
  virtual ~qzIndexBuffer();
  qzIndexBuffer(const qzIndexBuffer&) = delete;
  qzIndexBuffer& operator=(const qzIndexBuffer&) = delete;

  virtual bool IsLocked() const { return lock_ != nullptr; }
  virtual void* Lock(const qzRange& range, uint32_t flags);
  // The address of a 32-bit index value for index i of the locked range.
  virtual uint32_t* Element(int32_t index) = 0;
  virtual void Unlock();
  virtual void SetBaseIndex(int32_t i) { baseIndex_ = i; }
  virtual bool Is16Bit() const = 0;
  virtual void ReleaseDevice();
  virtual void RestoreDevice();
  virtual void ConvertToSoftware();
  void Detach();

  int32_t IndexCount() const { return indexCount_; }
  int32_t BaseIndex() const { return baseIndex_; }
  uint32_t Usage() const { return usage_; }
  uint32_t Pool() const { return pool_; }
  void SetUsageAndPool(uint32_t usage, uint32_t pool) {
    usage_ = usage;
    pool_ = pool;
  }
  sysIndexBuffer* DeviceBuffer() const { return device_.get(); }

 protected:
  bool Make();
  int32_t indexCount_;
  int32_t indexBytes_;
  std::unique_ptr<sysIndexBuffer> device_;
  int32_t baseIndex_ = 0;
  D3D9Video* video_;
  uint32_t usage_;
  uint32_t pool_;
  uint8_t* lock_ = nullptr;
  int32_t lockCount_ = 0;
  uint32_t lockFlags_ = 0;
  // Where Element points for an index outside the locked range, so a bad
  // index never writes outside the buffer.
  uint32_t outside_ = 0;
};

class qzIndexBuffer32 : public qzIndexBuffer {
 public:
  qzIndexBuffer32(D3D9Video* video, int32_t indexCount, uint32_t usage, uint32_t pool)
      : qzIndexBuffer(video, indexCount, 4, usage, pool) {}
  uint32_t* Element(int32_t index) override;
  bool Is16Bit() const override { return false; }
};

// 16-bit indices, read and written through a 32-bit scratch value that is
// stored back (its low 16 bits) on the next Element call or at Unlock.
class qzIndexBuffer16 : public qzIndexBuffer {
 public:
  qzIndexBuffer16(D3D9Video* video, int32_t indexCount, uint32_t usage, uint32_t pool)
      : qzIndexBuffer(video, indexCount, 2, usage, pool) {}
  uint32_t* Element(int32_t index) override;
  void Unlock() override;
  bool Is16Bit() const override { return true; }

 private:
  void WriteBack();
  uint32_t scratch_ = 0;
  int32_t pending_ = -1;
};

// A dynamic buffer appended to in batches; a batch that would reach the end
// starts over at 0 and discards, any other promises not to overwrite.
struct qzStreamingBuffer {
  ~qzStreamingBuffer();
  // Locks the next n vertices (or indices); null when n is not 1 to the capacity.
  void* Begin(int32_t n);
  // Unlocks, makes the batch's first element the buffer's base and moves on.
  void End();
  qzVertexBuffer* vertices = nullptr;
  qzIndexBuffer* indices = nullptr;
  int32_t position = 0;

 private:
  int32_t pending_ = 0;
};
