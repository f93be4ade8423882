// Decals: textured quads laid on surfaces (bullet holes, blood splats, the
// light pools), kept in one program-wide ring addressed by a running ID, and
// the session's decal renderer, which draws the decals queued in a frame
// material by material in render pass 1.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/maths/small_types.h"
#include "engine/maths/vector3.h"
#include "render/shaders/shader_instance.h"
#include "render/shaders/shader_params.h"

class qzTexture;
class qzVideo;
class qzIndexBuffer;
class qzVertexFormat;
struct qzStreamingBuffer;

// Texture and shader of a kind of decal (owned by whoever made it) and the
// frame records queued with it this frame.
struct qzDecalMaterial {
  qzTexture* texture = nullptr;
  qzShaderInstance* shader = nullptr;
  std::vector<int32_t> indices;
};

struct qzDecal {
  // Draws the decal once more this frame: a copy joins the frame list.
  void Queue();

  qzDecalMaterial* material = nullptr;
  qzVector3 corners[4];
  float uv[4][2] = {};
  qzColour colour{1.0f, 1.0f, 1.0f, 1.0f};
};

// A queued decal as it was when queued.
struct qzDecalFrameRecord {
  qzVector3 corners[4];
  float uv[4][2] = {};
  qzColour colour;
};

// The ring: decal n lives in slot n mod the capacity while n is one of the
// last qzDecalCapacity IDs issued.
constexpr int32_t qzDecalCapacity = 4096;
extern qzDecal qzDecalArray[qzDecalCapacity];
extern int32_t qzDecalCount;
// This frame's queued decals.
extern std::vector<qzDecalFrameRecord> qzDecalFrame;

class qzDecalRenderer : public qzEntity, public qzShaderParams {
  QZ_DECLARE_TYPE(qzDecalRenderer)
  QZ_DECLARE_DISPATCH(qzDecalRenderer, qzEntity)

 public:
  static constexpr int32_t kMaxQuads = 0x4000;

  qzDecalRenderer();
  ~qzDecalRenderer() override;

  // The next slot, given the material; the ID is the counter read before.
  static qzDecal* AllocDecal(qzDecalMaterial* material);
  // Null for an ID overwritten since, below 0 or not yet issued.
  static qzDecal* GetDecal(int32_t id);
  static bool QueueDecal(int32_t id);

  // Loads a shader file on the model video with this renderer as its
  // parameter source; the renderer keeps the instance.
  qzShaderInstance* LoadShader(const qzWideString& fileName);
  void AddMaterial(qzDecalMaterial* material);
  // For owners that go before the renderer.
  void RemoveMaterial(qzDecalMaterial* material);
  // Takes the material out of every renderer that still exists, so an owner
  // may go before or after the renderer it registered with.
  static void ForgetMaterial(qzDecalMaterial* material);
  void ClearFrame();
  // Every ID issued so far becomes stale.
  virtual int32_t Reset(void* data);
  // Pass 1: one lock for every queued decal, one draw per material.
  virtual int32_t Render(void* data);

  qzStreamingBuffer* Ring() const { return vertices_.get(); }

  std::vector<qzDecalMaterial*> materials;

 private:
  qzVideo* video_ = nullptr;
  bool floatColour_ = false;
  std::unique_ptr<qzStreamingBuffer> vertices_;
  qzIndexBuffer* indices_ = nullptr;
  qzVertexFormat* format_ = nullptr;
  int32_t textureId_ = -1;
  int32_t worldId_ = -1;
  std::vector<qzShaderInstanceHold> shaders_;
};
