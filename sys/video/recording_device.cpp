/*
 * Imitates a Direct3D-style adapter and device for tests, answering from a script and noting calls
 * as text. The adapter holds the script, the call list and the live counts; the device it creates
 * reaches back into all three, so the adapter must outlive it. A noted call is written down before
 * its arguments are judged, so refused ones are listed as well. Pixels take a real path: Clear
 * fills the current targets, Present copies the first back buffer to the front one, and
 * GetFrontBufferData reads from there. Creation and a successful Reset both build surfaces and
 * default states through MakeSurfaces.
 */
#include "sys/video/recording_device.h"

#include <cstdarg>
#include <cstdio>

namespace {

std::string DescribeParameters(const sysPresentParameters& p) {
  char text[256];
  std::snprintf(text, sizeof(text),
                "size=%ux%u format=%u count=%u swap=%u windowed=%d depth=%d/%u flags=0x%x "
                "interval=0x%x",
                p.backBufferWidth, p.backBufferHeight, p.backBufferFormat, p.backBufferCount, p.swapEffect,
                p.windowed ? 1 : 0, p.enableAutoDepthStencil ? 1 : 0, p.autoDepthStencilFormat, p.flags,
                p.presentationInterval);
  return text;
}

// Keeps addresses, which differ from run to run, out of the call list.
const char* SetOrNull(const void* p) { return p ? "set" : "null"; }

}  // namespace

sysRecordingAdapter::sysRecordingAdapter(const sysRecordingScript& script) : script_(script) {}

// The count goes up before the countOnly test, so CallCount agrees in both modes. A line longer
// than 511 characters is cut off.
void sysRecordingAdapter::Record(const char* format, ...) {
  ++callCount_;
  if (script_.countOnly) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  calls_.emplace_back(text);
}

sysResult sysRecordingAdapter::GetAdapterIdentifier(sysAdapterIdentifier* out) {
  *out = script_.identifier;
  return sysOk;
}

sysResult sysRecordingAdapter::GetDeviceCaps(sysDeviceCaps* out) {
  *out = script_.caps;
  return sysOk;
}

sysResult sysRecordingAdapter::GetAdapterDisplayMode(sysDisplayMode* out) {
  *out = script_.displayMode;
  return sysOk;
}

uint32_t sysRecordingAdapter::GetAdapterModeCount(uint32_t format) {
  uint32_t count = 0;
  for (const sysDisplayMode& mode : script_.modes) count += mode.format == format ? 1 : 0;
  return count;
}

sysResult sysRecordingAdapter::EnumAdapterModes(uint32_t format, uint32_t index, sysDisplayMode* out) {
  for (const sysDisplayMode& mode : script_.modes) {
    if (mode.format != format) continue;
    // The index counts matching modes alone, since others are skipped before it is decremented.
    // With the default modes, index 1 for X8R8G8B8 passes 640x480 and stops at 800x600; an index
    // past the last match falls out to the error.
    if (index-- == 0) {
      *out = mode;
      return sysOk;
    }
  }
  return sysErrInvalidCall;
}

sysResult sysRecordingAdapter::CheckDeviceFormat(uint32_t, uint32_t usage, uint32_t type, uint32_t format) {
  Record("CheckDeviceFormat usage=0x%x type=%u format=%u", usage, type, format);
  return script_.formats.count(format) ? sysOk : sysErrNotAvailable;
}

sysResult sysRecordingAdapter::CheckDepthStencilMatch(uint32_t, uint32_t, uint32_t depthFormat) {
  return script_.depthMatches.count(depthFormat) ? sysOk : sysErrNotAvailable;
}

sysResult sysRecordingAdapter::CreateDevice(void* window, uint32_t behaviourFlags, sysPresentParameters* params,
                                            std::unique_ptr<sysVideoDevice>* out) {
  Record("CreateDevice behaviour=0x%x window=%s %s", behaviourFlags, SetOrNull(window),
         DescribeParameters(*params).c_str());
  createDeviceError_.clear();
  if (script_.failCreate || !window || params->backBufferWidth == 0 || params->backBufferHeight == 0) {
    createDeviceError_ = script_.failCreate ? "the script refuses the device" : "no window or an empty back buffer";
    return sysErrNotAvailable;
  }
  auto device = std::make_unique<sysRecordingDevice>(this, *params);
  // The caller owns the device; the adapter keeps a plain pointer, which the device's destructor
  // clears.
  device_ = device.get();
  *out = std::move(device);
  return sysOk;
}

