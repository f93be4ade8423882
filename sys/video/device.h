// The Direct3D 9 shaped graphics device the renderer draws through: an adapter
// (capabilities, display modes, format checks, device creation) and the device
// it creates. Implemented over OpenGL 3.3 core (gl_device.h) and by a recording
// device for unit tests (recording_device.h); numbers are in device_values.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sys/video/device_shaders.h"
#include "sys/video/device_values.h"

// Resource objects of the device; each implementation defines its own.
class sysVideoTexture;
class sysVertexBuffer;
class sysIndexBuffer;
class sysVertexDeclaration;
class sysVideoDevice;

struct sysAdapterIdentifier {
  std::string driver;
  std::string description;
  uint32_t vendorId = 0;
  uint32_t deviceId = 0;
};

// The fields of the Direct3D 9 capability record the renderer reads.
struct sysDeviceCaps {
  uint32_t devCaps = 0;
  uint32_t vertexShaderVersion = 0;
  uint32_t pixelShaderVersion = 0;
  uint32_t maxVertexShaderConst = 0;
  uint32_t maxTextureWidth = 0;
  uint32_t maxTextureHeight = 0;
  uint32_t maxSimultaneousTextures = 0;
  uint32_t numSimultaneousRTs = 0;
  uint32_t maxTextureBlendStages = 0;
};

struct sysDisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refreshRate = 0;
  uint32_t format = sysFmtUnknown;
};

struct sysPresentParameters {
  uint32_t backBufferWidth = 0;
  uint32_t backBufferHeight = 0;
  uint32_t backBufferFormat = sysFmtUnknown;
  uint32_t backBufferCount = 1;
  uint32_t multiSampleType = 0;
  uint32_t swapEffect = sysSwapEffectDiscard;
  void* deviceWindow = nullptr;  // the SDL window
  bool windowed = true;
  bool enableAutoDepthStencil = false;
  uint32_t autoDepthStencilFormat = sysFmtUnknown;
  uint32_t flags = 0;
  uint32_t fullScreenRefreshRate = 0;
  uint32_t presentationInterval = sysPresentIntervalDefault;
};

// Pixels, top-left origin as in Direct3D.
struct sysViewport {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  float minZ = 0.0f;
  float maxZ = 1.0f;
};

struct sysGammaRamp {
  uint16_t red[256];
  uint16_t green[256];
  uint16_t blue[256];
};

struct sysRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Where a screenshot finds a frame of width x height whose window's client
// area begins at (left, top) on a screen of screenWidth x screenHeight: at
// the client origin, moved back onto the screen as far as the frame would
// hang over an edge. The game may draw a frame larger than its window (the
// window shows it scaled), and a frame cut at the screen's edge is no shot of
// the game; one larger than the screen keeps its top-left part. The devices
// put the presented frame there and the video reads it from there.
inline void sysPlaceFrameOnScreen(int32_t& left, int32_t& top, int64_t width, int64_t height, int64_t screenWidth,
                                  int64_t screenHeight) {
  const auto place = [](int32_t at, int64_t size, int64_t screen) {
    const int64_t last = screen > size ? screen - size : 0;
    return static_cast<int32_t>(at < 0 ? 0 : (at > last ? last : at));
  };
  left = place(left, width, screenWidth);
  top = place(top, height, screenHeight);
}

struct sysSurfaceDesc {
  uint32_t format = sysFmtUnknown;
  uint32_t usage = 0;
  uint32_t pool = sysPoolDefault;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;  // slices of a volume level
};

struct sysLockedRect {
  int32_t pitch = 0;
  void* bits = nullptr;
};

// A locked volume level: rows of a slice pitch apart, slices slicePitch apart.
struct sysLockedBox {
  int32_t rowPitch = 0;
  int32_t slicePitch = 0;
  void* bits = nullptr;
};

