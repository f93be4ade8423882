// The world render object: the render lists (one entry per material, filled
// with part references by the visible objects), the streaming pools and
// buffers their parts are drawn from, the moved-object update and the
// distance filter of the dynamic objects' collisions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/wide_string.h"
#include "engine/maths/matrix.h"
#include "engine/maths/small_types.h"
#include "render/video/buffers.h"
#include "world/city/world_records.h"

class qzCamera;
class qzShaderInstance;
class qzShaderParams;
struct qzSkyLight;
class qzWorldObject;
class qzWorldScene;
struct qzRender;

struct qzPartRef {
  qzWorldObject* object = nullptr;
  int32_t part = 0;  // into the object's model parts
  float weight = 1.0f;
};

struct qzRenderListEntry {
  // Drops earlier references to the same part while their weight is not
  // 1.0, then appends; with every caller passing 1.0 it simply appends.
  void AddPart(const qzPartRef& ref);

  qzShaderInstance* shader = nullptr;
  std::vector<qzPartRef> parts;
  qzRange indices;   // this entry's streaming parts in the streaming index buffer
  qzRange vertices;  // and in the streaming vertex buffer
};

using qzRenderList = std::vector<qzRenderListEntry>;

// The list the world draws by default, and the one visibility tests fill:
// the default list, except while another renderer swaps its own in.
extern qzRenderList qzDefaultRenderList;
extern qzRenderList* qzCurrentRenderList;

// One empty entry per material of the world, with that material's shader.
void InitRenderList(qzWorldScene& scene, qzRenderList& list);

// Parts transformed on the processor this frame (zeroed with the render list).
extern int32_t qzTransformedPartCount;

// The car-light projector: its two matrices and its range, which the world
// shaders' light projection and "RangeScale" follow. Identity and 1000 until
// the car-light renderer writes them.
extern qzMatrix qzProjectorMatrixA;
extern qzMatrix qzProjectorMatrixB;
extern float qzProjectorRange;
// The scale of the dirt map over the world, (1, 1, 1).
extern qzVector3 qzDirtMapScale;

// Texture names (upper-cased prefixes) whose materials and objects the world
// reports in pass 3 of every frame while the list is not empty.
void AddTextureSearchName(const qzWideString& name);
void ClearTextureSearchNames();
const std::vector<qzWideString>& TextureSearchNames();

class qzWorldRender : public qzEntity {
  QZ_DECLARE_TYPE(qzWorldRender)
  QZ_DECLARE_DISPATCH(qzWorldRender, qzEntity)

 public:
  static constexpr int32_t kStreamingVertices = 65536;
  static constexpr int32_t kStreamingIndices = 131072;
  // A frame whose streaming parts do not fit draws the previous frame's
  // streaming geometry; the first such frame of the run logs the counts.
  static bool overflowWarned;

  // Makes the two streaming buffers on the model video.
  qzWorldRender();
  ~qzWorldRender() override;

  // Empties every entry of the current list.
  static void ClearRenderList();
  // Copies or transforms the current list's streaming parts into the
  // streaming buffers, one range per entry.
  void BuildDynamicGeometry();
  // The world's per-frame shader constants from the camera and the sky set.
  void SetFrameConstants(qzCamera* camera);
  // One pass: every entry's streaming draw ranges in one draw, then the
  // ranges with their own buffer sets one by one; the default list unless
  // other is given.
  void Render(const qzRender& pass, qzRenderList* other);

  virtual int32_t OnGameReset(void* data);
  // Payload: float frame time.
  virtual int32_t Update(void* data);
  // As owner of the dynamic-object space: far from the camera nothing collides.
  virtual int32_t OnCollisionCull(void* data);

  std::unique_ptr<qzVertexBuffer> streamingVertices;
  std::unique_ptr<qzIndexBuffer> streamingIndices;
  std::unique_ptr<qzVertexFormat> streamingFormat;
  std::vector<qzWorldPoolVertex> pool;
  std::vector<int32_t> poolIndices;  // low 16 bits used
  float timer = 0.0f;

 private:
  struct LightValues {
    qzVector3 direction[3];
    qzColour diffuse[3];
    qzColour specular[3];
    qzColour ambient;
  };
  struct LightIds {
    int32_t direction[4] = {};  // "LightDir", then [0], [1], [2]
    int32_t diffuse[4] = {};
    int32_t specular[3] = {};  // "LightSpecular", [1], [2]
    int32_t ambient = -1;
  };
  void AppendPart(qzWorldObject& object, int32_t partIndex);
  void DrawBufferedPart(qzShaderInstance* shader, const qzPartRef& ref, const qzRender& pass);
  void ReportTextureSearch();
  void AddConstantVariables(qzShaderParams& world, qzShaderParams& objects);
  static void AddLightVariables(qzShaderParams& block, LightIds& ids);
  static void SetLights(qzShaderParams& block, const LightIds& ids, const qzSkyLight* lights, LightValues& out);

  uint8_t* lockedVertices_ = nullptr;
  uint8_t* lockedIndices_ = nullptr;
  bool sixteenBitIndices_ = true;
  int32_t vertexCounter_ = 0;
  int32_t indexCounter_ = 0;

  // SetData and SetMatrix keep a pointer: the values live here between frames.
  bool constantsAdded_ = false;
  enum Scalar {
    FogNear,
    FogFar,
    InvFogRange,
    MinX,
    MinZ,
    InvExtentsX,
    InvExtentsZ,
    Timer,
    RangeScale,
    FogRange,
    kScalars
  };
  int32_t scalarIds_[kScalars] = {};
  int32_t camPosId_ = -1, halfId_ = -1, shadowMatrixId_ = -1, shadowAdjustmentId_ = -1, fogColorId_ = -1,
          dirtMapId_ = -1;
  LightIds staticIds_, dynamicIds_;
  qzVector3 camPos_;
  qzColour half_{-0.5f, -0.5f, -0.5f, -0.5f};
  qzColour fogColour_{1.0f, 1.0f, 1.0f, 1.0f};
  qzMatrix shadowMatrix_ = qzMatrix::Identity;
  qzMatrix shadowAdjustment_ = qzMatrix::Identity;
  qzMatrix dirtMapMatrix_ = qzMatrix::Identity;
  LightValues staticValues_, dynamicValues_;
};