sysRecordingDevice::sysRecordingDevice(sysRecordingAdapter* adapter, const sysPresentParameters& params)
    : adapter_(adapter), params_(params) {
  for (int i = 0; i < 256; ++i) {
    // A straight ramp: multiplying by 257 repeats the byte in both halves, so 0 gives 0, 128 gives
    // 32896 and 255 gives 65535.
    const uint16_t v = static_cast<uint16_t>(i * 257);
    gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = v;
  }
  MakeSurfaces();
}

sysRecordingDevice::~sysRecordingDevice() {
  // A newer device may have taken the adapter's pointer, and that one must stay. Queries can
  // outlive the device, so their back pointers are cleared to keep them from pointing at freed
  // memory.
  if (adapter_->device_ == this) adapter_->device_ = nullptr;
  for (sysRecordingQuery* query : queries_) query->device_ = nullptr;
}

// Surfaces and states come back as a new device has them.
void sysRecordingDevice::MakeSurfaces() {
  // Destroys the old surfaces, so pointers obtained earlier from GetBackBuffer dangle from here
  // on; the target pointers are renewed below.
  backBuffers_.clear();
  // A count of zero still makes one buffer, because Present and SetRenderTarget use
  // backBuffers_[0] unchecked.
  const uint32_t count = params_.backBufferCount == 0 ? 1 : params_.backBufferCount;
  for (uint32_t i = 0; i < count; ++i) {
    backBuffers_.push_back(std::make_unique<sysMemorySurface>(params_.backBufferWidth, params_.backBufferHeight,
                                                              params_.backBufferFormat, sysPoolDefault,
                                                              sysUsageRenderTarget));
  }
  front_ = std::make_unique<sysMemorySurface>(params_.backBufferWidth, params_.backBufferHeight,
                                              params_.backBufferFormat, sysPoolDefault, 0);
  // Dropped first, so that parameters without automatic depth leave no depth target bound.
  depth_.reset();
  if (params_.enableAutoDepthStencil) {
    depth_ = std::make_unique<sysMemorySurface>(params_.backBufferWidth, params_.backBufferHeight,
                                                params_.autoDepthStencilFormat, sysPoolDefault, sysUsageDepthStencil);
  }
  renderTarget_ = backBuffers_[0].get();
  depthTarget_ = depth_.get();
  viewport_ = sysViewport{0, 0, params_.backBufferWidth, params_.backBufferHeight, 0.0f, 1.0f};
  renderStates_.assign(sysRenderStateCount, 0);
  renderStates_[sysRsCullMode] = sysCullCCW;
  renderStates_[sysRsFillMode] = sysFillSolid;
  renderStates_[sysRsZEnable] = 1;
  for (auto& stage : textures_) stage = nullptr;
  inScene_ = false;
}

uint32_t sysRecordingDevice::RenderState(uint32_t state) const {
  return state < renderStates_.size() ? renderStates_[state] : 0;
}

sysResult sysRecordingDevice::Reset(sysPresentParameters* params) {
  adapter_->Record("Reset %s", DescribeParameters(*params).c_str());
  // Every refusal comes before params_ or a surface changes, so a failed Reset leaves both as they
  // were.
  if (TestCooperativeLevel() == sysErrDeviceLost) return sysErrDeviceLost;
  if (adapter_->script_.failReset || params->backBufferWidth == 0 || params->backBufferHeight == 0) {
    return sysErrInvalidCall;
  }
  // Direct3D refuses to reset while DEFAULT-pool resources are alive.
  if (adapter_->liveDefault_ > 0) {
    adapter_->Record("Reset refused: %d DEFAULT-pool resources alive", adapter_->liveDefault_);
    return sysErrInvalidCall;
  }
  // MakeSurfaces reads params_, so the new values must be stored first.
  params_ = *params;
  MakeSurfaces();
  MarkReset();
  return sysOk;
}

sysResult sysRecordingDevice::Present() {
  adapter_->Record("Present");
  const sysResult level = TestCooperativeLevel();
  if (level != sysOk) return level;
  if (inScene_) return sysErrInvalidCall;
  // A copy, not a flip: the back buffer keeps its pixels, and buffers after the first are not
  // shown. Present is refused inside a scene, so EndScene has to come first.
  front_->Blit(*backBuffers_[0], 0, 0);
  return sysOk;
}

sysResult sysRecordingDevice::GetDeviceCaps(sysDeviceCaps* out) {
  *out = adapter_->script_.caps;
  return sysOk;
}

sysResult sysRecordingDevice::BeginScene() {
  adapter_->Record("BeginScene");
  // Scenes do not nest; a second BeginScene fails and leaves the first one open.
  if (inScene_) return sysErrInvalidCall;
  inScene_ = true;
  return sysOk;
}

