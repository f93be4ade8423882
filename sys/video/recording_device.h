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
                     1,
                     8};
  sysDisplayMode displayMode{1024, 768, 60, sysFmtX8R8G8B8};
  // Every mode of every format; EnumAdapterModes lists those of the asked format.
  std::vector<sysDisplayMode> modes{
      {640, 480, 60, sysFmtX8R8G8B8}, {800, 600, 60, sysFmtX8R8G8B8}, {1024, 768, 60, sysFmtX8R8G8B8}};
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
  // Every texture, buffer, declaration and surface creation fails.
  bool failResources = false;
  // Calls are counted, not written out: benchmarks measure the engine, not
  // the formatting of a text line per call.
  bool countOnly = false;
  // Clears leave memory targets as they were: a fuzz target that builds a
  // screen with render targets per input pays for what it tries, not for
  // filling a reflection cube's six 512-pixel faces.
  bool skipClears = false;
};

class sysRecordingDevice;

// A query whose result a test decides: ready or not, and how many pixels.
class sysRecordingQuery : public sysVideoQuery {
 public:
  sysRecordingQuery(sysRecordingDevice* device, uint32_t id) : device_(device), id_(id) {}
  ~sysRecordingQuery() override;
  sysResult Issue(uint32_t flags) override;
  sysResult GetData(uint32_t* pixels, uint32_t flags) override;
  uint32_t Id() const { return id_; }

  bool ready = true;
  uint32_t pixels = 0;

 private:
  friend class sysRecordingDevice;
  sysRecordingDevice* device_;
  uint32_t id_;
};

class sysRecordingAdapter : public sysVideoAdapter {
 public:
  explicit sysRecordingAdapter(const sysRecordingScript& script = {});

  sysRecordingScript& Script() { return script_; }
  // One line per recorded call, in order (none when the script counts only).
  const std::vector<std::string>& Calls() const { return calls_; }
  // Calls and drawn primitives since the last ClearCalls.
  uint64_t CallCount() const { return callCount_; }
  uint64_t PrimitiveCount() const { return primitiveCount_; }
  void ClearCalls() {
    calls_.clear();
    callCount_ = primitiveCount_ = 0;
  }
  // The device it made; null before creation and after the device is deleted.
  sysRecordingDevice* Device() const { return device_; }
  // Resources alive now, and those of them in the DEFAULT pool (render
  // targets, depth surfaces, dynamic textures and buffers), which must all be
  // released before a Reset, as Direct3D demands.
  int LiveResources() const { return liveResources_; }
  int LiveDefaultPoolResources() const { return liveDefault_; }

  sysResult GetAdapterIdentifier(sysAdapterIdentifier* out) override;
  sysResult GetDeviceCaps(sysDeviceCaps* out) override;
  sysResult GetAdapterDisplayMode(sysDisplayMode* out) override;
  uint32_t GetAdapterModeCount(uint32_t format) override;
  sysResult EnumAdapterModes(uint32_t format, uint32_t index, sysDisplayMode* out) override;
  sysResult CheckDeviceFormat(uint32_t adapterFormat, uint32_t usage, uint32_t type, uint32_t format) override;
  sysResult CheckDepthStencilMatch(uint32_t adapterFormat, uint32_t renderTargetFormat, uint32_t depthFormat) override;
  sysResult CreateDevice(void* window, uint32_t behaviourFlags, sysPresentParameters* params,
                         std::unique_ptr<sysVideoDevice>* out) override;
  // Appends one line to the call list.
  void Record(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  friend class sysRecordingDevice;
  friend class sysRecordingQuery;

  friend class sysRecordingResource;
  sysRecordingScript script_;
  std::vector<std::string> calls_;
  uint64_t callCount_ = 0;
  uint64_t primitiveCount_ = 0;
  sysRecordingDevice* device_ = nullptr;
  int liveResources_ = 0;
  int liveDefault_ = 0;
  int nextResourceId_ = 1;
};

// What every recorded resource shares: an ID for the call list ("#3") and
// its place in the adapter's live counts.
class sysRecordingResource {
 public:
  sysRecordingResource(sysRecordingAdapter* adapter, const char* kind, bool defaultPool);
  ~sysRecordingResource();
  int Id() const { return id_; }
  sysRecordingAdapter* Adapter() const { return adapter_; }

