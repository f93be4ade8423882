// The OpenGL device: context, back-buffer framebuffers, clear, viewport,
// presentation with flip and gamma, and pixel read-back.
#include "sys/video/gl_device.h"

#include <SDL.h>

#include <cstring>

#include "sys/video/gl_adapter.h"
#include "sys/video/gl_formats.h"
#include "sys/video/gl_resources.h"
#include "sys/video/memory_surface.h"
#include "sys/window.h"

namespace {

// The vertex program needs no vertex data: gl_VertexID 0, 1 and 2 give p = (0,0), (2,0) and (0,2),
// so the corners are (-1,-1), (3,-1) and (-1,3). The part outside the window is clipped away, and
// no diagonal seam crosses the picture.
const char* const kWindowVertexProgram = R"(#version 330 core
void main() {
  // One triangle that covers the whole window.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Window row 0 is the bottom of the screen and frame row 0 the top, so v
// runs the other way; each channel then goes through the gamma ramp. The
// frame covers the viewport at origin, size pixels.
const char* const kWindowFragmentProgram = R"(#version 330 core
uniform sampler2D frame;
uniform sampler2D ramp;
uniform vec2 origin;
uniform vec2 size;
out vec4 colour;
void main() {
  vec2 at = gl_FragCoord.xy - origin;
  vec2 uv = vec2(at.x / size.x, 1.0 - at.y / size.y);
  ivec3 i = ivec3(clamp(texture(frame, uv).rgb * 255.0 + 0.5, 0.0, 255.0));
  colour = vec4(texelFetch(ramp, ivec2(i.r, 0), 0).r, texelFetch(ramp, ivec2(i.g, 0), 0).g,
                texelFetch(ramp, ivec2(i.b, 0), 0).b, 1.0);
}
)";

}  // namespace

// The device is told first, while the object is still whole. A surface with no GL table has no GL
// objects to free. The deletes act on the current context, so the surface's own context must be
// current here.
sysGLSurface::~sysGLSurface() {
  if (device) device->Forget(this);
  if (!gl) return;
  if (framebuffer) gl->DeleteFramebuffers(1, &framebuffer);
  if (texture) gl->DeleteTextures(1, &texture);
  if (renderbuffer) gl->DeleteRenderbuffers(1, &renderbuffer);
}

// GPU surfaces are read through GetRenderTargetData, never locked.
sysResult sysGLSurface::LockRect(sysLockedRect*, const sysRect*, uint32_t) { return sysErrInvalidCall; }
sysResult sysGLSurface::UnlockRect() { return sysErrInvalidCall; }

// The static local runs its initialiser once, on the first call, so calls from several places take
// just one pair of references. A failure is remembered as well and not tried again.
void sysKeepGLDriverLoaded() {
  // One video and one GL-library reference that are never given back.
  static const bool kept = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
  (void)kept;
}

// SDL reads the attributes when it creates the context, so they are set before that call. Returns
// null on failure, with the reason left in SDL_GetError for Init.
void* sysCreateGLContext(void* window) {
  sysKeepGLDriverLoaded();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  return SDL_GL_CreateContext(static_cast<SDL_Window*>(window));
}

// Only stores the pointers; the device is usable once Init has returned true. Neither is owned,
// and the adapter must outlive the device because the destructor writes to it.
sysGLDevice::sysGLDevice(sysGLAdapter* adapter, void* window) : adapter_(adapter), window_(window) {}

// Everything that frees GL objects runs between making the context current and deleting it. The
// surfaces are dropped by hand for that reason: left to the member destructors, they would call GL
// after the context is gone. With no context there is nothing to free.
sysGLDevice::~sysGLDevice() {
  if (adapter_->device_ == this) adapter_->device_ = nullptr;
  if (!context_) return;
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
  FreeSpares();
  FreeResourceState();
  FreeShaderState();
  backBuffers_.clear();
  depth_.reset();
  front_.reset();
  if (windowProgram_) gl.DeleteProgram(windowProgram_);
  if (windowVertexArray_) gl.DeleteVertexArrays(1, &windowVertexArray_);
  if (gammaTexture_) gl.DeleteTextures(1, &gammaTexture_);
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), nullptr);
  SDL_GL_DeleteContext(context_);
}

