// The OpenGL adapter and device classes, shared by the files of the OpenGL
// device only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sys/video/device.h"
#include "sys/video/gl_functions.h"
#include "sys/video/memory_surface.h"
class sysGLDevice;
class sysGLTexture;
class sysGLIndexBuffer;
class sysGLVertexDeclaration;
struct sysGLStream;
struct sysGLDrawProgram;

// A back buffer (texture and framebuffer) or a depth surface (renderbuffer).
class sysGLSurface : public sysVideoSurface {
 public:
  ~sysGLSurface() override;
  sysSurfaceDesc GetDesc() const override { return desc; }
  sysResult LockRect(sysLockedRect* out, const sysRect* rect, uint32_t flags) override;
  sysResult UnlockRect() override;

  const sysGLFunctions* gl = nullptr;
  // Set for surfaces made by CreateRenderTarget and CreateDepthStencilSurface,
  // which the device forgets when they go.
  sysGLDevice* device = nullptr;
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
  sysResult CheckDeviceFormat(uint32_t adapterFormat, uint32_t usage, uint32_t type, uint32_t format) override;
  sysResult CheckDepthStencilMatch(uint32_t adapterFormat, uint32_t renderTargetFormat, uint32_t depthFormat) override;
  sysResult CreateDevice(void* window, uint32_t behaviourFlags, sysPresentParameters* params,
                         std::unique_ptr<sysVideoDevice>* out) override;

 private:
  friend class sysGLDevice;
  std::vector<sysDisplayMode> Modes() const;

  bool videoReady_ = false;
  std::string videoError_;
  sysGLDevice* device_ = nullptr;
};

