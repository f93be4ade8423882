// Vertex and index buffers over the device's buffers, and streaming buffers.
#include "render/video/buffers.h"

#include <algorithm>
#include <cstring>

#include "render/video/d3d9_video.h"

namespace {

// Discard wins when both bits are set. qzLockReadIndices has no device counterpart, so alone it
// gives an ordinary lock; only the 16-bit index buffer acts on it.
uint32_t DeviceLockFlags(uint32_t flags) {
  if (flags & qzLockDiscard) return sysLockDiscard;
  if (flags & qzLockNoOverwrite) return sysLockNoOverwrite;
  return 0;
}

// A range of count elements of size bytes from first, inside total elements.
bool RangeInside(const qzRange& range, int32_t total) {
  // The count is compared with what is left after first, because first + count could overflow.
  // With 100 elements, first 90 and count 10 pass and count 11 fails. An empty range at the very
  // end (first 100, count 0) also passes.
  return range.first >= 0 && range.count >= 0 && range.first <= total && range.count <= total - range.first;
}

// Copies as many bytes as both buffers hold. The target is locked only once the source lock has
// succeeded, and each successful lock is released again, so a refused lock leaves neither buffer
// locked.
template <class Buffer>
void CopyContents(Buffer* from, Buffer* to) {
  void* source = nullptr;
  void* target = nullptr;
  if (sysSucceeded(from->Lock(0, 0, &source, sysLockReadOnly))) {
    if (sysSucceeded(to->Lock(0, 0, &target, 0))) {
      std::memcpy(target, source, std::min(from->Length(), to->Length()));
      to->Unlock();
    }
    from->Unlock();
  }
}

}  // namespace

// Static hardware buffers go to the managed pool, which Direct3D keeps across a reset. Dynamic
// hardware buffers need the default pool, whose contents are lost then. Software buffers live in
// system memory whether or not they are dynamic.
void qzBufferUsageAndPool(bool dynamic, bool hardware, uint32_t* usage, uint32_t* pool) {
  *usage = sysUsageWriteOnly | (dynamic ? sysUsageDynamic : 0u) | (hardware ? 0u : sysUsageSoftwareProcessing);
  *pool = hardware ? (dynamic ? sysPoolDefault : sysPoolManaged) : sysPoolSystemMem;
}

// The buffer joins the video's list even when Make fails, so a later RestoreDevice can still
// create the device buffer from the stored sizes.
qzVertexBuffer::qzVertexBuffer(D3D9Video* video, int32_t vertexSize, int32_t vertexCount, uint32_t usage, uint32_t pool)
    : vertexCount_(vertexCount), vertexSize_(vertexSize), video_(video), usage_(usage), pool_(pool) {
  Make();
  video_->VertexBuffers().push_back(this);
}

qzVertexBuffer::~qzVertexBuffer() {
  // Detach clears video_, so a buffer that outlives its video touches neither the lists nor the
  // bindings here.
  if (!video_) return;
  qzUnlist(video_->VertexBuffers(), this);
  video_->ForgetBuffer(this);
}

// Makes an empty device buffer from the stored size, usage and pool. The old one is dropped first,
// so on failure device_ stays null and Lock returns null.
bool qzVertexBuffer::Make() {
  device_.reset();
  lock_ = nullptr;
  baseVertex_ = 0;
  // Multiplied in 64 bits so an oversized request is refused instead of wrapping: 64 bytes times
  // 40,000,000 vertices is 2,560,000,000, above INT32_MAX. Since only sizes that fit get a device
  // buffer, the 32-bit byte offsets in Lock cannot overflow.
  const int64_t bytes = static_cast<int64_t>(vertexSize_) * vertexCount_;
  if (!video_ || !video_->Device() || vertexSize_ <= 0 || vertexCount_ <= 0 || bytes > INT32_MAX) {
    return false;
  }
  return sysSucceeded(video_->Device()->CreateVertexBuffer(static_cast<uint32_t>(bytes), usage_, pool_, &device_));
}

