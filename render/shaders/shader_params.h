// Shader variables: named values (matrices, vectors, scalars, textures, raw
// bytes) that objects feeding shaders hold in parameter blocks. Names are
// interned into program-wide IDs; blocks chain through their parent, and the
// shader programs find their constants' variables by ID along that chain.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/wide_string.h"

class qzShaderParams;
class qzTexture;

enum qzShaderVariableKind : int32_t {
  qzShaderScalar = 0,
  qzShaderVector3 = 1,
  qzShaderVector4 = 2,
  qzShaderMatrix = 3,
  qzShaderTexture = 4,
  qzShaderData = 5,
};

// Bits of a variable's size word above the byte size.
enum : uint32_t {
  qzShaderSizeMask = 0x3FFFFFFFu,
  qzShaderSealed = 0x40000000u,
  qzShaderSizeFlag = 0x80000000u,
};

// A number no other variable of this run has had or will have.
uint64_t NextShaderVariableSerial();

struct qzShaderVariable {
  // What caches that remember a variable remember it by: unlike its address,
  // which a variable that goes may leave to the next one, and unlike its
  // change counter, which starts from 0 in every variable.
  uint64_t serial = NextShaderVariableSerial();
  qzWideString name;
  int32_t id = -1;
  int32_t kind = qzShaderScalar;
  // Grows by one on every set, so consumers can tell a changed value.
  int32_t version = 0;
  // A scalar set lives in the variable; every other set points at data owned
  // by whoever set it (a texture variable at the texture object). Which one
  // holds the value follows the last set, not the kind, so a scalar set on a
  // variable of another kind is never read as an address.
  uint32_t scalar = 0;
  const void* pointer = nullptr;
  bool inlineValue = false;
  uint32_t sizeAndFlags = qzShaderSizeFlag;
  qzShaderParams* owner = nullptr;

  uint32_t Size() const { return sizeAndFlags & qzShaderSizeMask; }
  bool Sealed() const { return (sizeAndFlags & qzShaderSealed) != 0; }
  // The bytes of the value; null when nothing was set.
  const void* Data() const { return inlineValue ? &scalar : pointer; }
  qzTexture* Texture() const {
    return kind == qzShaderTexture ? static_cast<qzTexture*>(const_cast<void*>(pointer)) : nullptr;
  }
};

// The identity matrix, as SetMatrix takes it.
inline constexpr float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class qzShaderParams {
 public:
  qzShaderParams();
  virtual ~qzShaderParams();
  qzShaderParams(const qzShaderParams&) = delete;
  qzShaderParams& operator=(const qzShaderParams&) = delete;

  virtual qzShaderParams* SetParent(qzShaderParams* parent);
  qzShaderParams* Parent() const { return parent_; }

  // Interns the name and adds a variable of that ID unless the block has
  // one; returns the ID either way. A sealed variable cannot be set through
  // a child block.
  int32_t AddVariable(const qzWideString& name, int32_t kind, bool sealed);
  void RemoveVariable(int32_t id);
  int32_t FindIndex(int32_t id) const;
  // This block, then its parents; the first variable with the ID.
  qzShaderVariable* Find(int32_t id) const;
  // As Find, but skips sealed variables of ancestors.
  qzShaderVariable* FindWritable(int32_t id) const;

  // Setters act on FindWritable's variable and do nothing without one.
  void SetValue(int32_t id, uint32_t bits);
  void SetValue(int32_t id, float value);
  // Sixteen floats: the transpose of the row-vector qzMatrix, so that its
  // four rows are the four constant registers.
  void SetMatrix(int32_t id, const float* matrix);
  void SetTexture(int32_t id, qzTexture* texture);
  void SetData(int32_t id, const void* data, uint32_t byteSize);

  const std::vector<std::unique_ptr<qzShaderVariable>>& Variables() const { return variables_; }

 private:
  void Store(int32_t id, bool isInline, uint32_t scalar, const void* pointer, uint32_t size);

  qzShaderParams* parent_ = nullptr;
  std::vector<std::unique_ptr<qzShaderVariable>> variables_;
};

// The ID of a name without touching any block (a new name is added with a
// reference count of 1); -1 for an empty name. A name ending in "[0]" shares
// the ID of the name without it.
int32_t InternShaderVariable(const qzWideString& name);
// The name of an ID, or an empty string.
qzWideString ShaderVariableName(int32_t id);
// The reference count of an ID's name-table entry; 0 when it has none.
int32_t ShaderVariableReferences(int32_t id);