// The steps depend on each other: GL functions load only with a current context, SetGammaRamp
// fills the texture that MakeWindowPass creates, and MakeFramebuffers checks sizes against the
// limits put in caps_. On false the reason is in initError_, and the destructor cleans up what was
// made so far.
bool sysGLDevice::Init(const sysPresentParameters& params) {
  context_ = sysCreateGLContext(window_);
  if (!context_) return Fail(std::string("no OpenGL 3.3 core context: SDL_GL_CreateContext: ") + SDL_GetError());
  if (SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_) != 0) {
    return Fail(std::string("the OpenGL context cannot be made current: SDL_GL_MakeCurrent: ") + SDL_GetError());
  }
  if (!gl.Load()) return Fail("an OpenGL 3.3 function is missing");
  GLint major = 0, minor = 0, extensions = 0;
  gl.GetIntegerv(GL_MAJOR_VERSION, &major);
  gl.GetIntegerv(GL_MINOR_VERSION, &minor);
  gl.GetIntegerv(GL_NUM_EXTENSIONS, &extensions);
  // Clip control is core from OpenGL 4.5, so 4.6 passes by version alone, while 3.3 or 4.4 must
  // list the extension.
  bool clipControl = major > 4 || (major == 4 && minor >= 5);
  // A core profile has no single extension string; the names are asked for one by one.
  for (GLint i = 0; i < extensions; ++i) {
    const char* name = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, i));
    if (!name) continue;
    if (std::strcmp(name, "GL_ARB_clip_control") == 0) clipControl = true;
    if (std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0) hasS3TC_ = true;
  }
  // The address is asked for only when the driver announces the function, because
  // SDL_GL_GetProcAddress can return a non-null pointer for a function the driver does not
  // support.
  if (clipControl) {
    gl.ClipControl = reinterpret_cast<PFNGLCLIPCONTROLPROC>(SDL_GL_GetProcAddress("glClipControl"));
  }
  // Clip-space y up lands on row 0 = top and depth runs 0..1, as in Direct3D.
  // Without it every picture would come out upside down with depth -1..1:
  // no device then, rather than a wrong one.
  if (!gl.ClipControl) return Fail("the OpenGL driver has no clip control");
  gl.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  GLint maxTexture = 0;
  gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  caps_ = sysGLAdapter::BaseCaps();  // one render target: SetRenderTarget takes index 0 only
  // MakeFramebuffers uses these limits too and refuses larger back buffers.
  caps_.maxTextureWidth = caps_.maxTextureHeight = static_cast<uint32_t>(maxTexture);
  if (!MakeWindowPass()) return Fail("the window pass's shaders do not build");
  if (!MakeResourceState()) return Fail("the device's own buffers cannot be made");
  // The starting ramp changes nothing: 257 stretches 8 bits to the full 16, so 0 gives 0, 128
  // gives 32896 and 255 gives 65535.
  for (int i = 0; i < 256; ++i) {
    const uint16_t v = static_cast<uint16_t>(i * 257);
    gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = v;
  }
  SetGammaRamp(gamma_);
  if (!MakeFramebuffers(params)) return Fail("the back buffers cannot be made");
  return true;
}

// Returns false so that Init can record the reason and leave in one statement.
bool sysGLDevice::Fail(std::string why) {
  initError_ = std::move(why);
  return false;
}