void* qzVertexBuffer::Lock(const qzRange& range, uint32_t flags) {
  // One lock at a time: a second Lock before Unlock returns null and leaves the first in force.
  if (!device_ || lock_ || !RangeInside(range, vertexCount_)) return nullptr;
  void* bits = nullptr;
  if (!sysSucceeded(device_->Lock(static_cast<uint32_t>(range.first * vertexSize_),
                                  static_cast<uint32_t>(range.count * vertexSize_), &bits, DeviceLockFlags(flags)))) {
    return nullptr;
  }
  lock_ = static_cast<uint8_t*>(bits);
  return lock_;
}

void qzVertexBuffer::Unlock() {
  if (!lock_) return;
  device_->Unlock();
  lock_ = nullptr;
}

void qzVertexBuffer::ReleaseDevice() {
  device_.reset();
  lock_ = nullptr;
}

void qzVertexBuffer::RestoreDevice() { Make(); }

// Remakes the device buffer with the current usage_ and pool_, so SetUsageAndPool has to come
// before this call. The old buffer stays in place until its contents are copied, and is kept if
// the new one cannot be made.
void qzVertexBuffer::ConvertToSoftware() {
  if (!device_ || !video_ || !video_->Device()) return;
  std::unique_ptr<sysVertexBuffer> moved;
  if (!sysSucceeded(video_->Device()->CreateVertexBuffer(device_->Length(), usage_, pool_, &moved))) {
    return;
  }
  CopyContents(device_.get(), moved.get());
  device_ = std::move(moved);
}

void qzVertexBuffer::Detach() {
  ReleaseDevice();
  video_ = nullptr;
}

qzIndexBuffer::qzIndexBuffer(D3D9Video* video, int32_t indexCount, int32_t indexBytes, uint32_t usage, uint32_t pool)
    : indexCount_(indexCount), indexBytes_(indexBytes), video_(video), usage_(usage), pool_(pool) {
  Make();
  video_->IndexBuffers().push_back(this);
}

qzIndexBuffer::~qzIndexBuffer() {
  if (!video_) return;
  qzUnlist(video_->IndexBuffers(), this);
  video_->ForgetBuffer(this);
}

bool qzIndexBuffer::Make() {
  device_.reset();
  lock_ = nullptr;
  baseIndex_ = 0;
  const int64_t bytes = static_cast<int64_t>(indexBytes_) * indexCount_;
  if (!video_ || !video_->Device() || indexCount_ <= 0 || bytes > INT32_MAX) return false;
  return sysSucceeded(video_->Device()->CreateIndexBuffer(
      static_cast<uint32_t>(bytes), usage_, indexBytes_ == 2 ? sysFmtIndex16 : sysFmtIndex32, pool_, &device_));
}

void* qzIndexBuffer::Lock(const qzRange& range, uint32_t flags) {
  if (!device_ || lock_ || !RangeInside(range, indexCount_)) return nullptr;
  void* bits = nullptr;
  if (!sysSucceeded(device_->Lock(static_cast<uint32_t>(range.first * indexBytes_),
                                  static_cast<uint32_t>(range.count * indexBytes_), &bits, DeviceLockFlags(flags)))) {
    return nullptr;
  }
  lock_ = static_cast<uint8_t*>(bits);
  // A count of 0 locks to the end of the buffer.
  lockCount_ = range.count == 0 ? indexCount_ - range.first : range.count;
  // Kept for the 16-bit Element, which checks it for qzLockReadIndices.
  lockFlags_ = flags;
  return lock_;
}

void qzIndexBuffer::Unlock() {
  if (!lock_) return;
  device_->Unlock();
  lock_ = nullptr;
  lockCount_ = 0;
}

void qzIndexBuffer::ReleaseDevice() {
  device_.reset();
  lock_ = nullptr;
}

void qzIndexBuffer::RestoreDevice() { Make(); }

void qzIndexBuffer::ConvertToSoftware() {
  if (!device_ || !video_ || !video_->Device()) return;
  std::unique_ptr<sysIndexBuffer> moved;
  if (!sysSucceeded(video_->Device()->CreateIndexBuffer(device_->Length(), usage_, device_->Format(), pool_, &moved))) {
    return;
  }
  CopyContents(device_.get(), moved.get());
  device_ = std::move(moved);
}

void qzIndexBuffer::Detach() {
  ReleaseDevice();
  video_ = nullptr;
}

