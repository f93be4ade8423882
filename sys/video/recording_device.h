// A device with no graphics behind it, for unit tests: its capabilities,
// display modes, supported formats and failures come from a script, every
// call that changes state is written to a call list, and its back buffer,
// depth surface and front buffer are memory surfaces that Clear and Present
// really fill, so read-back can be checked pixel by pixel.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "sys/video/device.h"
#include "sys/video/memory_surface.h"

struct sysRecordingScript {
  sysAdapterIdentifier identifier{"recording", "Recording device", 0, 0};
  sysDeviceCaps caps{sysDevCapsHwTransformAndLight,
                     sysVertexShaderVersion(3, 0),
                     sysPixelShaderVersion(3, 0),
                     256,
                     4096,
                     4096,
                     8,
                     1};
  sysDisplayMode displayMode{1024, 768, 60, sysFmtX8R8G8B8};
  // Every mode of every format; EnumAdapterModes lists those of the asked format.
  std::vector<sysDisplayMode> modes{{640, 480, 60, sysFmtX8R8G8B8},
                                    {800, 600, 60, sysFmtX8R8G8B8},
                                    {1024, 768, 60, sysFmtX8R8G8B8}};
  // Formats CheckDeviceFormat accepts for any usage and resource type, and the
  // depth formats CheckDepthStencilMatch accepts with any colour format.
  std::set<uint32_t> formats{sysFmtA8R8G8B8, sysFmtX8R8G8B8, sysFmtD24S8, sysFmtD16, sysFmtD32};
  std::set<uint32_t> depthMatches{sysFmtD24S8, sysFmtD16, sysFmtD32};
  // Where the window's client area sits on the display (for the front buffer).
  int32_t windowLeft = 0;
  int32_t windowTop = 0;
  bool failCreate = false;
  bool failReset = false;
  bool failPlainSurface = false;
  bool failFrontBuffer = false;
};

class sysRecordingDevice;

class sysRecordingAdapter : public sysVideoAdapter {
 public:
  explicit sysRecordingAdapter(const sysRecordingScript& script = {});

  sysRecordingScript& Script() { return script_; }
  // One line per recorded call, in order.
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // The device it made; null before creation and after the device is deleted.
  sysRecordingDevice* Device() const { return device_; }

  sysResult GetAdapterIdentifier(sysAdapterIdentifier* out) override;
  sysResult GetDeviceCaps(sysDeviceCaps* out) override;
  sysResult GetAdapterDisplayMode(sysDisplayMode* out) override;
  uint32_t GetAdapterModeCount(uint32_t format) override;
  sysResult EnumAdapterModes(uint32_t format, uint32_t index, sysDisplayMode* out) override;
  sysResult CheckDeviceFormat(uint32_t adapterFormat, uint32_t usage, uint32_t type,
                              uint32_t format) override;
  sysResult CheckDepthStencilMatch(uint32_t adapterFormat, uint32_t renderTargetFormat,
                                   uint32_t depthFormat) override;
  sysResult CreateDevice(void* window, uint32_t behaviourFlags, sysPresentParameters* params,
                         std::unique_ptr<sysVideoDevice>* out) override;

 private:
  friend class sysRecordingDevice;
  void Record(const char* format, ...) __attribute__((format(printf, 2, 3)));

  sysRecordingScript script_;
  std::vector<std::string> calls_;
  sysRecordingDevice* device_ = nullptr;
};

class sysRecordingDevice : public sysVideoDevice {
 public:
  sysRecordingDevice(sysRecordingAdapter* adapter, const sysPresentParameters& params);
  ~sysRecordingDevice() override;

  const sysPresentParameters& Parameters() const { return params_; }
  const sysGammaRamp& GammaRamp() const { return gamma_; }
  const sysViewport& CurrentViewport() const { return viewport_; }
  uint32_t RenderState(uint32_t state) const;

  sysResult Reset(sysPresentParameters* params) override;
  sysResult Present() override;
  sysResult GetDeviceCaps(sysDeviceCaps* out) override;
  sysResult BeginScene() override;
  sysResult EndScene() override;
  sysResult Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override;
  sysResult SetRenderState(uint32_t state, uint32_t value) override;
  sysResult SetViewport(const sysViewport& viewport) override;
  void SetGammaRamp(const sysGammaRamp& ramp) override;
  sysResult GetBackBuffer(uint32_t index, sysVideoSurface** out) override;
  sysResult GetRenderTarget(uint32_t index, sysVideoSurface** out) override;
  sysResult SetRenderTarget(uint32_t index, sysVideoSurface* surface) override;
  sysResult GetDepthStencilSurface(sysVideoSurface** out) override;
  sysResult SetDepthStencilSurface(sysVideoSurface* surface) override;
  sysResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                        uint32_t pool,
                                        std::unique_ptr<sysVideoSurface>* out) override;
  sysResult GetFrontBufferData(sysVideoSurface* dest) override;
  sysResult GetRenderTargetData(sysVideoSurface* renderTarget, sysVideoSurface* dest) override;
  sysResult SetTexture(uint32_t stage, sysVideoTexture* texture) override;
  sysResult SetStreamSource(uint32_t stream, sysVertexBuffer* buffer, uint32_t offset,
                            uint32_t stride) override;
  sysResult SetIndices(sysIndexBuffer* buffer) override;
  sysResult SetVertexDeclaration(sysVertexDeclaration* declaration) override;
  sysResult SetVertexShader(sysVertexShader* shader) override;
  sysResult SetPixelShader(sysPixelShader* shader) override;
  sysResult EvictManagedResources() override;

 private:
  void MakeSurfaces();

  sysRecordingAdapter* adapter_;
  sysPresentParameters params_;
  std::vector<std::unique_ptr<sysMemorySurface>> backBuffers_;
  std::unique_ptr<sysMemorySurface> depth_;
  std::unique_ptr<sysMemorySurface> front_;
  sysVideoSurface* renderTarget_ = nullptr;
  sysVideoSurface* depthTarget_ = nullptr;
  sysViewport viewport_;
  sysGammaRamp gamma_{};
  std::vector<uint32_t> renderStates_;
  bool inScene_ = false;
};
