// The OpenGL adapter: display modes from SDL, capabilities of an OpenGL 3.3
// core context, format checks from the format table, device creation.
#include "sys/video/gl_adapter.h"

#include <SDL.h>

#include <cstring>

#include "sys/video/gl_formats.h"

namespace {

// Answers questions about the display and graphics card, and makes the single device that may
// exist at a time. Display modes come from SDL's display 0 and are matched to sysFmt codes by bit
// depth; format questions go to the format table. The constructor's attempt to start SDL video
// sets videoReady_, which the mode queries and CreateDevice test first. CreateDevice sets device_;
// from then on capabilities, identifier strings and S3TC support come from that device instead of
// fixed values.
uint32_t D3DFormatOfDisplay(uint32_t sdlFormat) {
  switch (SDL_BITSPERPIXEL(sdlFormat)) {
    case 32:
    // SDL counts colour bits here, not storage: its four-byte XRGB format reports 24, so it shares
    // this result with 32.
    case 24: return sysFmtX8R8G8B8;
    case 16: return sysFmtR5G6B5;
    case 15: return sysFmtX1R5G5B5;
    case 8: return sysFmtP8;
    default: return sysFmtUnknown;
  }
}

// Matching is case-sensitive, so the lower-case "ati" inside "Corporation" does not hit the second
// test. Null or an unmatched name gives 0.
uint32_t VendorIdOf(const char* vendor) {
  if (!vendor) return 0;
  if (std::strstr(vendor, "NVIDIA")) return 0x10DE;
  if (std::strstr(vendor, "ATI") || std::strstr(vendor, "AMD")) return 0x1002;
  if (std::strstr(vendor, "Intel")) return 0x8086;
  return 0;
}

}  // namespace

sysGLAdapter::sysGLAdapter() {
  videoReady_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  // SDL reuses its error buffer, so the text is copied now for CreateDevice to report later.
  if (!videoReady_) videoError_ = SDL_GetError();
}

sysGLAdapter::~sysGLAdapter() {
  // SDL counts subsystem starts, so only a start that succeeded may be balanced by a quit.
  if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<sysVideoAdapter> sysCreateGLAdapter() { return std::make_unique<sysGLAdapter>(); }

sysDeviceCaps sysGLAdapter::BaseCaps() {
  sysDeviceCaps caps;
  caps.devCaps = sysDevCapsHwTransformAndLight;
  caps.vertexShaderVersion = sysVertexShaderVersion(3, 0);
  caps.pixelShaderVersion = sysPixelShaderVersion(3, 0);
  // Shader model 3's float constant registers.
  caps.maxVertexShaderConst = 256;
  // 1024 is the smallest texture size limit that OpenGL 3.3 allows a context to report.
  caps.maxTextureWidth = caps.maxTextureHeight = 1024;
  caps.maxSimultaneousTextures = 8;
  caps.numSimultaneousRTs = 1;
  caps.maxTextureBlendStages = 8;  // the generated fixed-function programs blend in 8
  return caps;
}

sysResult sysGLAdapter::GetAdapterIdentifier(sysAdapterIdentifier* out) {
  const char* driver = videoReady_ ? SDL_GetCurrentVideoDriver() : nullptr;
  out->driver = std::string("SDL ") + (driver ? driver : "none");
  out->description = "OpenGL 3.3 core";
  out->vendorId = out->deviceId = 0;
  // The strings need a context, so without a device the generic description and zero ids stay. The
  // device id stays 0 either way.
  if (device_) {
    const auto* renderer = reinterpret_cast<const char*>(device_->GL().GetString(GL_RENDERER));
    const auto* vendor = reinterpret_cast<const char*>(device_->GL().GetString(GL_VENDOR));
    if (renderer) out->description = renderer;
    out->vendorId = VendorIdOf(vendor);
  }
  return sysOk;
}

sysResult sysGLAdapter::GetDeviceCaps(sysDeviceCaps* out) {
  if (device_) return device_->GetDeviceCaps(out);
  *out = BaseCaps();
  return sysOk;
}

sysResult sysGLAdapter::GetAdapterDisplayMode(sysDisplayMode* out) {
  SDL_DisplayMode mode;
  if (!videoReady_ || SDL_GetDesktopDisplayMode(0, &mode) != 0) return sysErrNotAvailable;
  out->width = static_cast<uint32_t>(mode.w);
  out->height = static_cast<uint32_t>(mode.h);
  out->refreshRate = static_cast<uint32_t>(mode.refresh_rate);
  out->format = D3DFormatOfDisplay(mode.format);
  return sysOk;
}

std::vector<sysDisplayMode> sysGLAdapter::Modes() const {
  std::vector<sysDisplayMode> modes;
  if (!videoReady_) return modes;
  // A failed count is negative, so the loop is skipped and the desktop mode below is tried.
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    // The offscreen driver lists a single 0 x 0 mode of no format.
    if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0 ||
        D3DFormatOfDisplay(mode.format) == sysFmtUnknown) {
      continue;
    }
    modes.push_back({static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h),
                     static_cast<uint32_t>(mode.refresh_rate), D3DFormatOfDisplay(mode.format)});
  }
  // Headless displays list no real mode; the desktop's own mode is still one.
  sysDisplayMode desktop;
  // The cast is needed only because the interface method is not const; it changes no member.
  if (modes.empty() && const_cast<sysGLAdapter*>(this)->GetAdapterDisplayMode(&desktop) == sysOk) {
    modes.push_back(desktop);
  }
  return modes;
}

