// D3D9Video's device life: creation, the reset path, presentation, the device
// listeners and shut-down.
#include "render/video/d3d9_video.h"

#include <algorithm>

#include "engine/log/log_hub.h"
#include "render/shaders/shader_instance.h"
#include "render/video/buffers.h"
#include "render/video/occlusion_query.h"
#include "render/video/qzt_decoder.h"
#include "render/video/video_window.h"

namespace {

// 128 registers of four floats, 16 bytes each, make 2048 bytes; the two constants must change
// together.
constexpr int32_t kPixelConstantBytes = 2048;
constexpr int32_t kPixelConstantRegisters = 128;
// Vertex constants emulated in software processing.
constexpr int32_t kSoftwareVertexConstants = 8192;

// Adapters whose vertex shaders are better run by the CPU.
bool PrefersSoftwareVertexShaders(uint32_t vendor, uint32_t device) {
  // Both ids have to match, so other adapters of the same vendor keep hardware vertex shaders.
  return (vendor == 0x1002 && device == 0x5157) || (vendor == 0x10DE && device == 0x0187);
}

std::string ShaderProfile(const char* prefix, uint32_t version) {
  const uint32_t major = std::min<uint32_t>(sysShaderVersionMajor(version), 2);
  return std::string(prefix) + "_" + std::to_string(major) + "_" + std::to_string(sysShaderVersionMinor(version));
}

// Not capped, unlike the profile: version 3.0 gives 30 although its profile string says 2_0.
int32_t ShaderVersionNumber(uint32_t version) {
  return static_cast<int32_t>(sysShaderVersionMajor(version) * 10 + sysShaderVersionMinor(version));
}

// Counts only the bits that carry colour for the 15-bit format, but the unused byte of X8R8G8B8 is
// included in its 32. Formats not listed report 4.
int32_t BitsOfDisplayFormat(uint32_t format) {
  switch (format) {
    case sysFmtR8G8B8: return 24;
    case sysFmtX8R8G8B8: return 32;
    case sysFmtR5G6B5: return 16;
    case sysFmtX1R5G5B5: return 15;
    case sysFmtP8: return 8;
    default: return 4;
  }
}

}  // namespace

qzVideo* CreateVideo() {
  RegisterTextureDecoders();
  return new D3D9Video(sysCreateGLAdapter());
}

D3D9Video::D3D9Video(std::unique_ptr<sysVideoAdapter> adapter) : adapter_(std::move(adapter)) {
  // Until the first SetGamma the ramp is the identity, so a reset re-applies
  // a neutral ramp.
  for (int i = 0; i < 256; ++i) {
    // Multiplying by 257 spreads 0 to 255 over the full 16 bits: 255 becomes 65535 and 128 becomes
    // 32896.
    const uint16_t v = static_cast<uint16_t>(i * 257);
    gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = v;
  }
  renderStates_.assign(sysRenderStateCount, 0xFDFDFDFDu);
  SetWireframe(false);
}

D3D9Video::~D3D9Video() {
  // Unbinding calls into the device, so it happens first, and only when one was made. The device
  // itself goes last, after everything created from it.
  if (device_) UnbindAll();
  // A debug-line shader that found its file is also in instances_ and is deleted with them below;
  // deleting it here too would free it twice.
  if (debugLine_ && !debugLine_->File()) delete debugLine_;
  DeleteShaderInstances();
  ReleaseDeviceQueries();
  // Handles outlive the video: they must not come back to it.
  for (qzOcclusionQuery* query : activeQueries_) query->video = nullptr;
  delete debugLineFormat_;
  FreeResources();
  device_.reset();
}

