// The OpenGL adapter and device classes, shared by the files of the OpenGL
// device only.
#pragma once

#include <memory>
#include <vector>

#include "sys/video/device.h"
#include "sys/video/gl_functions.h"

class sysMemorySurface;
class sysGLDevice;

// A back buffer (texture and framebuffer) or a depth surface (renderbuffer).
class sysGLSurface : public sysVideoSurface {
 public:
  ~sysGLSurface() override;
  sysSurfaceDesc GetDesc() const override { return desc; }
  sysResult LockRect(sysLockedRect* out, const sysRect* rect, uint32_t flags) override;
  sysResult UnlockRect() override;

  const sysGLFunctions* gl = nullptr;
  sysSurfaceDesc desc;
  GLuint texture = 0;
  GLuint framebuffer = 0;
  GLuint renderbuffer = 0;
};

class sysGLAdapter : public sysVideoAdapter {
 public:
  sysGLAdapter();
  ~sysGLAdapter() override;
  // What any OpenGL 3.3 core context offers, before a device exists.
  static sysDeviceCaps BaseCaps();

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
  friend class sysGLDevice;
  std::vector<sysDisplayMode> Modes() const;

  bool videoReady_ = false;
  sysGLDevice* device_ = nullptr;
};

class sysGLDevice : public sysVideoDevice {
 public:
  sysGLDevice(sysGLAdapter* adapter, void* window);
  ~sysGLDevice() override;
  bool Init(const sysPresentParameters& params);
  bool HasS3TC() const { return hasS3TC_; }
  const sysGLFunctions& GL() const { return gl; }
  bool ReadWindowPixels(std::vector<uint32_t>& out, int& width, int& height);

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
  bool MakeWindowPass();
  bool MakeFramebuffers(const sysPresentParameters& params);
  std::unique_ptr<sysGLSurface> MakeColourSurface(uint32_t width, uint32_t height, uint32_t format);
  void BindTargets();
  void MakeCurrent();
  void DrawWindowPass(int& width, int& height);
  void RestoreAfterWindowPass();
  bool ReadColour(const sysGLSurface& from, sysMemorySurface& to);

  friend class sysGLAdapter;
  sysGLAdapter* adapter_;
  void* window_;
  void* context_ = nullptr;
  sysGLFunctions gl;
  sysDeviceCaps caps_;
  bool hasS3TC_ = false;
  sysPresentParameters params_;
  std::vector<std::unique_ptr<sysGLSurface>> backBuffers_;
  std::unique_ptr<sysGLSurface> depth_;
  std::unique_ptr<sysGLSurface> front_;
  sysGLSurface* renderTarget_ = nullptr;
  sysVideoSurface* depthTarget_ = nullptr;
  sysViewport viewport_;
  std::vector<uint32_t> renderStates_;
  sysGammaRamp gamma_;
  GLuint windowProgram_ = 0;
  GLuint windowVertexArray_ = 0;
  GLuint gammaTexture_ = 0;
  GLint windowSizeLocation_ = -1;
  bool inScene_ = false;
};

void* sysCreateGLContext(void* window);