class sysGLDevice : public sysVideoDevice {
 public:
  sysGLDevice(sysGLAdapter* adapter, void* window);
  ~sysGLDevice() override;
  bool Init(const sysPresentParameters& params);
  // Which step of Init failed, and the driver's words for it.
  const std::string& InitError() const { return initError_; }
  bool HasS3TC() const { return hasS3TC_; }
  const sysGLFunctions& GL() const { return gl; }
  bool ReadWindowPixels(std::vector<uint32_t>& out, int& width, int& height);
  void MakeCurrent();
  // The bindings the draw code reads.
  const sysGLStream* Streams() const;
  sysGLIndexBuffer* Indices() const { return indices_; }
  sysGLVertexDeclaration* Declaration() const { return declaration_; }
  GLuint DrawVertexArray() const { return drawVertexArray_; }
  // Attributes the last draw enabled, one bit per location.
  uint32_t& EnabledAttributes() { return enabledAttributes_; }
  // A texture rendered into is no longer what its process-memory copy says.
  void NoteRenderedInto();
  // Called by a resource that goes away, so no binding keeps pointing at it.
  void Forget(const void* resource);
  // Puts a texture unit back to what SetTexture and the sampler states say.
  void RebindStage(uint32_t stage);
  // Memory for the process-memory copy of a locked level, kept from the
  // locks before: every texture load locks its levels, and fresh memory
  // costs a page fault per page.
  sysSurfaceBytes TakeStagingBytes();
  void GiveStagingBytes(sysSurfaceBytes&& bytes);
  // The OpenGL objects of DEFAULT-pool resources released since the last
  // Present, handed to the next resource made with the same description: a
  // device reset releases every such resource and makes each again at once,
  // and a new store was a pass of the driver over its memory. What they held
  // is kept, as a new DEFAULT-pool resource holds nothing one may count on.
  struct SpareTexture {
    uint32_t type, width, height, depth, levels, usage, format;
    GLuint name;
  };
  void ParkTexture(const SpareTexture& spare);
  GLuint TakeSpareTexture(const SpareTexture& wanted);  // 0 when none fits
  void ParkBuffer(GLuint name, bool dynamic, sysSurfaceBytes&& bytes);
  GLuint TakeSpareBuffer(size_t length, bool dynamic, sysSurfaceBytes& bytes);
  void FreeSpares();
  bool DrawBuiltIn(uint32_t primitiveType, uint32_t startVertex, uint32_t primitiveCount);
  // Deletes the programs and buffers of the draw path (before the context goes).
  void FreeShaderState();
  // Back to a new device's shaders, transforms, material, lights and stage
  // states; compiled programs are kept.
  void ResetShaderState();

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
  sysResult SetStreamSource(uint32_t stream, sysVertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
  sysResult SetIndices(sysIndexBuffer* buffer) override;
  sysResult SetVertexDeclaration(sysVertexDeclaration* declaration) override;
  sysResult SetVertexShader(sysVertexShader* shader) override;
  sysResult SetPixelShader(sysPixelShader* shader) override;
  sysResult EvictManagedResources() override;

  // gl_device_shaders.cpp and the gl_shader_draw files: shaders, the
  // fixed-function state and the draws that put programs, buffers and state
  // together.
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

 private:
  bool MakeWindowPass();
  bool MakeResourceState();
  void FreeResourceState();
  void ApplySampler(uint32_t stage);
  bool MakeFramebuffers(const sysPresentParameters& params);
  // Binds the first back buffer and the depth surface and puts the viewport
  // and the render and shader state back to a fresh device's.
  bool ResetTargetsAndState(const sysPresentParameters& params);
  std::unique_ptr<sysGLSurface> MakeColourSurface(uint32_t width, uint32_t height, uint32_t format);
  void BindTargets();
  void DrawWindowPass(int& width, int& height);
  void RestoreAfterWindowPass();
  bool ReadColour(const sysGLSurface& from, sysMemorySurface& to);

  friend class sysGLAdapter;
  friend class sysGLTexture;
  sysGLAdapter* adapter_;
  void* window_;
  void* context_ = nullptr;
  sysGLFunctions gl;
  sysDeviceCaps caps_;
  bool hasS3TC_ = false;
  std::string initError_;
  bool Fail(std::string why);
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
  GLint windowOriginLocation_ = -1;
  bool inScene_ = false;
  std::vector<sysSurfaceBytes> spareStaging_;
  struct SpareBuffer {
    GLuint name;
    bool dynamic;
    sysSurfaceBytes bytes;
  };
  std::vector<SpareTexture> spareTextures_;
  std::vector<SpareBuffer> spareBuffers_;

  // Resource bindings (gl_resource_state.cpp).
  sysGLTexture* textures_[sysMaxTextureStages] = {};
  GLuint samplers_[sysMaxTextureStages] = {};
  uint32_t samplerStates_[sysMaxTextureStages][sysSamplerStateCount] = {};
  std::unique_ptr<sysGLStream[]> streams_;
  sysGLIndexBuffer* indices_ = nullptr;
  sysGLVertexDeclaration* declaration_ = nullptr;
  GLuint drawVertexArray_ = 0;
  uint32_t enabledAttributes_ = 0;
  struct ShaderState;
  ShaderState* shaderState_ = nullptr;
  // DrawBuiltIn's own fixed-function state, swapped in for its draws.
  ShaderState* builtInState_ = nullptr;
  ShaderState& Shading();
  // Programs, uniforms, vertex attributes and fixed state for one draw; false
  // when the draw cannot be made.
  bool PrepareDraw();
  // The fixed-function stage for the declaration and the current state; 0
  // when it does not compile.
  GLuint FixedVertexStage(ShaderState& s);
  GLuint FixedPixelStage(ShaderState& s);
  // The program of the two stages, linked the first time; null when they do not link.
  const sysGLDrawProgram* LinkedProgram(ShaderState& s, GLuint vertexStage, GLuint pixelStage);
  void SetDrawUniforms(const sysGLDrawProgram& program);
  void SetVertexUniforms(ShaderState& s, const sysGLDrawProgram& program);
  void SetPixelUniforms(ShaderState& s, const sysGLDrawProgram& program);
  void BindVertexAttributes();
  void ApplyPipelineState();
};

void* sysCreateGLContext(void* window);