// Builds what DrawWindowPass needs: the program, an empty vertex array and the gamma texture. The
// texture's texels are undefined until SetGammaRamp fills them.
bool sysGLDevice::MakeWindowPass() {
  auto compile = [this](GLenum stage, const char* source) {
    GLuint shader = gl.CreateShader(stage);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      gl.DeleteShader(shader);
      // 0 is never a valid shader name, so it can mean failure. The u suffix keeps both returns of
      // the lambda the same type, which its deduced return type requires.
      return 0u;
    }
    return shader;
  };
  const GLuint vertex = compile(GL_VERTEX_SHADER, kWindowVertexProgram);
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, kWindowFragmentProgram);
  if (!vertex || !fragment) return false;
  windowProgram_ = gl.CreateProgram();
  gl.AttachShader(windowProgram_, vertex);
  gl.AttachShader(windowProgram_, fragment);
  gl.LinkProgram(windowProgram_);
  // The program keeps the attached shaders alive; deleting them now means they go when the program
  // goes.
  gl.DeleteShader(vertex);
  gl.DeleteShader(fragment);
  GLint linked = 0;
  gl.GetProgramiv(windowProgram_, GL_LINK_STATUS, &linked);
  if (!linked) return false;
  // Uniform1i writes to the program in use. The values stay with the program, so the units are set
  // once here, and only origin and size are set for each pass.
  gl.UseProgram(windowProgram_);
  gl.Uniform1i(gl.GetUniformLocation(windowProgram_, "frame"), 0);
  gl.Uniform1i(gl.GetUniformLocation(windowProgram_, "ramp"), 1);
  windowSizeLocation_ = gl.GetUniformLocation(windowProgram_, "size");
  windowOriginLocation_ = gl.GetUniformLocation(windowProgram_, "origin");
  gl.UseProgram(0);
  // A core profile refuses to draw without a bound vertex array, even when the program reads no
  // attributes.
  gl.GenVertexArrays(1, &windowVertexArray_);
  gl.GenTextures(1, &gammaTexture_);
  gl.BindTexture(GL_TEXTURE_2D, gammaTexture_);
  // The default minifying filter expects mipmaps. With a single level, the texture would count as
  // incomplete and the ramp could not be read.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, 256, 1, 0, GL_RGBA, GL_UNSIGNED_SHORT, nullptr);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  return true;
}

// Makes a texture and a framebuffer that draws into it. The new framebuffer is left bound on
// purpose: MakeFramebuffers checks its completeness right after the call.
std::unique_ptr<sysGLSurface> sysGLDevice::MakeColourSurface(uint32_t width, uint32_t height, uint32_t format) {
  const sysGLFormat* glFormat = sysFindGLFormat(format);
  // A format that is unknown or cannot be rendered to gets 8-bit ARGB storage. The description
  // below still carries the format asked for, so desc.format need not match the storage.
  if (!glFormat || !glFormat->renderTarget) glFormat = sysFindGLFormat(sysFmtA8R8G8B8);
  auto surface = std::make_unique<sysGLSurface>();
  surface->gl = &gl;
  surface->desc = {format, sysUsageRenderTarget, sysPoolDefault, width, height};
  gl.GenTextures(1, &surface->texture);
  gl.BindTexture(GL_TEXTURE_2D, surface->texture);
  // Linear filtering smooths the frame when the window pass scales it, and clamping stops the
  // edges from blending with the opposite side.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat->internalFormat), static_cast<GLsizei>(width),
                static_cast<GLsizei>(height), 0, glFormat->format, glFormat->type, nullptr);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl.GenFramebuffers(1, &surface->framebuffer);
  gl.BindFramebuffer(GL_FRAMEBUFFER, surface->framebuffer);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->texture, 0);
  return surface;
}

namespace {

// Whether the back buffers, depth surface and front copy made for one set of
// parameters serve another as they are.
bool SameBuffers(const sysPresentParameters& a, const sysPresentParameters& b) {
  // The presentation interval is left out because ResetTargetsAndState applies it either way.
  // Counts of 0 and 1 compare as different although both make one buffer; that costs only a
  // rebuild.
  return a.backBufferWidth == b.backBufferWidth && a.backBufferHeight == b.backBufferHeight &&
         a.backBufferFormat == b.backBufferFormat && a.backBufferCount == b.backBufferCount &&
         a.enableAutoDepthStencil == b.enableAutoDepthStencil && a.autoDepthStencilFormat == b.autoDepthStencilFormat;
}

}  // namespace