// One element of a vertex declaration, laid out as Direct3D 9's (8 bytes). A
// declaration handed to the device ends with {0xFF, 0, sysDeclTypeUnused}.
struct sysVertexElement {
  uint16_t stream = 0;
  uint16_t offset = 0;
  uint8_t type = 0;
  uint8_t method = 0;
  uint8_t usage = 0;
  uint8_t usageIndex = 0;
};
static_assert(sizeof(sysVertexElement) == 8, "vertex elements are 8 bytes");
inline bool operator==(const sysVertexElement& a, const sysVertexElement& b) {
  return a.stream == b.stream && a.offset == b.offset && a.type == b.type && a.method == b.method &&
         a.usage == b.usage && a.usageIndex == b.usageIndex;
}
constexpr sysVertexElement sysDeclEnd{0xFF, 0, sysDeclTypeUnused, 0, 0, 0};

// A 2-D image of the device: a back buffer, a depth surface, a texture level
// or a plain surface in system memory. Rows run top to bottom.
class sysVideoSurface {
 public:
  virtual ~sysVideoSurface();
  virtual sysSurfaceDesc GetDesc() const = 0;
  // Null rect locks the whole surface.
  virtual sysResult LockRect(sysLockedRect* out, const sysRect* rect, uint32_t flags) = 0;
  virtual sysResult UnlockRect() = 0;
  // Replaces the whole surface with pixels of its own format from process
  // memory (pitch bytes a row). sysErrNotAvailable where the device has no
  // quicker way than a lock: the caller then locks.
  virtual sysResult WriteWhole(const void* bits, int32_t pitch);
};

// A vertex or index buffer. Lock hands out memory the caller may read back
// (both devices keep a copy in process memory); Unlock sends what changed.
class sysVideoBuffer {
 public:
  virtual ~sysVideoBuffer();
  uint32_t Length() const { return length_; }
  uint32_t Usage() const { return usage_; }
  uint32_t Pool() const { return pool_; }
  // offset and size in bytes; size 0 locks from offset to the end. Flags are
  // sysLockDiscard, sysLockNoOverwrite, sysLockReadOnly.
  virtual sysResult Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) = 0;
  virtual sysResult Unlock() = 0;

 protected:
  sysVideoBuffer(uint32_t length, uint32_t usage, uint32_t pool) : length_(length), usage_(usage), pool_(pool) {}

 private:
  uint32_t length_;
  uint32_t usage_;
  uint32_t pool_;
};

class sysVertexBuffer : public sysVideoBuffer {
 protected:
  using sysVideoBuffer::sysVideoBuffer;
};

class sysIndexBuffer : public sysVideoBuffer {
 public:
  uint32_t Format() const { return format_; }  // sysFmtIndex16 or sysFmtIndex32

 protected:
  sysIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool)
      : sysVideoBuffer(length, usage, pool), format_(format) {}

 private:
  uint32_t format_;
};

class sysVertexDeclaration {
 public:
  virtual ~sysVertexDeclaration();
  // The elements without the terminator.
  const std::vector<sysVertexElement>& Elements() const { return elements_; }

 protected:
  explicit sysVertexDeclaration(std::vector<sysVertexElement> elements) : elements_(std::move(elements)) {}

 private:
  std::vector<sysVertexElement> elements_;
};

// A 2-D, cube or volume texture with its mip levels. Level images of 2-D and
// cube textures are surfaces the texture owns (valid while it lives); volume
// levels are locked as boxes.
class sysVideoTexture {
 public:
  virtual ~sysVideoTexture();
  uint32_t Type() const { return type_; }  // sysRtypeTexture, sysRtypeCubeTexture, sysRtypeVolumeTexture
  uint32_t Format() const { return format_; }
  uint32_t Usage() const { return usage_; }
  uint32_t Pool() const { return pool_; }
  uint32_t LevelCount() const { return levels_; }
  // Size of a level: width, height and (volumes) depth.
  sysSurfaceDesc LevelDesc(uint32_t level) const;
  // face is 0 for 2-D textures, 0 to 5 for cubes.
  virtual sysResult GetSurfaceLevel(uint32_t face, uint32_t level, sysVideoSurface** out) = 0;
  virtual sysResult LockBox(uint32_t level, sysLockedBox* out, uint32_t flags) = 0;
  virtual sysResult UnlockBox(uint32_t level) = 0;
  // Makes the texture resident now rather than at its first use.
  virtual void PreLoad() = 0;

