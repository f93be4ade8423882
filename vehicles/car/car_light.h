// The headlight projector of a car (qzCarLight): in the game camera's pass 6
// it lights what lies in the beam, with a shadow map when the car-light
// quality asks for one. The car creates it, places it each step and drops it
// when it leaves its scene.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/type_record.h"
#include "engine/maths/quaternion.h"
#include "engine/maths/vector3.h"
#include "render/models/camera.h"
#include "world/city/world_render.h"
#include "world/environment/visibility.h"

class qzCar;
class qzDepthStencil;
class qzTexture;
class qzVideo;

// Is the receiver in a projector's light (payload qzLightQuery).
QZ_MESSAGE(qzLightCallback);

struct qzLightQuery {
  qzCamera* camera = nullptr;  // the projector's camera
  int32_t valueA = 0;
  int32_t valueB = 1;
  uint8_t inLight = 0;  // it stands in the beam: it casts a shadow
  uint8_t lit = 0;      // and it wants to be drawn lit
  int32_t styleId = 0;  // the style the light is drawn with
};

// What a projector draws.
enum class qzCarLightMode { None, Plain, Shadowed };

// The car-light quality rule: 0 (or less) nothing, and nothing on a device
// that cannot project; 1 the local player's car without shadow; 2 the local
// car with shadow; 3 and above every car with shadow.
qzCarLightMode CarLightMode(int32_t quality, bool canProject, bool localCar);

// A device can project with pixel shaders 2.0 or better (version 20, as
// qzVideo::PixelShaderVersion gives it) while the shader detail is not 0.
bool CanProjectLights(int32_t pixelShaderVersion, int32_t shaderDetail);

class qzCarLight : public qzEntity {
  QZ_DECLARE_TYPE(qzCarLight)
  QZ_DECLARE_DISPATCH(qzCarLight, qzEntity)

 public:
  static constexpr int32_t kPass = 6;
  static constexpr int32_t kViewportSize = 256;
  static constexpr float kNear = 0.1f;
  static constexpr float kFar = 500.0f;
  static constexpr int32_t kShadowMapSize = 512;

  qzCarLight();
  ~qzCarLight() override;

  // Payload qzRender.
  virtual int32_t OnRender(void* data);

  // The mode the settings, the device and the owning car give now.
  qzCarLightMode Mode() const;
  // The camera of the last light pass.
  const qzCamera& Camera() const { return camera_; }

  // The "ShadowMap" target and its depth surface that every projector shares:
  // null until the first shadowed pass made them. They live to the end of
  // the run (the video makes their device objects again after a reset); a
  // new video gets new ones.
  static qzTexture* ShadowMap();
  static qzDepthStencil* ShadowDepth();

  qzVector3 position;
  qzQuaternion rotation;
  float fieldOfView = 0.0f;
  uint8_t on = 0;
  qzCar* car = nullptr;

 private:
  // Collects what lies in the beam; false when nothing does.
  bool Collect(qzCamera& gameCamera);
  void DrawShadowMap(qzVideo& video);
  void DrawLight(qzCamera& gameCamera, bool shadowed);

  qzCamera camera_;
  // Each is swapped into qzCurrentRenderList while it is filled and built:
  // the world's parts in the beam (the shadow casters), and those of them the
  // game camera can see (the lit receivers).
  qzRenderList casters_;
  qzRenderList receivers_;
  qzVisibleLists collected_;
  std::vector<qzEntity*> casterEntities_;
  qzVisibleLists litEntities_;
};
