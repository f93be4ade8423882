// The lens flare: a glow on the sun's screen point and four ghosts along the
// line from it through the screen centre, faded in and out by a hardware
// occlusion query on a small box far away in the sun's direction. The game
// session makes one when its world starts loading.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/scene.h"
#include "render/video/occlusion_query.h"

class qzTexture;
class qzVideo;

class qzLensFlare : public qzEntity, public qzOcclusionQuery {
  QZ_DECLARE_TYPE(qzLensFlare)
  QZ_DECLARE_DISPATCH(qzLensFlare, qzEntity)

 public:
  // The query and textures come from the engine's video, when there is one.
  qzLensFlare();
  explicit qzLensFlare(qzVideo* video);
  ~qzLensFlare() override;

  // A result: occluded when no pixel of the box passed; then ten polls pass
  // before the next query.
  void OnResult(bool occluded) override;
  // Fades out at 5 a second while occluded, in at 10 a second while clear.
  virtual int32_t Update(void* data);
  // Pass 28 only.
  virtual int32_t Render(void* data);

  uint8_t occludedFlag = 0;
  float intensity = 0.0f;

 private:
  std::unique_ptr<qzTexture> textures_[5];  // "vlare0.QZT" (the glow) to "vlare4.QZT"
};
