// The video object: the engine's one door to the graphics device. Every
// renderer reaches it through the engine; D3D9Video (d3d9_video.h) implements
// it on the Direct3D 9 shaped device of sys/video.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/wide_string.h"
#include "engine/maths/small_types.h"

class qzWindow;
class qzVideo;
class qzTexture;
struct qzTextureDesc;
class qzShaderInstance;
class qzShaderParams;
class qzVertexBuffer;
class qzIndexBuffer;
class qzVertexFormat;
struct qzVertexElement;
class qzDepthStencil;
class qzOcclusionQuery;

// The engine's texture formats, used in every texture descriptor.
enum qzTextureFormat : int32_t {
  qzTextureFormatA8R8G8B8 = 0,
  qzTextureFormatX8R8G8B8 = 1,
  qzTextureFormatR8G8B8 = 2,
  qzTextureFormatA8 = 3,
  qzTextureFormatDXT1 = 4,
  qzTextureFormatDXT3 = 5,
  qzTextureFormatDXT5 = 6,
  qzTextureFormatR32F = 7,
  qzTextureFormatA16B16G16R16F = 8,
  qzTextureFormatA32B32G32R32F = 9,
  qzTextureFormatD32 = 10,
  qzTextureFormatD24S8 = 11,
  qzTextureFormatD16 = 12,
  qzTextureFormatUnknown = 13,
};
// Direct3D format of an engine format; 0 (unknown) for a number outside the table.
uint32_t D3DFormatFromTextureFormat(int32_t format);
// Engine format of a Direct3D format; qzTextureFormatUnknown outside the table.
int32_t TextureFormatFromD3DFormat(uint32_t d3dFormat);

struct qzVideoSize {
  int32_t width = 0;
  int32_t height = 0;
};

struct qzDisplayMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 0;
};

// A colour as the device takes it: A << 24 | R << 16 | G << 8 | B, each
// channel the low 8 bits of trunc(channel x 255).
uint32_t PackColour(const qzColour& colour);

// An index or vertex range of a draw call.
struct qzRange {
  int32_t first = 0;
  int32_t count = 0;
};

// Clear targets.
enum : uint32_t {
  qzClearTarget = 1,
  qzClearDepth = 2,
  qzClearStencil = 4,
};

// Behaviour flags of the video object.
enum : uint32_t {
  qzVideoHardwareVertexProcessing = 1,
  qzVideoHardwareTransformAndLight = 2,
  qzVideoWireframe = 4,
};

// Per-frame counters, cleared by BeginScene, shown by the engine's statistics.
struct qzVideoStatistics {
  int32_t ConstantUploads = 0;
  int32_t ConstantSkips = 0;
  int32_t DrawCalls = 0;
  int32_t Primitives = 0;
  int32_t Vertices = 0;
  int32_t TextureSwitches = 0;
};

// Told around every device reset. Whatever a listener keeps in device memory
// (render targets, dynamic buffers) it releases in OnDeviceLost and makes again
// in OnDeviceReset.
class qzDeviceListener {
 public:
  virtual ~qzDeviceListener() = default;
  virtual void OnDeviceLost(qzVideo* video) = 0;
  virtual void OnDeviceReset(qzVideo* video) = 0;
};

class qzVideo {
 public:
  qzVideo();
  virtual ~qzVideo();

  // Creates the device on the window the first time, resets it afterwards
  // (mode changes, window resizes, after a loss). A null window keeps the one
  // it has. Of the window the device uses the SDL window (made with
  // SDL_WINDOW_OPENGL), the full-screen flag and the client area's screen
  // origin (for ReadFrontBuffer). Back-buffer slots, when given, receive surface handles on the back
  // buffers; null or empty asks for one back buffer.
  virtual void CreateOrReset(qzWindow* window, const qzVideoSize& size, std::vector<qzTexture*>* backBufferSlots) = 0;
  virtual void AddDeviceListener(qzDeviceListener* listener) = 0;
  virtual void RemoveDeviceListener(qzDeviceListener* listener) = 0;
  // Builds and sets the gamma ramp; returns the device's result (negative on failure).
  virtual int32_t SetGamma(float blackLevel, float clip) = 0;

  virtual qzTexture* CreateTexture(const qzTextureDesc* desc) = 0;
  virtual qzTexture* CreateRenderTargetSurface(const qzTextureDesc* desc) = 0;
  virtual qzShaderInstance* LoadShader(const qzWideString& fileName) = 0;
  virtual qzVertexBuffer* CreateVertexBuffer(int32_t vertexSize, int32_t vertexCount, bool dynamic, bool hardware) = 0;
  virtual qzIndexBuffer* CreateIndexBuffer(int32_t indexCount, int32_t vertexCount, bool dynamic, bool hardware) = 0;
  virtual qzVertexFormat* CreateVertexFormat(const std::vector<qzVertexElement>& elements) = 0;
  virtual qzDepthStencil* CreateDepthStencil(const qzVideoSize& size, int32_t depthFormat, bool discard,
                                             qzTexture* colourTexture) = 0;

  // Null is the back buffer / the device's own depth surface.
  virtual void SetRenderTarget(qzTexture* texture) = 0;
  virtual qzTexture* GetRenderTarget() = 0;
  virtual void SetDepthStencil(qzDepthStencil* surface) = 0;
  virtual qzDepthStencil* GetDepthStencil() = 0;
  // The parameter block, when given, feeds the debug primitives' matrices.
  virtual void SetViewport(qzShaderParams* params, const qzRect& rect, float minZ, float maxZ) = 0;

