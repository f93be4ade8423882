// Depth-stencil surfaces made by CreateDepthStencil; the video lists them and
// makes them again, empty, after every reset.
#pragma once

#include <memory>

#include "sys/video/device.h"

class D3D9Video;

class qzDepthStencil {
 public:
  virtual ~qzDepthStencil() = default;
};

class qzDepthStencilSurface : public qzDepthStencil {
 public:
  qzDepthStencilSurface(D3D9Video* video, int32_t width, int32_t height, uint32_t d3dFormat, bool discard);
  ~qzDepthStencilSurface() override;
  // Makes the device surface from the kept fields; warnings on failure.
  bool Create();
  void Release() { surface.reset(); }
  void Detach() {
    Release();
    video = nullptr;
  }

  std::unique_ptr<sysVideoSurface> surface;
  int32_t width;
  int32_t height;
  uint32_t d3dFormat;
  bool discard;
  D3D9Video* video;
};