// Used by both Init and Reset. It either keeps the present buffers or replaces them all, and both
// paths end in ResetTargetsAndState, so the state after a reset is the same.
bool sysGLDevice::MakeFramebuffers(const sysPresentParameters& params) {
  const uint32_t width = params.backBufferWidth;
  const uint32_t height = params.backBufferHeight;
  // A reset to the buffers the device has keeps them (what they hold after a
  // reset is undefined, as in Direct3D): the front end sets the same display
  // up twice at start-up, and each new buffer was a pass over its memory.
  if (!backBuffers_.empty() && front_ && (depth_ != nullptr) == params.enableAutoDepthStencil &&
      SameBuffers(params_, params)) {
    // Fields that SameBuffers does not compare may still have changed, so the new parameters are
    // stored.
    params_ = params;
    return ResetTargetsAndState(params);
  }
  // The old buffers are freed before the new ones are made, so the two sets never take up memory
  // together.
  backBuffers_.clear();
  depth_.reset();
  front_.reset();
  params_ = params;
  if (width == 0 || height == 0 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight) {
    return false;
  }
  if (params.enableAutoDepthStencil) {
    depth_ = std::make_unique<sysGLSurface>();
    depth_->gl = &gl;
    // The storage is 24-bit depth with 8-bit stencil whatever format was asked for. The
    // description keeps the requested format, and BindTargets goes by it when deciding whether to
    // attach the stencil part.
    depth_->desc = {params.autoDepthStencilFormat, sysUsageDepthStencil, sysPoolDefault, width, height};
    gl.GenRenderbuffers(1, &depth_->renderbuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, depth_->renderbuffer);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width),
                           static_cast<GLsizei>(height));
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  // A count of 0 means one back buffer, as in Direct3D. There must be at least one, since
  // ResetTargetsAndState takes the first as the render target.
  const uint32_t count = params.backBufferCount == 0 ? 1 : params.backBufferCount;
  for (uint32_t i = 0; i < count; ++i) {
    backBuffers_.push_back(MakeColourSurface(width, height, params.backBufferFormat));
    // Checks the framebuffer that MakeColourSurface has just left bound.
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  }
  front_ = MakeColourSurface(width, height, params.backBufferFormat);
  if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  return ResetTargetsAndState(params);
}

// Returns the device to its starting state on the present buffers. backBuffers_ must not be empty.
bool sysGLDevice::ResetTargetsAndState(const sysPresentParameters& params) {
  const uint32_t width = params.backBufferWidth;
  const uint32_t height = params.backBufferHeight;
  // Only the immediate interval turns vertical sync off; every other value waits for one refresh.
  SDL_GL_SetSwapInterval(params.presentationInterval == sysPresentIntervalImmediate ? 0 : 1);

  // These are borrowed pointers into buffers the device owns, so they are set again after each
  // rebuild, before BindTargets uses them.
  renderTarget_ = backBuffers_[0].get();
  depthTarget_ = depth_.get();
  BindTargets();
  viewport_ = sysViewport{0, 0, width, height, 0.0f, 1.0f};
  gl.Viewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  gl.DepthRange(0.0, 1.0);
  renderStates_ = sysDefaultRenderStates();
  ResetShaderState();
  // These two come after the defaults are copied in, or the copy would overwrite them. The
  // PolygonMode call brings GL in line with the stored fill mode.
  renderStates_[sysRsFillMode] = sysFillSolid;
  renderStates_[sysRsCullMode] = sysCullCCW;
  gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  inScene_ = false;
  return true;
}

// Binds the current render target and attaches the current depth surface to it. The attachment
// belongs to the target's framebuffer, so this must run again whenever either of the two changes.
void sysGLDevice::BindTargets() {
  gl.BindFramebuffer(GL_FRAMEBUFFER, renderTarget_->framebuffer);
  // Null when no depth surface is set; the target is then bound with empty depth and stencil
  // attachments.
  const auto* depth = dynamic_cast<const sysGLSurface*>(depthTarget_);
  // Direct3D cannot draw into a target larger than its depth surface; OpenGL
  // would draw only where the two overlap. Such a pair draws without depth.
  if (depth && (depth->desc.width < renderTarget_->desc.width || depth->desc.height < renderTarget_->desc.height)) {
    depth = nullptr;
  }
  const GLuint renderbuffer = depth ? depth->renderbuffer : 0;
  // Depth-only formats leave the stencil attachment empty.
  const bool stencil = depth && depth->desc.format == sysFmtD24S8;
  // The combined attachment point sets depth and stencil together, and 0 empties both. That is why
  // the depth-only attachment comes second: done first, it would be wiped by this call.
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil ? renderbuffer : 0);
  if (!stencil) {
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
  }
}

