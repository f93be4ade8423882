// D3D9Video: the video object over the Direct3D 9 shaped device of the
// platform layer (sys/video/device.h). It creates and resets the device,
// keeps the gamma ramp, the device listeners, the state caches and the
// format-check cache, and reads pixels back for screenshots.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/video/video.h"
#include "sys/video/device.h"

struct qzShaderVariable;
class qzDeviceTexture;
class qzDepthStencilSurface;
class qzVertexFormatRecord;
class qzVertexBuffer;
class qzIndexBuffer;

class D3D9Video : public qzVideo {
 public:
  explicit D3D9Video(std::unique_ptr<sysVideoAdapter> adapter);
  ~D3D9Video() override;

  void CreateOrReset(qzWindow* window, const qzVideoSize& size, std::vector<qzTexture*>* backBufferSlots) override;
  void AddDeviceListener(qzDeviceListener* listener) override;
  void RemoveDeviceListener(qzDeviceListener* listener) override;
  int32_t SetGamma(float blackLevel, float clip) override;

  qzTexture* CreateTexture(const qzTextureDesc* desc) override;
  qzTexture* CreateRenderTargetSurface(const qzTextureDesc* desc) override;
  qzShaderInstance* LoadShader(const qzWideString& fileName) override;
  qzVertexBuffer* CreateVertexBuffer(int32_t vertexSize, int32_t vertexCount, bool dynamic, bool hardware) override;
  qzIndexBuffer* CreateIndexBuffer(int32_t indexCount, int32_t vertexCount, bool dynamic, bool hardware) override;
  qzVertexFormat* CreateVertexFormat(const std::vector<qzVertexElement>& elements) override;
  qzDepthStencil* CreateDepthStencil(const qzVideoSize& size, int32_t depthFormat, bool discard,
                                     qzTexture* colourTexture) override;

  void SetRenderTarget(qzTexture* texture) override;
  qzTexture* GetRenderTarget() override { return currentRenderTarget_; }
  void SetDepthStencil(qzDepthStencil* surface) override;
  qzDepthStencil* GetDepthStencil() override { return currentDepthStencil_; }
  void SetViewport(qzShaderParams* params, const qzRect& rect, float minZ, float maxZ) override;

  void SetVertexBuffer(int32_t stream, qzVertexBuffer* buffer) override;
  void SetIndexBuffer(qzIndexBuffer* buffer) override;
  void SetVertexFormat(qzVertexFormat* format) override;
  void SetShader(qzShaderInstance* instance, int32_t pass, int32_t styleId) override;
  void SetShaderDetail(int32_t level) override;
  void SetMaxMipLevel(int32_t level) override { maxMipLevel_ = level; }

  void BeginScene() override;
  void Clear(uint32_t flags, const qzColour& colour, float depth, uint32_t stencil) override;
  void EndScene() override;
  void Present() override;
  bool ReadFrontBuffer(std::vector<uint32_t>& out) override;
  bool ReadTexture(qzTexture* texture, std::vector<uint32_t>& out) override;

  void AcquireQuery(qzOcclusionQuery* query) override;
  void ReleaseQuery(qzOcclusionQuery* query) override;
  void BeginQuery(qzOcclusionQuery* query) override;
  void EndQuery(qzOcclusionQuery* query) override;
  void PollQueries(bool flush) override;

  void DrawIndexed(const qzRange& indices, const qzRange& vertices, int32_t primitiveType) override;
  void Draw(const qzRange& vertices, int32_t primitiveType) override;
  void DrawDebugPoint(const qzVector3& position, const qzColour& colour) override;
  void DrawDebugLine(const qzVector3& a, const qzVector3& b, const qzColour& colour) override;
  void DrawDebugTriangle(const qzVector3& a, const qzVector3& b, const qzVector3& c, const qzColour& colour) override;

