// D3D9Video: the video object over the Direct3D 9 shaped device of the
// platform layer (sys/video/device.h). It creates and resets the device,
// keeps the gamma ramp, the device listeners, the state caches and the
// format-check cache, and reads pixels back for screenshots.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/video/video.h"
#include "sys/video/device.h"

class D3D9Video : public qzVideo {
 public:
  explicit D3D9Video(std::unique_ptr<sysVideoAdapter> adapter);
  ~D3D9Video() override;

  void CreateOrReset(qzWindow* window, const qzVideoSize& size,
                     std::vector<qzTexture*>* backBufferSlots) override;
  void AddDeviceListener(qzDeviceListener* listener) override;
  void RemoveDeviceListener(qzDeviceListener* listener) override;
  int32_t SetGamma(float blackLevel, float clip) override;

  qzTexture* CreateTexture(const qzTextureDesc* desc) override;
  qzTexture* CreateRenderTargetSurface(const qzTextureDesc* desc) override;
  qzShaderInstance* LoadShader(const qzWideString& fileName) override;
  qzVertexBuffer* CreateVertexBuffer(int32_t vertexSize, int32_t vertexCount, bool dynamic,
                                     bool hardware) override;
  qzIndexBuffer* CreateIndexBuffer(int32_t indexCount, int32_t vertexCount, bool dynamic,
                                   bool hardware) override;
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
  void DrawDebugTriangle(const qzVector3& a, const qzVector3& b, const qzVector3& c,
                         const qzColour& colour) override;

  // Cached device state: only a change reaches the device.
  void SetRenderState(uint32_t state, uint32_t value);
  void BindTexture(uint32_t stage, qzTexture* texture);
  // True when the device can make a resource of this usage, type and format.
  bool CheckFormat(uint32_t usage, uint32_t resourceType, uint32_t format);

  sysVideoDevice* Device() const { return device_.get(); }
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
    const void* variable = nullptr;
    int32_t version = -1;
  };

  bool CreateDevice(const qzVideoSize& size);
  void ResetDevice(const qzVideoSize& size);
  void AfterCreateOrReset(const qzVideoSize& size, std::vector<qzTexture*>* backBufferSlots);
  void UnbindAll();
  void InvalidateCaches();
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
  qzShaderParams* debugParams_ = nullptr;
  int32_t maxMipLevel_ = 0;
  std::string pixelProfile_;
  std::string vertexProfile_;
  int32_t vertexConstantCount_ = 0;
  std::vector<qzDeviceListener*> listeners_;
  std::vector<FormatCheck> formatChecks_;

  // State caches and constant shadows; 0xFDFDFDFD / 0xFD mark "unknown".
  std::vector<uint32_t> renderStates_;
  qzTexture* boundTextures_[sysMaxTextureStages] = {};
  std::vector<uint8_t> vertexConstants_;
  std::vector<ConstantOwner> vertexOwners_;
  std::vector<uint8_t> pixelConstants_;
  std::vector<ConstantOwner> pixelOwners_;
};