// GL calls go to whichever context is current, so methods that touch GL call this first. Asking
// SDL beforehand avoids a needless context switch.
void sysGLDevice::MakeCurrent() {
  if (SDL_GL_GetCurrentContext() != context_) {
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
  }
}

// Rebuilds or keeps the buffers and restores the starting state. MarkReset runs only after
// success, so a failed reset does not count as one.
sysResult sysGLDevice::Reset(sysPresentParameters* params) {
  if (TestCooperativeLevel() == sysErrDeviceLost) return sysErrDeviceLost;
  MakeCurrent();
  // The context was made for window_, so another window is refused. A null window means the one
  // the device has.
  if (params->deviceWindow && params->deviceWindow != window_) return sysErrInvalidCall;
  if (!MakeFramebuffers(*params)) return sysErrInvalidCall;
  MarkReset();
  return sysOk;
}

sysResult sysGLDevice::GetDeviceCaps(sysDeviceCaps* out) {
  *out = caps_;
  return sysOk;
}

// No GL work happens here. The flag makes begin and end pair up: a second begin is refused, and so
// is Present while a scene is open.
sysResult sysGLDevice::BeginScene() {
  if (inScene_) return sysErrInvalidCall;
  inScene_ = true;
  return sysOk;
}

sysResult sysGLDevice::EndScene() {
  if (!inScene_) return sysErrInvalidCall;
  inScene_ = false;
  return sysOk;
}

// All checks come before any GL call, so a refused clear changes nothing. With no flags set it
// succeeds without clearing.
sysResult sysGLDevice::Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
  if (backBuffers_.empty()) return sysErrInvalidCall;
  if ((flags & (sysClearZBuffer | sysClearStencil)) && !depthTarget_) return sysErrInvalidCall;
  MakeCurrent();
  // Direct3D clears the viewport's rectangle, not the whole surface.
  gl.Enable(GL_SCISSOR_TEST);
  // Row 0 is the top row in these framebuffers, so y needs no flip.
  gl.Scissor(static_cast<GLint>(viewport_.x), static_cast<GLint>(viewport_.y), static_cast<GLsizei>(viewport_.width),
             static_cast<GLsizei>(viewport_.height));
  GLbitfield bits = 0;
  if (flags & sysClearTarget) {
    // GL clears obey the write masks. A mask left closed by an earlier draw would make the clear
    // do nothing, so each branch opens its own.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The colour is packed as 0xAARRGGBB: 0x80FF4000 gives red 1.0, green 64/255, blue 0 and alpha
    // 128/255.
    gl.ClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>(colour >> 24) / 255.0f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & sysClearZBuffer) {
    gl.DepthMask(GL_TRUE);
    gl.ClearDepth(z);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & sysClearStencil) {
    gl.StencilMask(0xFF);
    // Only the low 8 bits fit the stencil buffer: 0x1FF clears to 0xFF.
    gl.ClearStencil(static_cast<GLint>(stencil & 0xFF));
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  if (bits) gl.Clear(bits);
  // Framebuffer copies obey the scissor test too, and Present's copy needs the whole frame.
  gl.Disable(GL_SCISSOR_TEST);
  return sysOk;
}

// Stores the value, and passes only the fill mode on to GL at once. An out-of-range state is
// refused before it can index past the array.
sysResult sysGLDevice::SetRenderState(uint32_t state, uint32_t value) {
  if (state >= renderStates_.size()) return sysErrInvalidCall;
  renderStates_[state] = value;
  MakeCurrent();
  if (state == sysRsFillMode) {
    // Any value other than point or wireframe means solid.
    const GLenum mode = value == sysFillPoint ? GL_POINT : value == sysFillWireframe ? GL_LINE : GL_FILL;
    gl.PolygonMode(GL_FRONT_AND_BACK, mode);
  }
  return sysOk;
}