// Fills the present parameters, then makes the device on the first call and resets it on later
// ones. A null window means the one given before; without any, nothing happens. Both paths end in
// AfterCreateOrReset.
void D3D9Video::CreateOrReset(qzWindow* window, const qzVideoSize& size, std::vector<qzTexture*>* backBufferSlots) {
  if (window) {
    window_ = window;
  } else if (!window_) {
    return;
  }
  const size_t slotCount = backBufferSlots ? backBufferSlots->size() : 0;
  const qzVideoWindowFacts facts = ReadVideoWindowFacts(window_);
  params_ = sysPresentParameters{};
  params_.backBufferWidth = static_cast<uint32_t>(std::max(size.width, 0));
  params_.backBufferHeight = static_cast<uint32_t>(std::max(size.height, 0));
  params_.backBufferFormat = sysFmtA8R8G8B8;
  // One back buffer for each slot the caller wants filled, and at least one. Asking for slots also
  // makes the back buffers lockable.
  params_.backBufferCount = slotCount > 0 ? static_cast<uint32_t>(slotCount) : 1;
  params_.multiSampleType = 0;
  params_.swapEffect = sysSwapEffectDiscard;
  params_.deviceWindow = facts.handle;
  params_.windowed = !facts.fullScreen;
  params_.enableAutoDepthStencil = true;
  params_.autoDepthStencilFormat = sysFmtD24S8;
  params_.flags = sysPresentFlagDiscardDepthStencil | (slotCount > 0 ? sysPresentFlagLockableBackBuffer : 0u);
  params_.fullScreenRefreshRate = 0;
  params_.presentationInterval = sysPresentIntervalImmediate;

  if (device_) {
    // A zero width or height leaves the existing device as it is.
    if (size.width == 0 || size.height == 0) return;
    // A device that is still lost cannot be reset yet. Present tries again once the device reports
    // that it is ready.
    if (device_->TestCooperativeLevel() == sysErrDeviceLost) return;
    ResetDevice(size);
  } else if (!CreateDevice(size)) {
    return;
  }
  AfterCreateOrReset(size, backBufferSlots);
}

bool D3D9Video::CreateDevice(const qzVideoSize& size) {
  sysDeviceCaps adapterCaps;
  sysAdapterIdentifier identifier;
  adapter_->GetDeviceCaps(&adapterCaps);
  adapter_->GetAdapterIdentifier(&identifier);
  adapterDriver_ = qzWideFromUtf8(identifier.driver);
  adapterDescription_ = qzWideFromUtf8(identifier.description);
  vendorId_ = identifier.vendorId;
  deviceId_ = identifier.deviceId;

  uint32_t processing;
  // No vertex shader support, or an adapter on the list above, moves vertex shaders to the CPU.
  // Mixed processing is taken when the adapter can still transform and light in hardware, pure
  // software otherwise. The behaviour flags record which it was.
  if (sysShaderVersionMajor(adapterCaps.vertexShaderVersion) == 0 ||
      PrefersSoftwareVertexShaders(vendorId_, deviceId_)) {
    if (adapterCaps.devCaps & sysDevCapsHwTransformAndLight) {
      processing = sysCreateMixedVertexProcessing;
      behaviourFlags_ = (behaviourFlags_ | qzVideoHardwareTransformAndLight) &
                        ~static_cast<uint32_t>(qzVideoHardwareVertexProcessing);
    } else {
      processing = sysCreateSoftwareVertexProcessing;
      behaviourFlags_ &= ~static_cast<uint32_t>(qzVideoHardwareVertexProcessing | qzVideoHardwareTransformAndLight);
    }
    // The CPU path has its own, larger constant count; the hardware path below takes the adapter's
    // limit. The shadows allocated further down are sized from this, so it must be set before
    // them.
    vertexConstantCount_ = kSoftwareVertexConstants;
  } else {
    processing = sysCreateHardwareVertexProcessing;
    behaviourFlags_ |= qzVideoHardwareVertexProcessing | qzVideoHardwareTransformAndLight;
    vertexConstantCount_ = static_cast<int32_t>(adapterCaps.maxVertexShaderConst);
  }

  std::unique_ptr<sysVideoDevice> device;
  // Direct3D 9 lowers the calling thread's floating-point precision to single unless asked to
  // preserve it.
  const sysResult result =
      adapter_->CreateDevice(params_.deviceWindow, processing | sysCreateFpuPreserve, &params_, &device);
  if (!sysSucceeded(result) || !device) {
    // Nothing below may run without a device; the caller sees IsDeviceCreated false.
    LogWarning(g_logHub, "D3D9Video: Cannot create renderer.");
    deviceFailure_ =
        adapter_->CreateDeviceError().empty() ? "the device cannot be made" : adapter_->CreateDeviceError();
    if (!adapter_->CreateDeviceError().empty()) {
      LogWarning(g_logHub, "D3D9Video: %hs", adapter_->CreateDeviceError().c_str());
    }
    return false;
  }
  deviceFailure_.clear();
  // device_ is set only on success, so after a failure the next CreateOrReset tries creation
  // again.
  device_ = std::move(device);
  LogVerbose(g_logHub, "D3D9Video: Created renderer.");

  device_->GetDeviceCaps(&caps_);
  // One shadow register is 16 bytes, so 256 constants take 4096 bytes and the software count of
  // 8192 takes 131072. The 0xFD fill and the empty owners mean nothing is known to be on the
  // device.
  vertexConstants_.assign(static_cast<size_t>(vertexConstantCount_) * 16, 0xFD);
  vertexOwners_.assign(static_cast<size_t>(vertexConstantCount_), ConstantOwner{});
  pixelConstants_.assign(kPixelConstantBytes, 0xFD);
  pixelOwners_.assign(kPixelConstantRegisters, ConstantOwner{});

  pixelProfile_ = ShaderProfile("ps", caps_.pixelShaderVersion);
  vertexProfile_ = ShaderProfile("vs", caps_.vertexShaderVersion);
  pixelShaderVersion_ = ShaderVersionNumber(caps_.pixelShaderVersion);
  vertexShaderVersion_ = ShaderVersionNumber(caps_.vertexShaderVersion);
  LogVerbose(g_logHub, "D3D9Video: PixelShaderVersion = %hs", pixelProfile_);
  LogVerbose(g_logHub, "D3D9Video: VertexShaderVersion = %hs", vertexProfile_);

  backBufferWidth_ = size.width;
  backBufferHeight_ = size.height;
  // Debug lines: position, then a packed colour.
  debugLineFormat_ = CreateVertexFormat(
      {{0, 0, sysDeclTypeFloat3, 0, sysDeclUsagePosition, 0}, {0, 12, sysDeclTypeD3DColor, 0, sysDeclUsageColor, 0}});
  maxMipLevel_ = 0;
  return true;
}

