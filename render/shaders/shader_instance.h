// Shader instances: a renderer's own view of a shared shader file, with a
// current style, a selected technique per style and the binding caches of
// every fragment. The instance is a parameter block whose parent is the block
// it draws for (a mesh, the world scene).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/shaders/shader_params.h"
#include "render/shaders/shader_programs.h"

class qzVideo;
class qzShaderFile;

class qzShaderInstance : public qzShaderParams {
 public:
  // Finds the file through the shader factory and loads it, or shares the
  // one already loaded for that path.
  qzShaderInstance(qzVideo* video, const qzWideString& name);
  ~qzShaderInstance() override;

  qzShaderParams* SetParent(qzShaderParams* parent) override { return SetParameterSource(parent); }
  // Forgets every cached binding, then makes the block the parent.
  virtual qzShaderParams* SetParameterSource(qzShaderParams* block);
  virtual qzShaderInstance* Clone();
  virtual bool IsShaderInstance() const { return true; }
  virtual void GetName(qzWideString& out) const;
  virtual bool SelectStyle(const qzWideString& name);
  virtual bool SetStyleIndex(int32_t index);
  virtual bool SelectStyleById(int32_t id);
  virtual void SelectTechnique(int32_t detail);
  // -1 without file, style or technique; 1 when a technique of the style is
  // validated; else 0. Style ID 0 is the current style.
  virtual int32_t HasValidTechnique(int32_t styleId);
  virtual void ApplyAllFragments();
  virtual uint32_t GetPassMask(int32_t styleId);
  virtual int32_t Validate();

  // Rows are style indices; -2 is the current style, -1 none.
  int32_t StyleIndexById(int32_t id) const;
  bool BeginPass(int32_t pass, int32_t row);
  int32_t GetFragmentCount(int32_t pass, int32_t row) const;
  bool ApplyFragment(int32_t pass, int32_t fragment, int32_t row);

  qzShaderFile* File() const { return file_; }
  int32_t CurrentStyle() const { return currentStyle_; }
  int32_t SelectedTechnique(int32_t style) const;

  // The detail level every file loaded from now on starts with; setting it
  // also clears every loaded file's validation.
  static void SetDetailLevel(int32_t level);
  static int32_t DetailLevel();
  static size_t LoadedFileCount();

 private:
  struct Fragment {
    qzBindingCache vertex;
    qzBindingCache pixel;
  };
  struct Pass {
    int32_t index = 0;
    std::vector<Fragment> fragments;
  };
  struct Technique {
    std::vector<Pass> passes;
  };
  struct Style {
    int32_t selected = 0;
    std::vector<Technique> techniques;
  };

  int32_t Row(int32_t row) const { return row == -2 ? currentStyle_ : row; }
  Fragment* Caches(int32_t style, int32_t pass, int32_t fragment);

  qzVideo* video_;
  qzWideString path_;
  qzShaderFile* file_ = nullptr;
  int32_t currentStyle_ = -1;
  std::vector<Style> styles_;
  // Points at this instance while it lives; references share it.
  std::shared_ptr<qzShaderInstance*> self_;

  friend class qzShaderInstanceRef;
  friend class qzShaderInstanceHold;
};

// A reference to an instance that knows when the instance has gone: the
// video deletes every instance it made when it goes, whoever else uses them.
class qzShaderInstanceRef {
 public:
  qzShaderInstanceRef() = default;
  explicit qzShaderInstanceRef(qzShaderInstance* instance) : self_(instance ? instance->self_ : nullptr) {}
  // Null once the instance is deleted.
  qzShaderInstance* get() const { return self_ ? *self_ : nullptr; }
  qzShaderInstance* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 protected:
  std::shared_ptr<qzShaderInstance*> self_;
};

// An owner's hold on an instance its video also deletes at its end (a mesh
// material's): letting go deletes the instance unless the video already has,
// so either may go first.
class qzShaderInstanceHold : public qzShaderInstanceRef {
 public:
  qzShaderInstanceHold() = default;
  ~qzShaderInstanceHold() { reset(); }
  qzShaderInstanceHold(qzShaderInstanceHold&&) noexcept = default;
  qzShaderInstanceHold& operator=(qzShaderInstanceHold&& other) noexcept {
    if (this != &other) {
      reset();
      self_ = std::move(other.self_);
    }
    return *this;
  }
  // Deletes the instance held (if it still lives) and holds this one.
  void reset(qzShaderInstance* instance = nullptr) {
    delete get();
    self_ = instance ? instance->self_ : nullptr;
  }
};