 private:
  sysRecordingAdapter* adapter_;
  const char* kind_;
  bool defaultPool_;
  int id_;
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
  sysResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                        std::unique_ptr<sysVideoSurface>* out) override;
  sysResult GetFrontBufferData(sysVideoSurface* dest) override;
  sysResult GetRenderTargetData(sysVideoSurface* renderTarget, sysVideoSurface* dest) override;
  sysResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, std::unique_ptr<sysVideoTexture>* out) override;
  sysResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                              std::unique_ptr<sysVideoTexture>* out) override;
  sysResult CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                uint32_t format, uint32_t pool, std::unique_ptr<sysVideoTexture>* out) override;
  sysResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t pool,
                               std::unique_ptr<sysVertexBuffer>* out) override;
  sysResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                              std::unique_ptr<sysIndexBuffer>* out) override;
  sysResult CreateVertexDeclaration(const sysVertexElement* elements,
                                    std::unique_ptr<sysVertexDeclaration>* out) override;
  sysResult CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, bool lockable,
                               std::unique_ptr<sysVideoSurface>* out) override;
  sysResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                      bool discard, std::unique_ptr<sysVideoSurface>* out) override;
  sysResult SetTexture(uint32_t stage, sysVideoTexture* texture) override;
  sysResult SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) override;
  // The texture bound to a stage and a sampler state as last set.
  sysVideoTexture* BoundTexture(uint32_t stage) const;
  uint32_t SamplerState(uint32_t sampler, uint32_t state) const;
  sysResult SetStreamSource(uint32_t stream, sysVertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
  sysResult SetIndices(sysIndexBuffer* buffer) override;
  sysResult SetVertexDeclaration(sysVertexDeclaration* declaration) override;
  sysResult SetVertexShader(sysVertexShader* shader) override;
  sysResult SetPixelShader(sysPixelShader* shader) override;
  sysResult EvictManagedResources() override;

  sysResult CreateVertexShader(const sysCompiledShader& code, std::unique_ptr<sysVertexShader>* out) override;
  sysResult CreatePixelShader(const sysCompiledShader& code, std::unique_ptr<sysPixelShader>* out) override;
  sysResult SetVertexShaderConstants(uint32_t offset, const void* data, uint32_t size) override;
  sysResult SetPixelShaderConstants(uint32_t offset, const void* data, uint32_t size) override;
  sysResult SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override;
  sysResult SetTransform(uint32_t state, const float* matrix) override;
  sysResult SetMaterial(const sysMaterial& material) override;
  sysResult SetLight(uint32_t index, const sysLight& light) override;
  sysResult LightEnable(uint32_t index, bool enable) override;
  sysResult SetSoftwareVertexProcessing(bool software) override;
  sysResult ValidateDevice(uint32_t* passes) override;
  sysResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
  sysResult DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                 uint32_t startIndex, uint32_t primitiveCount) override;
  sysResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override;
  sysResult CreateQuery(uint32_t type, std::unique_ptr<sysVideoQuery>* out) override;

  // Queries alive, in creation order.
  const std::vector<sysRecordingQuery*>& Queries() const { return queries_; }
  // What ValidateDevice answers, and whether CreateQuery fails.
  sysResult validateResult = sysOk;
  bool failQueries = false;

 private:
  friend class sysRecordingQuery;
  void MakeSurfaces();
  std::vector<sysRecordingQuery*> queries_;
  uint32_t nextQueryId_ = 1;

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
  sysVideoTexture* textures_[sysMaxTextureStages] = {};
  uint32_t samplers_[sysMaxTextureStages][sysSamplerStateCount] = {};
  bool inScene_ = false;
};