// Runs in a fixed order: listeners let go of their own objects, then bindings, queries and
// default-pool resources are released, then the device is reset and everything is made again in
// turn. Direct3D 9 refuses a reset while default-pool resources exist.
void D3D9Video::ResetDevice(const qzVideoSize& size) {
  // Walks a copy, so a listener may add or remove listeners from its callback. One removed during
  // the walk is still called this time.
  for (qzDeviceListener* listener : std::vector<qzDeviceListener*>(listeners_)) {
    listener->OnDeviceLost(this);
  }
  UnbindAll();
  ReleaseDeviceQueries();
  ReleaseDefaultPool();
  if (!sysSucceeded(device_->Reset(&params_))) {
    // Resources are made again anyway; the next Present tests the device.
    LogWarning(g_logHub, "D3D9Video: Reset failed!");
  }
  // From here on runs even when the reset failed, so the listeners' lost and reset calls stay
  // paired.
  RecreateDeviceQueries();
  backBufferWidth_ = size.width;
  backBufferHeight_ = size.height;
  RestoreDefaultPool();
  // Some drivers skip a ramp equal to the one they hold; a changed first entry
  // forces the second call through.
  sysGammaRamp nudged = gamma_;
  // With the identity ramp the first entry goes from 0 to 255, which is enough to make the two
  // ramps differ.
  nudged.red[0] = static_cast<uint16_t>(255 - nudged.red[0]);
  device_->SetGammaRamp(nudged);
  device_->SetGammaRamp(gamma_);
  // Listeners come last, when the video's own resources and the gamma ramp are back in place.
  for (qzDeviceListener* listener : std::vector<qzDeviceListener*>(listeners_)) {
    listener->OnDeviceReset(this);
  }
}

