// Occlusion-query handles: owned by their users (lens flares, pedestrians,
// the visibility renderer), given a device query by the video object, and
// told the result when the video polls after a present.
#pragma once

#include <cstdint>
#include <memory>

#include "sys/video/device_shaders.h"

class qzVideo;

class qzOcclusionQuery {
 public:
  qzOcclusionQuery() = default;
  // A handle still acquired gives its device query back.
  virtual ~qzOcclusionQuery();
  qzOcclusionQuery(const qzOcclusionQuery&) = delete;
  qzOcclusionQuery& operator=(const qzOcclusionQuery&) = delete;

  // Called with true when the query saw no pixel drawn.
  virtual void OnResult(bool occluded) = 0;

  // Forward to the video that acquired the handle.
  void Begin();
  void End();

  qzVideo* video = nullptr;
  std::unique_ptr<sysVideoQuery> deviceQuery;
  uint8_t pending = 0;
  // Free for the owner's use.
  uint8_t ownerFlag = 0;
  int32_t countdown = 0;
  // Set while a reset has taken the device query away.
  bool awaitingQuery = false;
};