uint32_t* qzIndexBuffer32::Element(int32_t index) {
  // index counts from the start of the locked range, not of the buffer. After locking first 30 and
  // count 6, index 0 is the buffer's element 30 and index 6 lands on outside_.
  if (!lock_ || index < 0 || index >= lockCount_) return &outside_;
  return reinterpret_cast<uint32_t*>(lock_ + static_cast<size_t>(index) * 4);
}

// Stores the value the caller left in scratch_ into its 16-bit slot, dropping the high half:
// 0x12345 is stored as 0x2345. It must run while the range is still locked.
void qzIndexBuffer16::WriteBack() {
  if (pending_ < 0 || !lock_) return;
  const uint16_t value = static_cast<uint16_t>(scratch_);
  std::memcpy(lock_ + static_cast<size_t>(pending_) * 2, &value, 2);
}

// All indices share one scratch value, so the pointer returned is good only until the next Element
// or Unlock, and two elements cannot be held at once.
uint32_t* qzIndexBuffer16::Element(int32_t index) {
  WriteBack();
  pending_ = -1;
  if (!lock_ || index < 0 || index >= lockCount_) return &outside_;
  pending_ = index;
  // Without this flag scratch_ still holds an earlier value, and that would be written back. The
  // caller must then store a value through the pointer.
  if (lockFlags_ & qzLockReadIndices) {
    uint16_t value;
    std::memcpy(&value, lock_ + static_cast<size_t>(index) * 2, 2);
    scratch_ = value;
  }
  return &scratch_;
}

// The last element touched has no later Element call to store it, so it is written back before the
// base class gives up the memory.
void qzIndexBuffer16::Unlock() {
  WriteBack();
  pending_ = -1;
  qzIndexBuffer::Unlock();
}

qzStreamingBuffer::~qzStreamingBuffer() {
  delete vertices;
  delete indices;
}

// Locks room for one batch at position. Nothing moves on until End, which has to follow before the
// next Begin.
void* qzStreamingBuffer::Begin(int32_t n) {
  const int32_t capacity = vertices ? vertices->VertexCount() : indices ? indices->IndexCount() : 0;
  if (n <= 0 || n > capacity) return nullptr;
  uint32_t flags = qzLockNoOverwrite;
  // A batch that would end at or past the end starts the buffer over.
  if (position + n >= capacity) {
    position = 0;
    flags = qzLockDiscard;
  }
  void* bits = vertices ? vertices->Lock({position, n}, flags) : indices->Lock({position, n}, flags);
  // A refused lock leaves nothing pending, so End does nothing and position stays.
  pending_ = bits ? n : 0;
  return bits;
}

void qzStreamingBuffer::End() {
  if (pending_ == 0) return;
  if (vertices) {
    vertices->Unlock();
    // The base is set before position advances, so draws count their elements from the start of
    // this batch.
    vertices->SetBaseVertex(position);
  } else if (indices) {
    indices->Unlock();
    indices->SetBaseIndex(position);
  }
  position += pending_;
  pending_ = 0;
}

qzVertexFormatRecord::qzVertexFormatRecord(D3D9Video* video, const std::vector<qzVertexElement>& elements)
    : video(video), elements(elements) {}

qzVertexFormatRecord::~qzVertexFormatRecord() = default;

// Order matters: the same elements listed differently count as another format.
bool qzVertexFormatRecord::Matches(const std::vector<qzVertexElement>& other) const {
  if (other.size() != elements.size()) return false;
  for (size_t i = 0; i < other.size(); ++i) {
    const qzVertexElement& a = elements[i];
    const qzVertexElement& b = other[i];
    if (a.stream != b.stream || a.offset != b.offset || a.type != b.type || a.method != b.method ||
        a.usage != b.usage || a.usageIndex != b.usageIndex) {
      return false;
    }
  }
  return true;
}

qzVertexFormat::~qzVertexFormat() {
  // The last handle deletes the shared record. Its video is null once Detach has run, and then
  // there is no list to leave.
  if (--record_->references > 0) return;
  if (record_->video) qzUnlist(record_->video->VertexFormatRecords(), record_);
  delete record_;
}