 protected:
  sysVideoTexture(uint32_t type, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                  uint32_t format, uint32_t pool);

 private:
  uint32_t type_;
  uint32_t width_;
  uint32_t height_;
  uint32_t depth_;
  uint32_t levels_;
  uint32_t usage_;
  uint32_t format_;
  uint32_t pool_;
};

// The device of adapter 0. Surfaces returned by the Get operations belong to
// the device and stay valid until its next Reset.
class sysVideoDevice {
 public:
  virtual ~sysVideoDevice();

  // sysOk, sysErrDeviceLost or sysErrDeviceNotReset.
  sysResult TestCooperativeLevel() const;
  virtual sysResult Reset(sysPresentParameters* params) = 0;
  virtual sysResult Present() = 0;
  virtual sysResult GetDeviceCaps(sysDeviceCaps* out) = 0;

  virtual sysResult BeginScene() = 0;
  virtual sysResult EndScene() = 0;
  virtual sysResult Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) = 0;
  virtual sysResult SetRenderState(uint32_t state, uint32_t value) = 0;
  virtual sysResult SetViewport(const sysViewport& viewport) = 0;
  virtual void SetGammaRamp(const sysGammaRamp& ramp) = 0;

  virtual sysResult GetBackBuffer(uint32_t index, sysVideoSurface** out) = 0;
  virtual sysResult GetRenderTarget(uint32_t index, sysVideoSurface** out) = 0;
  virtual sysResult SetRenderTarget(uint32_t index, sysVideoSurface* surface) = 0;
  virtual sysResult GetDepthStencilSurface(sysVideoSurface** out) = 0;
  virtual sysResult SetDepthStencilSurface(sysVideoSurface* surface) = 0;

  // A lockable surface in system memory.
  virtual sysResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                                std::unique_ptr<sysVideoSurface>* out) = 0;
  // The screen as the game shows on it, on a surface of the display's size:
  // black, with the last presented frame opaque at the window's position kept
  // on the screen (sysPlaceFrameOnScreen).
  virtual sysResult GetFrontBufferData(sysVideoSurface* dest) = 0;
  // Copies a render target into a system-memory surface of the same size.
  virtual sysResult GetRenderTargetData(sysVideoSurface* renderTarget, sysVideoSurface* dest) = 0;

  // Resources. levels 0 asks for the full mip chain. Sizes, counts and
  // formats the device cannot make give sysErrInvalidCall or
  // sysErrNotAvailable and no object.
  virtual sysResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                  uint32_t pool, std::unique_ptr<sysVideoTexture>* out) = 0;
  virtual sysResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                      std::unique_ptr<sysVideoTexture>* out) = 0;
  virtual sysResult CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                        uint32_t usage, uint32_t format, uint32_t pool,
                                        std::unique_ptr<sysVideoTexture>* out) = 0;
  virtual sysResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t pool,
                                       std::unique_ptr<sysVertexBuffer>* out) = 0;
  // format: sysFmtIndex16 or sysFmtIndex32.
  virtual sysResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                      std::unique_ptr<sysIndexBuffer>* out) = 0;
  // elements ends with sysDeclEnd.
  virtual sysResult CreateVertexDeclaration(const sysVertexElement* elements,
                                            std::unique_ptr<sysVertexDeclaration>* out) = 0;
  // A colour surface to render into; lockable ones may be locked read-only.
  virtual sysResult CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                       bool lockable, std::unique_ptr<sysVideoSurface>* out) = 0;
  virtual sysResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                              bool discard, std::unique_ptr<sysVideoSurface>* out) = 0;

  virtual sysResult SetTexture(uint32_t stage, sysVideoTexture* texture) = 0;
  virtual sysResult SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) = 0;
  virtual sysResult SetStreamSource(uint32_t stream, sysVertexBuffer* buffer, uint32_t offset, uint32_t stride) = 0;
  virtual sysResult SetIndices(sysIndexBuffer* buffer) = 0;
  virtual sysResult SetVertexDeclaration(sysVertexDeclaration* declaration) = 0;
  virtual sysResult SetVertexShader(sysVertexShader* shader) = 0;
  virtual sysResult SetPixelShader(sysPixelShader* shader) = 0;

  // Shaders, fixed-function state, draws and queries (device_shaders.h).
  virtual sysResult CreateVertexShader(const sysCompiledShader& code, std::unique_ptr<sysVertexShader>* out) = 0;
  virtual sysResult CreatePixelShader(const sysCompiledShader& code, std::unique_ptr<sysPixelShader>* out) = 0;
  // Bytes of the stage's constant registers, from a byte offset on.
  virtual sysResult SetVertexShaderConstants(uint32_t offset, const void* data, uint32_t size) = 0;
  virtual sysResult SetPixelShaderConstants(uint32_t offset, const void* data, uint32_t size) = 0;
  virtual sysResult SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) = 0;
  // Sixteen floats of a row-vector matrix.
  virtual sysResult SetTransform(uint32_t state, const float* matrix) = 0;
  virtual sysResult SetMaterial(const sysMaterial& material) = 0;
  virtual sysResult SetLight(uint32_t index, const sysLight& light) = 0;
  virtual sysResult LightEnable(uint32_t index, bool enable) = 0;
  virtual sysResult SetSoftwareVertexProcessing(bool software) = 0;
  // Whether the current state can be drawn; passes receives the pass count.
  virtual sysResult ValidateDevice(uint32_t* passes) = 0;
  virtual sysResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
  virtual sysResult DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                         uint32_t startIndex, uint32_t primitiveCount) = 0;
  // Vertices from memory, stream 0 unbound afterwards.
  virtual sysResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) = 0;
  virtual sysResult CreateQuery(uint32_t type, std::unique_ptr<sysVideoQuery>* out) = 0;
  virtual sysResult EvictManagedResources() = 0;

  // Test hooks. An OpenGL context is never lost, so the lost state is only
  // ever entered on request: SimulateLoss makes the device lost (Present and
  // Reset fail), SimulateRestore makes it ready for a Reset.
  void SimulateLoss();
  void SimulateRestore();

 protected:
  // Called by a successful Reset.
  void MarkReset();

 private:
  enum class Loss { None, Lost, NotReset };
  Loss loss_ = Loss::None;
};

