// Exact-size arrays for data that loaders size once from a count read out of
// a file: one malloc block of exactly count elements, never spare capacity.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/core/wide_string.h"

// Blocks come from malloc and go back through free, so a raw block can be
// handed to device copies and file reads. Elements follow their own type's
// copy rule: plain records copy bitwise, strings and records owning blocks
// deep-copy, and owning pointers (move-only) move.
template <class T>
class qzArray {
 public:
  T* data = nullptr;  // null exactly when count is 0
  int32_t count = 0;

  qzArray() = default;
  qzArray(int32_t n, const T& value) { Fill(n, value); }
  qzArray(const qzArray& other) { CopyFrom(other); }
  qzArray(qzArray&& other) noexcept : data(other.data), count(other.count) {
    other.data = nullptr;
    other.count = 0;
  }
  qzArray& operator=(const qzArray& other) {
    if (this != &other) {
      qzArray copy(other);
      Swap(copy);
    }
    return *this;
  }
  qzArray& operator=(qzArray&& other) noexcept {
    qzArray taken(std::move(other));
    Swap(taken);
    return *this;
  }
  ~qzArray() { Release(); }

  T& operator[](int32_t i) { return data[i]; }
  const T& operator[](int32_t i) const { return data[i]; }
  T* begin() { return data; }
  T* end() { return data + count; }
  const T* begin() const { return data; }
  const T* end() const { return data + count; }

  // Destroys every element, frees the block and allocates exactly n copies of value.
  void Assign(int32_t n, const T& value) {
    const T fill(value);  // value may be one of our own elements
    Release();
    Fill(n, fill);
  }

  // n elements: the first min(count, n) old ones in order, the rest copies of
  // value. Always a new block, even when n equals count.
  void Resize(int32_t n, const T& value) {
    const T fill(value);
    MoveInto(n, [&](T* slot) { new (slot) T(fill); });
  }

  // Destroys every element (owned objects deleted, strings freed) and frees the block.
  void DeleteAll() { Release(); }

  // Owning elements: p takes the first of n slots and the rest stay empty;
  // with n = 0, p is deleted.
  void AssignOwnedPointers(int32_t n, T p) {
    Release();
    data = Allocate(n);
    if (!data) return;
    count = n;
    new (data) T(std::move(p));
    for (int32_t i = 1; i < n; ++i) new (data + i) T();
  }

  // Owning elements: the first min(count, n) objects keep their slots, those
  // at n and beyond are deleted; new slots are filled as AssignOwnedPointers
  // does, so p survives only in a formerly empty array.
  void ResizeOwnedPointers(int32_t n, T p) {
    bool placed = false;
    MoveInto(n, [&](T* slot) {
      if (placed || count > 0) {
        new (slot) T();
      } else {
        new (slot) T(std::move(p));
      }
      placed = true;
    });
  }
  // The same for the buffer sets of a mesh, which move over whole.
  void ResizeBufferSets(int32_t n, T value) { ResizeOwnedPointers(n, std::move(value)); }

 private:
  static T* Allocate(int32_t n) {
    return n > 0 ? static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(n))) : nullptr;
  }

  void Swap(qzArray& other) {
    std::swap(data, other.data);
    std::swap(count, other.count);
  }

  void Fill(int32_t n, const T& value) {
    data = Allocate(n);
    count = data ? n : 0;
    for (int32_t i = 0; i < count; ++i) new (data + i) T(value);
  }

  void CopyFrom(const qzArray& other) {
    static_assert(std::is_copy_constructible_v<T>, "arrays of owning elements move; they are never copied");
    data = Allocate(other.count);
    count = data ? other.count : 0;
    for (int32_t i = 0; i < count; ++i) new (data + i) T(other.data[i]);
  }

  // A new block of n: the kept elements move over, construct(slot) fills each
  // new slot, and the old block with what it still owns is destroyed.
  template <class Construct>
  void MoveInto(int32_t n, Construct construct) {
    T* block = Allocate(n);
    const int32_t size = block ? n : 0;
    const int32_t kept = count < size ? count : size;
    for (int32_t i = 0; i < kept; ++i) new (block + i) T(std::move(data[i]));
    for (int32_t i = kept; i < size; ++i) construct(block + i);
    Release();
    data = block;
    count = size;
  }

  void Release() {
    for (int32_t i = 0; i < count; ++i) data[i].~T();
    std::free(data);
    data = nullptr;
    count = 0;
  }
};

// A block of raw bytes (file data, texture and sample bytes) with the same rules.
class qzBuffer {
 public:
  uint8_t* data = nullptr;  // null exactly when size is 0
  int32_t size = 0;

  qzBuffer() = default;
  qzBuffer(int32_t n, uint8_t value) { Assign(n, value); }
  qzBuffer(const qzBuffer& other);
  qzBuffer(qzBuffer&& other) noexcept : data(other.data), size(other.size) {
    other.data = nullptr;
    other.size = 0;
  }
  qzBuffer& operator=(const qzBuffer& other);
  qzBuffer& operator=(qzBuffer&& other) noexcept;
  ~qzBuffer() { Free(); }

  // Frees the block and allocates exactly n bytes, every one set to value.
  void Assign(int32_t n, uint8_t value);
  // n bytes: the first min(size, n) old ones, the rest value; always a new block.
  void Resize(int32_t n, uint8_t value);
  // Frees the block and zeroes both fields.
  void Free();
};

// The instances the engine's loaders use.
using qzIntArray = qzArray<int32_t>;          // index lists, counts, handles
using qzWideCharArray = qzArray<char16_t>;    // the characters of a language table
using qzStringArray = qzArray<qzWideString>;  // lists of file names

// Per-stream, per-sampler and per-register state slots of the video object.
template <class P = void>
struct qzPointerPair {
  P* pointer;
  int32_t value;
};
template <class P = void>
using qzPairArray = qzArray<qzPointerPair<P>>;

// Objects with a virtual destructor, owned by their slot; DeleteAll deletes them.
template <class T>
using qzPtrArray = qzArray<std::unique_ptr<T>>;