// The viewport must lie inside the render target; a refused one leaves the old one in force. On a
// target 640 wide, x 100 with width 540 passes and width 541 fails.
sysResult sysGLDevice::SetViewport(const sysViewport& viewport) {
  const sysSurfaceDesc target = renderTarget_->GetDesc();
  // The sums are done in 64 bits. In 32 bits, x 0xFFFFFFFF plus width 2 would wrap to 1 and pass.
  if (static_cast<uint64_t>(viewport.x) + viewport.width > target.width ||
      static_cast<uint64_t>(viewport.y) + viewport.height > target.height) {
    return sysErrInvalidCall;
  }
  MakeCurrent();
  viewport_ = viewport;
  // Frame rows run top-first, so Direct3D's y is the framebuffer row as it is.
  gl.Viewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), static_cast<GLsizei>(viewport.width),
              static_cast<GLsizei>(viewport.height));
  gl.DepthRange(viewport.minZ, viewport.maxZ);
  return sysOk;
}

// Packs the three separate channel tables into one row of RGBA texels, entry i at column i, where
// the window program looks it up. The change shows from the next window pass on.
void sysGLDevice::SetGammaRamp(const sysGammaRamp& ramp) {
  gamma_ = ramp;
  uint16_t texels[256 * 4];
  for (int i = 0; i < 256; ++i) {
    texels[i * 4 + 0] = ramp.red[i];
    texels[i * 4 + 1] = ramp.green[i];
    texels[i * 4 + 2] = ramp.blue[i];
    texels[i * 4 + 3] = 65535;
  }
  MakeCurrent();
  gl.BindTexture(GL_TEXTURE_2D, gammaTexture_);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_SHORT, texels);
  gl.BindTexture(GL_TEXTURE_2D, 0);
}

// Draws front_ into the window and reports the window's size in pixels. The context must be
// current and front_ must exist. It leaves the window's framebuffer bound for the swap or
// read-back, so the caller must follow up with RestoreAfterWindowPass.
void sysGLDevice::DrawWindowPass(int& width, int& height) {
  // The drawable size is in pixels and can be larger than the window's size on high-density
  // screens.
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &width, &height);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  // The scissor test would also limit the clear of the bars.
  gl.Disable(GL_SCISSOR_TEST);
  const sysFrameRect fit =
      sysFitFrame(static_cast<int>(params_.backBufferWidth), static_cast<int>(params_.backBufferHeight), width, height);
  if (fit.width != width || fit.height != height) {
    // The bars beside a frame of another shape than the window.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
  }
  // The window's row 0 is its bottom row.
  const int bottom = height - fit.y - fit.height;
  // With a window 600 high and a fit at y 50 with height 400, bottom is 600 - 50 - 400 = 150.
  gl.Viewport(fit.x, bottom, fit.width, fit.height);
  gl.DepthRange(0.0, 1.0);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_STENCIL_TEST);
  gl.Disable(GL_BLEND);
  gl.Disable(GL_CULL_FACE);
  // In wireframe or point mode only the outline or corners of the big triangle would be drawn.
  gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.UseProgram(windowProgram_);
  // The window pass samples with its textures' own settings.
  if (textures_[0]) gl.BindSampler(0, 0);
  if (textures_[1]) gl.BindSampler(1, 0);
  // gl_FragCoord counts from the window's bottom left, so the origin uses bottom and not fit.y.
  gl.Uniform2f(windowOriginLocation_, static_cast<float>(fit.x), static_cast<float>(bottom));
  gl.Uniform2f(windowSizeLocation_, static_cast<float>(fit.width), static_cast<float>(fit.height));
  // Unit 1 is set before unit 0, and the same order is used when unbinding, so unit 0 is the
  // active one afterwards.
  gl.ActiveTexture(GL_TEXTURE1);
  gl.BindTexture(GL_TEXTURE_2D, gammaTexture_);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, front_->texture);
  gl.BindVertexArray(windowVertexArray_);
  gl.DrawArrays(GL_TRIANGLES, 0, 3);
  gl.BindVertexArray(0);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl.ActiveTexture(GL_TEXTURE1);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.UseProgram(0);
}