uint32_t sysGLAdapter::GetAdapterModeCount(uint32_t format) {
  uint32_t count = 0;
  for (const sysDisplayMode& mode : Modes()) count += mode.format == format ? 1 : 0;
  return count;
}

// The index counts only modes of the asked format. With formats A, B, A and index 1 for A, the
// first A lowers the index to 0, B is skipped and the third mode is returned. An index past the
// last match is an invalid call.
sysResult sysGLAdapter::EnumAdapterModes(uint32_t format, uint32_t index, sysDisplayMode* out) {
  for (const sysDisplayMode& mode : Modes()) {
    if (mode.format != format) continue;
    if (index-- == 0) {
      *out = mode;
      return sysOk;
    }
  }
  return sysErrInvalidCall;
}

sysResult sysGLAdapter::CheckDeviceFormat(uint32_t, uint32_t usage, uint32_t type, uint32_t format) {
  // S3TC support is unknown until a context exists, so it counts as absent before then.
  const bool s3tc = device_ && device_->HasS3TC();
  return sysGLFormatSupported(usage, type, format, s3tc) ? sysOk : sysErrNotAvailable;
}

// Framebuffer objects combine any colour attachment with any depth one.
sysResult sysGLAdapter::CheckDepthStencilMatch(uint32_t, uint32_t renderTargetFormat, uint32_t depthFormat) {
  const sysGLFormat* colour = sysFindGLFormat(renderTargetFormat);
  const sysGLFormat* depth = sysFindGLFormat(depthFormat);
  return colour && colour->renderTarget && depth && depth->depthStencil ? sysOk : sysErrNotAvailable;
}

sysResult sysGLAdapter::CreateDevice(void* window, uint32_t, sysPresentParameters* params,
                                     std::unique_ptr<sysVideoDevice>* out) {
  createDeviceError_.clear();
  if (!videoReady_ || !window || device_) {
    // Tests in the same order as the condition above, so the message names the first reason that
    // applied.
    createDeviceError_ = !videoReady_ ? "no video: " + videoError_ : !window ? "no window" : "a device is already made";
    return sysErrInvalidCall;
  }
  auto device = std::make_unique<sysGLDevice>(this, window);
  // A borrowed pointer: the caller receives ownership below, and moving the unique_ptr leaves the
  // device at the same address.
  device_ = device.get();
  if (!device->Init(*params)) {
    // The text must be copied before the return, which destroys the device that holds it.
    createDeviceError_ = device->InitError();
    return sysErrNotAvailable;  // the device's destructor clears device_
  }
  *out = std::move(device);
  return sysOk;
}