  virtual void SetVertexBuffer(int32_t stream, qzVertexBuffer* buffer) = 0;
  virtual void SetIndexBuffer(qzIndexBuffer* buffer) = 0;
  virtual void SetVertexFormat(qzVertexFormat* format) = 0;
  virtual void SetShader(qzShaderInstance* instance, int32_t pass, int32_t styleId) = 0;
  virtual void SetShaderDetail(int32_t level) = 0;
  virtual void SetMaxMipLevel(int32_t level) = 0;

  virtual void BeginScene() = 0;
  // Flags are qzClear* bits.
  virtual void Clear(uint32_t flags, const qzColour& colour, float depth, uint32_t stencil) = 0;
  virtual void EndScene() = 0;
  virtual void Present() = 0;
  // The viewport-sized area of the window as shown, top row first, one
  // 0xAARRGGBB value per pixel; false (and nothing useful in out) on failure.
  virtual bool ReadFrontBuffer(std::vector<uint32_t>& out) = 0;
  virtual bool ReadTexture(qzTexture* texture, std::vector<uint32_t>& out) = 0;

  virtual void AcquireQuery(qzOcclusionQuery* query) = 0;
  virtual void ReleaseQuery(qzOcclusionQuery* query) = 0;
  virtual void BeginQuery(qzOcclusionQuery* query) = 0;
  virtual void EndQuery(qzOcclusionQuery* query) = 0;
  virtual void PollQueries(bool flush) = 0;

  virtual void DrawIndexed(const qzRange& indices, const qzRange& vertices, int32_t primitiveType) = 0;
  virtual void Draw(const qzRange& vertices, int32_t primitiveType) = 0;
  virtual void DrawDebugPoint(const qzVector3& position, const qzColour& colour) = 0;
  virtual void DrawDebugLine(const qzVector3& a, const qzVector3& b, const qzColour& colour) = 0;
  virtual void DrawDebugTriangle(const qzVector3& a, const qzVector3& b, const qzVector3& c,
                                 const qzColour& colour) = 0;

  // A texture by file name through the texture factory, its decoders and
  // the cache by name; the 64 x 64 checkerboard stands in for a file that
  // is missing or cannot be decoded. Null only before the device exists.
  qzTexture* LoadTexture(const qzWideString& name);
  // A released handle leaves every cache entry that lists it.
  void ForgetCachedTexture(qzTexture* texture);
  struct qzStreamingBuffer* NewStreamingVertexBuffer(int32_t vertexSize, int32_t vertexCount, bool hardware);
  struct qzStreamingBuffer* NewStreamingIndexBuffer(int32_t indexCount, int32_t vertexCount, bool hardware);

  // Render-target and depth-stencil stacks: Set replaces the top entry, Push
  // and Pop bind the new top.
  void PushRenderTarget(qzTexture* texture);
  qzTexture* PopRenderTarget();
  void PushDepthStencil(qzDepthStencil* surface);
  qzDepthStencil* PopDepthStencil();

  int32_t BackBufferWidth() const { return backBufferWidth_; }
  int32_t BackBufferHeight() const { return backBufferHeight_; }
  const qzRect& Viewport() const { return viewport_; }
  int32_t ViewportWidth() const { return viewportWidth_; }
  int32_t ViewportHeight() const { return viewportHeight_; }
  const std::vector<qzDisplayMode>& DisplayModes() const { return displayModes_; }
  const qzWideString& AdapterDriver() const { return adapterDriver_; }
  const qzWideString& AdapterDescription() const { return adapterDescription_; }
  uint32_t AdapterVendorId() const { return vendorId_; }
  uint32_t AdapterDeviceId() const { return deviceId_; }
  // major x 10 + minor, as the device reports them.
  int32_t PixelShaderVersion() const { return pixelShaderVersion_; }
  int32_t VertexShaderVersion() const { return vertexShaderVersion_; }
  uint32_t BehaviourFlags() const { return behaviourFlags_; }
  void SetWireframe(bool on);
  bool IsWireframe() const { return (behaviourFlags_ & qzVideoWireframe) != 0; }
  qzVideoStatistics& Statistics() { return statistics_; }
  // False until the first CreateOrReset made the device, and after a failed creation.
  bool IsDeviceCreated() const { return deviceCreated_; }
  // Why the last creation failed, as logged; empty while it has not failed.
  const std::string& DeviceFailure() const { return deviceFailure_; }
  // Whether renderers give vertex colours as four floats rather than one
  // packed value; packed unless a caller asks for floats.
  bool FloatVertexColours() const { return floatVertexColours_; }
  void SetFloatVertexColours(bool on) { floatVertexColours_ = on; }

 protected:
  std::vector<qzTexture*> renderTargets_;
  std::vector<qzDepthStencil*> depthStencils_;
  qzWideString adapterDriver_;
  qzWideString adapterDescription_;
  std::vector<qzDisplayMode> displayModes_;
  int32_t backBufferWidth_ = 0;
  int32_t backBufferHeight_ = 0;
  qzRect viewport_;
  int32_t viewportWidth_ = 0;
  int32_t viewportHeight_ = 0;
  qzVideoStatistics statistics_;
  uint32_t behaviourFlags_ = 0;
  int32_t pixelShaderVersion_ = 0;
  int32_t vertexShaderVersion_ = 0;
  uint32_t vendorId_ = 0;
  uint32_t deviceId_ = 0;
  bool deviceCreated_ = false;
  std::string deviceFailure_;
  bool floatVertexColours_ = false;

  struct TextureCacheEntry {
    qzWideString name;
    std::vector<qzTexture*> textures;  // the decoded one first, then clones
  };
  std::vector<TextureCacheEntry> textureCache_;
};

// Makes the one video object of the program, with no device yet.
qzVideo* CreateVideo();