// The common end of creation and reset: whatever was read from the old device state is read
// afresh, and the caches are marked unknown.
void D3D9Video::AfterCreateOrReset(const qzVideoSize& size, std::vector<qzTexture*>* backBufferSlots) {
  FillBackBufferSlots(backBufferSlots);
  deviceCreated_ = true;
  SetViewport(nullptr, qzRect{0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height)}, 0.0f, 1.0f);
  // Earlier format answers are dropped, so CheckFormat starts from an empty cache.
  formatChecks_.clear();
  // Cleared before asking, so a failed query leaves a null surface and an unknown format instead
  // of those from before the reset.
  backBufferSurface_ = nullptr;
  depthSurface_ = nullptr;
  backBufferFormat_ = depthFormat_ = sysFmtUnknown;
  if (sysSucceeded(device_->GetRenderTarget(0, &backBufferSurface_)) && backBufferSurface_) {
    backBufferFormat_ = backBufferSurface_->GetDesc().format;
  }
  if (sysSucceeded(device_->GetDepthStencilSurface(&depthSurface_)) && depthSurface_) {
    depthFormat_ = depthSurface_->GetDesc().format;
  }
  adapter_->GetAdapterDisplayMode(&displayMode_);
  // A reset puts device states back to their defaults. Shadows that kept the old values would make
  // the cached setters skip calls that are needed.
  InvalidateCaches();
  // A fresh or reset device draws to its own back buffer and depth surface, and null stands for
  // those here.
  currentRenderTarget_ = nullptr;
  currentDepthStencil_ = nullptr;
  ReadDisplayModes();
}

// Rebuilt on each create or reset. Only modes of the X8R8G8B8 format are asked for, and a mode
// that cannot be read is left out, so positions in the list need not match the adapter's mode
// numbers.
void D3D9Video::ReadDisplayModes() {
  displayModes_.clear();
  const uint32_t count = adapter_->GetAdapterModeCount(sysFmtX8R8G8B8);
  for (uint32_t i = 0; i < count; ++i) {
    sysDisplayMode mode;
    if (!sysSucceeded(adapter_->EnumAdapterModes(sysFmtX8R8G8B8, i, &mode))) continue;
    displayModes_.push_back(
        {static_cast<int32_t>(mode.width), static_cast<int32_t>(mode.height), BitsOfDisplayFormat(mode.format)});
  }
}

// Nothing stays bound across a reset: the device forgets its bindings, and a
// texture must never stay bound while something renders into it.
void D3D9Video::UnbindAll() {
  for (uint32_t stage = 0; stage < sysMaxTextureStages; ++stage) BindTexture(stage, nullptr);
  SetVertexBuffer(0, nullptr);
  SetIndexBuffer(nullptr);
  SetVertexFormat(nullptr);
  SetShader(nullptr, 0, 0);
  SetVertexShader(nullptr);
  SetPixelShader(nullptr);
}

// Fills the shadows with the unknown markers without changing their size, so CreateDevice must
// have sized the constant shadows first.
void D3D9Video::InvalidateCaches() {
  std::fill(renderStates_.begin(), renderStates_.end(), 0xFDFDFDFDu);
  std::fill(vertexConstants_.begin(), vertexConstants_.end(), 0xFD);
  std::fill(vertexOwners_.begin(), vertexOwners_.end(), ConstantOwner{});
  std::fill(pixelConstants_.begin(), pixelConstants_.end(), 0xFD);
  std::fill(pixelOwners_.begin(), pixelOwners_.end(), ConstantOwner{});
  InvalidateShaderCaches();
}

// Shows the frame, or recovers the device. It is also where a lost device is noticed, so it has to
// keep being called while nothing can be shown.
void D3D9Video::Present() {
  if (!device_) return;
  const sysResult level = device_->TestCooperativeLevel();
  if (level == sysOk) {
    device_->Present();
    // Collects finished occlusion queries once a frame without forcing a flush.
    PollQueries(false);
  } else if (level == sysErrDeviceNotReset) {
    // The device can be reset now: same window, same size and no back-buffer slots. This frame is
    // not shown; the next Present shows one if the reset worked.
    CreateOrReset(nullptr, qzVideoSize{backBufferWidth_, backBufferHeight_}, nullptr);
  } else {
    LogVerbose(g_logHub, "D3D9Video: Device is lost");
  }
}

// Duplicates are not filtered: a listener added twice is called twice, and each
// RemoveDeviceListener takes off one entry. Removing one that is not listed does nothing. The
// video does not own its listeners, so they must remove themselves before they are deleted.
void D3D9Video::AddDeviceListener(qzDeviceListener* listener) { listeners_.push_back(listener); }

void D3D9Video::RemoveDeviceListener(qzDeviceListener* listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it != listeners_.end()) listeners_.erase(it);
}