// Puts back what the window pass changed.
void sysGLDevice::RestoreAfterWindowPass() {
  BindTargets();
  gl.Viewport(static_cast<GLint>(viewport_.x), static_cast<GLint>(viewport_.y), static_cast<GLsizei>(viewport_.width),
              static_cast<GLsizei>(viewport_.height));
  gl.DepthRange(viewport_.minZ, viewport_.maxZ);
  // Going through SetRenderState with the stored value sends the fill mode to GL again.
  SetRenderState(sysRsFillMode, renderStates_[sysRsFillMode]);
  // Units 0 and 1 held the frame and the ramp during the pass, so stages with a texture of their
  // own get it back.
  if (textures_[0]) RebindStage(0);
  if (textures_[1]) RebindStage(1);
}

// Copies back buffer 0 to the front copy, draws that into the window, swaps, and restores the
// drawing state. The buffers do not rotate: index 0 is the one shown each time.
sysResult sysGLDevice::Present() {
  const sysResult level = TestCooperativeLevel();
  if (level != sysOk) return level;
  if (inScene_ || backBuffers_.empty()) return sysErrInvalidCall;
  MakeCurrent();
  // The front buffer keeps the presented frame for GetFrontBufferData.
  const GLint w = static_cast<GLint>(params_.backBufferWidth);
  const GLint h = static_cast<GLint>(params_.backBufferHeight);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, backBuffers_[0]->framebuffer);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, front_->framebuffer);
  // Both surfaces have the same size, so nearest filtering copies pixel for pixel.
  gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  int width = 0, height = 0;
  DrawWindowPass(width, height);
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
  RestoreAfterWindowPass();
  FreeSpares();
  return sysOk;
}

// Draws the window pass again rather than reading the window as it stands, because the window's
// back buffer is undefined after a swap. front_ still holds the last presented frame, so the
// picture is the same.
bool sysGLDevice::ReadWindowPixels(std::vector<uint32_t>& out, int& width, int& height) {
  if (!front_) return false;
  MakeCurrent();
  DrawWindowPass(width, height);
  std::vector<uint32_t> rows(static_cast<size_t>(width) * height);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  // BGRA with this packed type gives 0xAARRGGBB values on any byte order.
  gl.ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
  RestoreAfterWindowPass();
  out.resize(rows.size());
  // GL returns the bottom row first. For height 3, rows 0, 1 and 2 come from 2, 1 and 0.
  for (int y = 0; y < height; ++y) {
    std::memcpy(&out[static_cast<size_t>(y) * width], &rows[static_cast<size_t>(height - 1 - y) * width],
                static_cast<size_t>(width) * 4);
  }
  return true;
}

bool sysReadWindowPixels(sysVideoDevice* device, std::vector<uint32_t>& out, int& width, int& height) {
  auto* gl = dynamic_cast<sysGLDevice*>(device);
  return gl && gl->ReadWindowPixels(out, width, height);
}

// The surface stays owned by the device. A Reset that rebuilds the buffers destroys it, so callers
// must not keep the pointer across one.
sysResult sysGLDevice::GetBackBuffer(uint32_t index, sysVideoSurface** out) {
  if (index >= backBuffers_.size()) return sysErrInvalidCall;
  *out = backBuffers_[index].get();
  return sysOk;
}

sysResult sysGLDevice::GetRenderTarget(uint32_t index, sysVideoSurface** out) {
  if (index != 0 || !renderTarget_) return sysErrNotFound;
  *out = renderTarget_;
  return sysOk;
}

// Only surfaces with a framebuffer can be drawn into. The viewport is set to the whole new target,
// as Direct3D does, since the old one might not fit.
sysResult sysGLDevice::SetRenderTarget(uint32_t index, sysVideoSurface* surface) {
  auto* target = dynamic_cast<sysGLSurface*>(surface);
  if (index != 0 || !target || !target->framebuffer) return sysErrInvalidCall;
  MakeCurrent();
  renderTarget_ = target;
  NoteRenderedInto();
  BindTargets();
  return SetViewport(sysViewport{0, 0, target->desc.width, target->desc.height, 0.0f, 1.0f});
}

sysResult sysGLDevice::GetDepthStencilSurface(sysVideoSurface** out) {
  if (!depthTarget_) return sysErrNotFound;
  *out = depthTarget_;
  return sysOk;
}