sysResult sysRecordingDevice::EndScene() {
  adapter_->Record("EndScene");
  if (!inScene_) return sysErrInvalidCall;
  inScene_ = false;
  return sysOk;
}

sysResult sysRecordingDevice::Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
  adapter_->Record("Clear flags=%u colour=0x%08x z=%g stencil=%u", flags, colour, z, stencil);
  // A clear covers the viewport, not the whole target, as in Direct3D.
  const sysRect area{static_cast<int32_t>(viewport_.x), static_cast<int32_t>(viewport_.y),
                     static_cast<int32_t>(viewport_.x + viewport_.width),
                     static_cast<int32_t>(viewport_.y + viewport_.height)};
  // Checked ahead of any fill, so asking for colour and depth with no depth target clears neither;
  // skipClears does not bypass this check.
  if ((flags & (sysClearZBuffer | sysClearStencil)) && !depthTarget_) return sysErrInvalidCall;
  if (adapter_->Script().skipClears) return sysOk;
  if (auto* target = dynamic_cast<sysMemorySurface*>(renderTarget_); target && (flags & sysClearTarget)) {
    target->Fill(area, colour);
  }
  if (flags & (sysClearZBuffer | sysClearStencil)) {
    // D24S8 layout: depth in the top 24 bits, stencil in the low 8.
    const float clamped = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
    // Clamping keeps the product within 24 bits. A depth of 0.5 gives 8388607.5, cut to 0x7FFFFF,
    // and with stencil 1 the value is 0x7FFFFF01.
    const uint32_t value = static_cast<uint32_t>(clamped * 0xFFFFFF) << 8 | (stencil & 0xFF);
    if (auto* depth = dynamic_cast<sysMemorySurface*>(depthTarget_)) depth->Fill(area, value);
  }
  return sysOk;
}

sysResult sysRecordingDevice::SetRenderState(uint32_t state, uint32_t value) {
  adapter_->Record("SetRenderState %u %u", state, value);
  if (state >= renderStates_.size()) return sysErrInvalidCall;
  renderStates_[state] = value;
  return sysOk;
}

sysResult sysRecordingDevice::SetViewport(const sysViewport& viewport) {
  adapter_->Record("SetViewport %u %u %u %u %g %g", viewport.x, viewport.y, viewport.width, viewport.height,
                   viewport.minZ, viewport.maxZ);
  const sysSurfaceDesc target = renderTarget_->GetDesc();
  // Added in 64 bits: an x of 0xFFFFFFFF with width 2 would wrap to 1 in 32 bits and pass.
  if (static_cast<uint64_t>(viewport.x) + viewport.width > target.width ||
      static_cast<uint64_t>(viewport.y) + viewport.height > target.height) {
    return sysErrInvalidCall;
  }
  viewport_ = viewport;
  return sysOk;
}

void sysRecordingDevice::SetGammaRamp(const sysGammaRamp& ramp) {
  adapter_->Record("SetGammaRamp red0=%u red255=%u", ramp.red[0], ramp.red[255]);
  gamma_ = ramp;
}

sysResult sysRecordingDevice::GetBackBuffer(uint32_t index, sysVideoSurface** out) {
  if (index >= backBuffers_.size()) return sysErrInvalidCall;
  *out = backBuffers_[index].get();
  return sysOk;
}

sysResult sysRecordingDevice::GetRenderTarget(uint32_t index, sysVideoSurface** out) {
  if (index != 0) return sysErrNotFound;
  *out = renderTarget_;
  return sysOk;
}

sysResult sysRecordingDevice::SetRenderTarget(uint32_t index, sysVideoSurface* surface) {
  adapter_->Record("SetRenderTarget %u %s", index,
                   surface == backBuffers_[0].get() ? "backbuffer" : SetOrNull(surface));
  if (index != 0 || !surface || !(surface->GetDesc().usage & sysUsageRenderTarget)) {
    return sysErrInvalidCall;
  }
  renderTarget_ = surface;
  const sysSurfaceDesc desc = surface->GetDesc();
  // Binding a target resets the viewport to all of it, so a custom viewport has to be set
  // afterwards.
  viewport_ = sysViewport{0, 0, desc.width, desc.height, 0.0f, 1.0f};
  return sysOk;
}

sysResult sysRecordingDevice::GetDepthStencilSurface(sysVideoSurface** out) {
  if (!depthTarget_) return sysErrNotFound;
  *out = depthTarget_;
  return sysOk;
}