  // Cached device state: only a change reaches the device.
  void SetRenderState(uint32_t state, uint32_t value);
  void BindTexture(uint32_t stage, qzTexture* texture);
  // d3d9_video_draw.cpp: the shader passes' cached setters.
  void SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value);
  void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
  void SetSoftwareVertexProcessing(bool software);
  void SetVertexShader(sysVertexShader* shader);
  void SetPixelShader(sysPixelShader* shader);
  sysVertexShader* CurrentVertexShader() const { return vertexShader_; }
  sysPixelShader* CurrentPixelShader() const { return pixelShader_; }
  // Uploads a variable's bytes to a byte range of the stage's constants
  // when the device does not hold them already.
  void UploadVertexConstants(uint32_t offset, uint32_t size, const qzShaderVariable* variable);
  void UploadPixelConstants(uint32_t offset, uint32_t size, const qzShaderVariable* variable);
  void SwitchBoundBuffersToSoftware();
  // The base vertex of the buffer on stream 0 (0 without one).
  int32_t StreamBaseVertex() const;
  // A buffer or texture handle that goes is no longer bound, so another
  // made at its address is never taken for it.
  void ForgetBuffer(const void* buffer);
  void ForgetTexture(const qzTexture* texture);
  // The fixed-function program's last applied transforms (reset clears them).
  struct FixedTransform {
    uint64_t serial = 0;  // of the variable it came from; 0 for none
    int32_t version = -1;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool applied = false;
  };
  FixedTransform& FixedTransformCache(int index) { return fixedTransforms_[index]; }
  // True when the device can make a resource of this usage, type and format.
  bool CheckFormat(uint32_t usage, uint32_t resourceType, uint32_t format);
  // The first supported format of the fallback list of a colour format, or
  // of a depth format (which must also match colourFormat); 0 for none.
  uint32_t ChooseTextureFormat(uint32_t usage, uint32_t resourceType, uint32_t format);
  uint32_t ChooseDepthFormat(uint32_t format, uint32_t colourFormat);

  // The lists of device objects the video releases and re-creates across
  // resets and deletes at shut-down; each object adds and removes itself.
  std::vector<qzDeviceTexture*>& DeviceTextures() { return deviceTextures_; }
  std::vector<qzVertexBuffer*>& VertexBuffers() { return vertexBuffers_; }
  std::vector<qzIndexBuffer*>& IndexBuffers() { return indexBuffers_; }
  std::vector<qzVertexFormatRecord*>& VertexFormatRecords() { return vertexFormatRecords_; }
  std::vector<qzDepthStencilSurface*>& DepthSurfaces() { return depthSurfaces_; }
  uint32_t BackBufferFormat() const { return backBufferFormat_; }

  sysVideoDevice* Device() const { return device_.get(); }
  const sysDeviceCaps& Caps() const { return caps_; }
  sysVideoAdapter* Adapter() const { return adapter_.get(); }
  const std::string& PixelProfile() const { return pixelProfile_; }
  const std::string& VertexProfile() const { return vertexProfile_; }
  int32_t VertexConstantCount() const { return vertexConstantCount_; }
  int32_t MaxMipLevel() const { return maxMipLevel_; }
  const sysGammaRamp& GammaRamp() const { return gamma_; }

 private:
  struct FormatCheck {
    uint32_t usage;
    uint32_t type;
    uint32_t format;
    sysResult result;
  };
  struct ConstantOwner {
    uint64_t serial = 0;  // of the variable; 0 for none
    int32_t version = -1;
  };
  // d3d9_video_draw.cpp, d3d9_video_debug.cpp and d3d9_video_queries.cpp
  void InvalidateShaderCaches();
  // The debug-line shader, read and compiled at its first use.
  qzShaderInstance* DebugLineShader();
  // One primitive of count (1 to 3) points through the debug-line shader.
  void DrawDebug(uint32_t primitiveType, const qzVector3* points, int count, const qzColour& colour);
  void DeleteShaderInstances();
  void ReleaseDeviceQueries();
  void RecreateDeviceQueries();
  void UploadConstants(bool vertex, uint32_t offset, uint32_t size, const qzShaderVariable* variable);
  // Every fragment of the bound pass, one device draw each.
  template <class DeviceDraw>
  void DrawFragments(const DeviceDraw& draw);

  bool CreateDevice(const qzVideoSize& size);
  void ResetDevice(const qzVideoSize& size);
  void AfterCreateOrReset(const qzVideoSize& size, std::vector<qzTexture*>* backBufferSlots);
  void UnbindAll();
  void InvalidateCaches();
  void ReleaseDefaultPool();
  void RestoreDefaultPool();
  void FreeResources();
  void FillBackBufferSlots(std::vector<qzTexture*>* slots);
  void ReadDisplayModes();

  std::unique_ptr<sysVideoAdapter> adapter_;
  std::unique_ptr<sysVideoDevice> device_;
  qzWindow* window_ = nullptr;
  sysPresentParameters params_;
  sysDeviceCaps caps_;
  sysDisplayMode displayMode_;
  sysVideoSurface* backBufferSurface_ = nullptr;
  uint32_t backBufferFormat_ = sysFmtUnknown;
  sysVideoSurface* depthSurface_ = nullptr;
  uint32_t depthFormat_ = sysFmtUnknown;
  sysGammaRamp gamma_;
  qzTexture* currentRenderTarget_ = nullptr;
  qzDepthStencil* currentDepthStencil_ = nullptr;
  int32_t maxMipLevel_ = 0;
  std::string pixelProfile_;
  std::string vertexProfile_;
  int32_t vertexConstantCount_ = 0;
  std::vector<qzDeviceListener*> listeners_;
  std::vector<FormatCheck> formatChecks_;
  std::vector<qzDeviceTexture*> deviceTextures_;
  std::vector<qzVertexBuffer*> vertexBuffers_;
  std::vector<qzIndexBuffer*> indexBuffers_;
  std::vector<qzVertexFormatRecord*> vertexFormatRecords_;
  std::vector<qzDepthStencilSurface*> depthSurfaces_;
  // Bindings: streams {buffer}, index buffer, vertex-format record.
  std::vector<qzVertexBuffer*> streams_;
  qzIndexBuffer* boundIndices_ = nullptr;
  qzVertexFormatRecord* boundFormat_ = nullptr;
  qzVertexFormat* debugLineFormat_ = nullptr;
  // "qzLine.QZS", read at the first debug primitive (DebugLineShader); the
  // video owns it (one that found its file is also listed).
  qzShaderInstance* debugLine_ = nullptr;
  // The block the viewport was last set with while the device lived: the
  // debug-line shader's matrices.
  qzShaderParams* debugLineParams_ = nullptr;

  // State caches and constant shadows; 0xFDFDFDFD / 0xFD mark "unknown".
  std::vector<uint32_t> renderStates_;
  qzTexture* boundTextures_[sysMaxTextureStages] = {};
  std::vector<uint8_t> vertexConstants_;
  std::vector<ConstantOwner> vertexOwners_;
  std::vector<uint8_t> pixelConstants_;
  std::vector<ConstantOwner> pixelOwners_;
  uint32_t samplerStates_[sysMaxTextureStages][sysSamplerStateCount] = {};
  uint32_t stageStates_[8][sysTextureStageStateCount] = {};
  uint32_t softwareVertexProcessing_ = 0xFDFDFDFDu;
  sysVertexShader* vertexShader_ = nullptr;
  sysPixelShader* pixelShader_ = nullptr;
  FixedTransform fixedTransforms_[3];

  // The bound shader: instance, pass number and style row (-2 = the
  // instance's current style, -1 = none).
  qzShaderInstance* shader_ = nullptr;
  int32_t shaderPass_ = 0;
  int32_t shaderRow_ = -2;

  // Shader instances that found their file, deleted with the video object.
  std::vector<qzShaderInstance*> instances_;
  friend class qzShaderInstance;

  // Occlusion queries: handles in use and device queries to reuse.
  std::vector<qzOcclusionQuery*> activeQueries_;
  std::vector<std::unique_ptr<sysVideoQuery>> freeQueries_;
};

// The value of a render state that holds a float (depth bias, fog range):
// the float's bits.
inline uint32_t qzRenderStateFloat(float f) {
  uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Takes a resource off one of the video's lists as it goes.
template <class T>
void qzUnlist(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