// Adapter 0 with its hardware device (Direct3D's HAL).
class sysVideoAdapter {
 public:
  virtual ~sysVideoAdapter();
  virtual sysResult GetAdapterIdentifier(sysAdapterIdentifier* out) = 0;
  virtual sysResult GetDeviceCaps(sysDeviceCaps* out) = 0;
  virtual sysResult GetAdapterDisplayMode(sysDisplayMode* out) = 0;
  virtual uint32_t GetAdapterModeCount(uint32_t format) = 0;
  virtual sysResult EnumAdapterModes(uint32_t format, uint32_t index, sysDisplayMode* out) = 0;
  // sysOk when a resource of this type, usage and format can be made;
  // sysErrNotAvailable otherwise.
  virtual sysResult CheckDeviceFormat(uint32_t adapterFormat, uint32_t usage, uint32_t type, uint32_t format) = 0;
  virtual sysResult CheckDepthStencilMatch(uint32_t adapterFormat, uint32_t renderTargetFormat,
                                           uint32_t depthFormat) = 0;
  virtual sysResult CreateDevice(void* window, uint32_t behaviourFlags, sysPresentParameters* params,
                                 std::unique_ptr<sysVideoDevice>* out) = 0;
  // Why the last CreateDevice failed, in words for the log; empty when it did not.
  const std::string& CreateDeviceError() const { return createDeviceError_; }

 protected:
  std::string createDeviceError_;
};

// The OpenGL 3.3 core adapter over SDL2 (gl_device.cpp).
std::unique_ptr<sysVideoAdapter> sysCreateGLAdapter();