sysResult sysRecordingDevice::SetDepthStencilSurface(sysVideoSurface* surface) {
  // The null test comes first because a device without automatic depth has a null depth_, which
  // would otherwise match a null surface and be listed as default.
  adapter_->Record("SetDepthStencilSurface %s", surface && surface == depth_.get() ? "default" : SetOrNull(surface));
  // Null is accepted and unbinds depth; later depth or stencil clears then fail.
  depthTarget_ = surface;
  return sysOk;
}

sysResult sysRecordingDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                                          uint32_t pool, std::unique_ptr<sysVideoSurface>* out) {
  adapter_->Record("CreateOffscreenPlainSurface %ux%u format=%u pool=%u", width, height, format, pool);
  if (adapter_->script_.failPlainSurface) return sysErrOutOfMemory;
  auto surface = std::make_unique<sysMemorySurface>(width, height, format, pool, 0);
  // A size of zero or beyond sysMaxSurfaceSide shows up here, and out is left alone.
  if (!surface->IsValid()) return sysErrInvalidCall;
  *out = std::move(surface);
  return sysOk;
}

sysResult sysRecordingDevice::GetFrontBufferData(sysVideoSurface* dest) {
  adapter_->Record("GetFrontBufferData");
  auto* surface = dynamic_cast<sysMemorySurface*>(dest);
  const sysDisplayMode& display = adapter_->script_.displayMode;
  if (adapter_->script_.failFrontBuffer) return sysErrDeviceLost;
  // The destination must match the display, not the window, and the cast gives null for a missing
  // or foreign surface.
  if (!surface || surface->GetDesc().width != display.width || surface->GetDesc().height != display.height ||
      surface->GetDesc().format != sysFmtA8R8G8B8) {
    return sysErrInvalidCall;
  }
  // Opaque black stands for the screen around the window.
  surface->Fill({0, 0, static_cast<int32_t>(display.width), static_cast<int32_t>(display.height)}, 0xFF000000u);
  // Copies, so placing the frame cannot alter the script's own position.
  int32_t left = adapter_->script_.windowLeft, top = adapter_->script_.windowTop;
  sysPlaceFrameOnScreen(left, top, front_->GetDesc().width, front_->GetDesc().height, display.width, display.height);
  surface->Blit(*front_, left, top);
  return sysOk;
}

sysResult sysRecordingDevice::GetRenderTargetData(sysVideoSurface* renderTarget, sysVideoSurface* dest) {
  adapter_->Record("GetRenderTargetData");
  auto* from = dynamic_cast<sysMemorySurface*>(renderTarget);
  auto* to = dynamic_cast<sysMemorySurface*>(dest);
  if (!from || !to || from->GetDesc().width != to->GetDesc().width || from->GetDesc().height != to->GetDesc().height ||
      from->GetDesc().format != to->GetDesc().format) {
    return sysErrInvalidCall;
  }
  to->Blit(*from, 0, 0);
  return sysOk;
}

sysResult sysRecordingDevice::SetTexture(uint32_t stage, sysVideoTexture* texture) {
  adapter_->Record("SetTexture %u %s", stage, SetOrNull(texture));
  if (stage >= sysMaxTextureStages) return sysErrInvalidCall;
  // The device does not own the texture; it keeps the pointer until the stage is set again or
  // MakeSurfaces clears it.
  textures_[stage] = texture;
  return sysOk;
}

sysResult sysRecordingDevice::SetStreamSource(uint32_t stream, sysVertexBuffer* buffer, uint32_t offset,
                                              uint32_t stride) {
  adapter_->Record("SetStreamSource %u %s %u %u", stream, SetOrNull(buffer), offset, stride);
  return stream < sysMaxVertexStreams ? sysOk : sysErrInvalidCall;
}

sysResult sysRecordingDevice::SetIndices(sysIndexBuffer* buffer) {
  // The call line is the whole effect here and in the setters below, and null is accepted.
  adapter_->Record("SetIndices %s", SetOrNull(buffer));
  return sysOk;
}

sysResult sysRecordingDevice::SetVertexDeclaration(sysVertexDeclaration* declaration) {
  adapter_->Record("SetVertexDeclaration %s", SetOrNull(declaration));
  return sysOk;
}

sysResult sysRecordingDevice::SetVertexShader(sysVertexShader* shader) {
  adapter_->Record("SetVertexShader %s", SetOrNull(shader));
  return sysOk;
}

sysResult sysRecordingDevice::SetPixelShader(sysPixelShader* shader) {
  adapter_->Record("SetPixelShader %s", SetOrNull(shader));
  return sysOk;
}

sysResult sysRecordingDevice::EvictManagedResources() {
  // No resource is touched, and the live counts stay the same.
  adapter_->Record("EvictManagedResources");
  return sysOk;
}