// Null is allowed and means drawing without depth. A surface smaller than the target is accepted
// here; BindTargets then leaves it unattached.
sysResult sysGLDevice::SetDepthStencilSurface(sysVideoSurface* surface) {
  if (surface && !dynamic_cast<sysGLSurface*>(surface)) return sysErrInvalidCall;
  MakeCurrent();
  depthTarget_ = surface;
  BindTargets();
  return sysOk;
}

// The surface lives in ordinary memory and needs no GL context. On failure out is left untouched.
sysResult sysGLDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                                   std::unique_ptr<sysVideoSurface>* out) {
  auto surface = std::make_unique<sysMemorySurface>(width, height, format, pool, 0);
  if (!surface->IsValid()) return sysErrInvalidCall;
  *out = std::move(surface);
  return sysOk;
}

// Copies a colour surface into memory of exactly the same size. No row flip is needed because row
// 0 is the top on both sides.
bool sysGLDevice::ReadColour(const sysGLSurface& from, sysMemorySurface& to) {
  const sysSurfaceDesc desc = to.GetDesc();
  // 8-bit ARGB, or four floats (R first) from a float target of the same format.
  const bool floats = desc.format == sysFmtA32B32G32R32F && from.desc.format == sysFmtA32B32G32R32F;
  if (desc.width != from.desc.width || desc.height != from.desc.height ||
      (!floats && (to.BytesPerPixel() != 4 || (desc.format != sysFmtA8R8G8B8 && desc.format != sysFmtX8R8G8B8)))) {
    return false;
  }
  MakeCurrent();
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, from.framebuffer);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.ReadPixels(0, 0, static_cast<GLsizei>(desc.width), static_cast<GLsizei>(desc.height), floats ? GL_RGBA : GL_BGRA,
                floats ? GL_FLOAT : GL_UNSIGNED_INT_8_8_8_8_REV, to.Row(0));
  // Only the read binding was changed, so only that one goes back to the render target.
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, renderTarget_->framebuffer);
  return gl.GetError() == GL_NO_ERROR;
}

// Builds a picture of the whole screen, so dest must have the display's size, not the frame's. The
// frame is read into a temporary surface and then placed where the window stands.
sysResult sysGLDevice::GetFrontBufferData(sysVideoSurface* dest) {
  auto* surface = dynamic_cast<sysMemorySurface*>(dest);
  sysDisplayMode display;
  adapter_->GetAdapterDisplayMode(&display);
  if (!surface || !front_ || surface->GetDesc().width != display.width || surface->GetDesc().height != display.height ||
      surface->GetDesc().format != sysFmtA8R8G8B8) {
    return sysErrInvalidCall;
  }
  sysMemorySurface frame(front_->desc.width, front_->desc.height, sysFmtA8R8G8B8, sysPoolSystemMem, 0);
  if (!frame.IsValid() || !ReadColour(*front_, frame)) return sysErrInvalidCall;
  // The screen's pixels are opaque, whatever alpha the frame was drawn with.
  for (uint32_t y = 0; y < front_->desc.height; ++y) {
    uint8_t* row = frame.Row(y);
    for (uint32_t x = 0; x < front_->desc.width; ++x) row[x * 4 + 3] = 0xFF;
  }
  int left = 0, top = 0;
  SDL_GetWindowPosition(static_cast<SDL_Window*>(window_), &left, &top);
  sysPlaceFrameOnScreen(left, top, front_->desc.width, front_->desc.height, display.width, display.height);
  // The parts of the screen that the frame does not cover become opaque black. This comes before
  // the Blit, which it would otherwise erase.
  surface->Fill({0, 0, static_cast<int32_t>(display.width), static_cast<int32_t>(display.height)}, 0xFF000000u);
  surface->Blit(frame, left, top);
  return sysOk;
}

// ReadColour does the checks of size and format; here only the kinds of the two surfaces are
// tested.
sysResult sysGLDevice::GetRenderTargetData(sysVideoSurface* renderTarget, sysVideoSurface* dest) {
  auto* from = dynamic_cast<sysGLSurface*>(renderTarget);
  auto* to = dynamic_cast<sysMemorySurface*>(dest);
  if (!from || !from->framebuffer || !to || !ReadColour(*from, *to)) return sysErrInvalidCall;
  return sysOk;
}

sysResult sysGLDevice::EvictManagedResources() { return sysOk; }
