// D3D9Video's per-frame work: scene begin/clear/end, viewport, render-target
// and depth-stencil binding, the render-state cache, gamma and format checks.
#include <algorithm>
#include <cstring>

#include "render/shaders/shader_instance.h"
#include "render/video/d3d9_video.h"
#include "render/video/depth_stencil.h"
#include "render/video/texture.h"

namespace {

// Depth formats are checked as depth-stencil usage, never as render targets.
bool IsDepthFormat(uint32_t format) { return format == sysFmtD32 || format == sysFmtD24S8 || format == sysFmtD16; }

// The test is written as a negation so that NaN, which fails every comparison, also returns 0.
// Both ends are handled before the cast because converting a float that doesn't fit in uint32_t is
// undefined in C++. Inside the range the fraction is dropped: 639.9 gives 639.
uint32_t ViewportValue(float v) {
  // Truncated toward zero; a negative edge or extent means nothing on screen.
  if (!(v > 0.0f)) return 0;
  // 4294967040 is 2^32 - 256, the largest float below 2^32, and equals 0xFFFFFF00. The next float
  // up would no longer fit the cast.
  if (v >= 4294967040.0f) return 0xFFFFFF00u;
  return static_cast<uint32_t>(v);
}

// Input outside the ramp's range is pulled back into it, so a bad setting can
// never write outside the 256 entries.
float Clamped(float v, float high) {
  // NaN lands here too. Testing v <= 0 instead would let it through to the integer casts in
  // SetGamma.
  if (!(v > 0.0f)) return 0.0f;
  return v > high ? high : v;
}

}  // namespace

// Skipping equal values is right only while renderStates_ matches the device, so state changes
// must go through here. The cache is written even with no device, and an index past its end is
// ignored.
void D3D9Video::SetRenderState(uint32_t state, uint32_t value) {
  if (state >= renderStates_.size() || renderStates_[state] == value) return;
  renderStates_[state] = value;
  if (device_) device_->SetRenderState(state, value);
}

// Sampler settings are sent only when a texture is newly bound. Changing a filter or address mode
// on a texture that already occupies the stage doesn't reach the device through this call, because
// the early return comes first.
void D3D9Video::BindTexture(uint32_t stage, qzTexture* texture) {
  if (stage >= sysMaxTextureStages || boundTextures_[stage] == texture) return;
  statistics_.TextureSwitches += 1;
  // Only 2-D, cube and volume handles stand for a device texture; a face,
  // slice or surface handle leaves the stage empty.
  qzTexture* resolved = texture ? texture->Resolve() : nullptr;
  // Relies on the order of the kind values: the bindable kinds must not come after
  // qzTextureKindVolume.
  if (resolved && resolved->Kind() > qzTextureKindVolume) resolved = nullptr;
  boundTextures_[stage] = resolved;
  if (!device_) return;
  device_->SetTexture(stage, resolved ? resolved->DeviceTexture() : nullptr);
  if (!resolved) return;
  uint32_t bias;
  // The sampler state takes a 32-bit value but reads it as the bits of a float, so the bits are
  // copied, not converted: -1.0f goes out as 0xBF800000.
  std::memcpy(&bias, &resolved->lodBias, sizeof(bias));
  SetSamplerState(stage, sysSampAddressU, resolved->addressU);
  SetSamplerState(stage, sysSampAddressV, resolved->addressV);
  SetSamplerState(stage, sysSampAddressW, resolved->addressW);
  SetSamplerState(stage, sysSampMinFilter, resolved->minFilter);
  SetSamplerState(stage, sysSampMagFilter, resolved->magFilter);
  SetSamplerState(stage, sysSampMipFilter, resolved->mipFilter);
  SetSamplerState(stage, sysSampMipMapLodBias, bias);
  SetSamplerState(stage, sysSampMaxAnisotropy, resolved->maxAnisotropy);
  // This limit belongs to the video, not the texture. In D3D9 it names the finest level that may
  // be used, so 2 keeps levels 0 and 1 from being sampled.
  SetSamplerState(stage, sysSampMaxMipLevel, static_cast<uint32_t>(maxMipLevel_));
}

void D3D9Video::BeginScene() {
  if (!device_) return;
  if (renderStates_[sysRsCullMode] != sysCullNone) SetRenderState(sysRsCullMode, sysCullNone);
  device_->BeginScene();
  // Counters restart here, so TextureSwitches covers the binds since the latest BeginScene.
  statistics_ = qzVideoStatistics{};
  SetRenderState(sysRsFillMode, IsWireframe() ? sysFillWireframe : sysFillSolid);
}

void D3D9Video::Clear(uint32_t flags, const qzColour& colour, float depth, uint32_t stencil) {
  if (!device_) return;
  // Flag bits other than these three are dropped before the device sees them.
  device_->Clear(flags & (qzClearTarget | qzClearDepth | qzClearStencil), PackColour(colour), depth, stencil);
}

void D3D9Video::EndScene() {
  if (device_) device_->EndScene();
}

void D3D9Video::SetViewport(qzShaderParams* params, const qzRect& rect, float minZ, float maxZ) {
  if (params && device_) {
    // A null params keeps the current source, which lets SetRenderTarget reset the viewport
    // without disturbing the debug lines.
    debugLineParams_ = params;
    if (debugLine_) debugLine_->SetParameterSource(params);
  }
  viewport_ = rect;
  // The difference is truncated, not each edge: left 0.5 and right 100.25 give a width of 99 at x
  // 0. A reversed rectangle gives 0.
  viewportWidth_ = static_cast<int32_t>(ViewportValue(rect.right - rect.left));
  viewportHeight_ = static_cast<int32_t>(ViewportValue(rect.bottom - rect.top));
  if (!device_) return;
  sysViewport viewport;
  viewport.x = ViewportValue(rect.left);
  viewport.y = ViewportValue(rect.top);
  viewport.width = static_cast<uint32_t>(viewportWidth_);
  viewport.height = static_cast<uint32_t>(viewportHeight_);
  viewport.minZ = minZ;
  viewport.maxZ = maxZ;
  device_->SetViewport(viewport);
}

void D3D9Video::SetRenderTarget(qzTexture* texture) {
  // Replaces the top entry of the stack without pushing, so the stack must not be empty.
  renderTargets_.back() = texture;
  // A texture must never stay bound while it is rendered into.
  for (uint32_t stage = 0; stage < sysMaxTextureStages; ++stage) BindTexture(stage, nullptr);
  currentRenderTarget_ = texture;
  if (!device_) return;
  if (!texture) {
    // D3D9 resets the viewport to the full target when target 0 changes, so SetViewport has to
    // come after this call; it also keeps the recorded viewport in step.
    if (backBufferSurface_) device_->SetRenderTarget(0, backBufferSurface_);
    SetViewport(nullptr,
                qzRect{0.0f, 0.0f, static_cast<float>(backBufferWidth_), static_cast<float>(backBufferHeight_)}, 0.0f,
                1.0f);
    return;
  }
  // 2-D textures give level 0, cube faces their face's level 0, surface
  // handles their surface; other kinds set nothing.
  const qzTextureKind kind = texture->Kind();
  if (kind == qzTextureKind2D || kind == qzTextureKindCubeFace || kind == qzTextureKindSurface) {
    if (sysVideoSurface* surface = texture->RenderSurface()) device_->SetRenderTarget(0, surface);
  }
  const qzVector2 size = texture->GetImageSize();
  SetViewport(nullptr, qzRect{0.0f, 0.0f, size.x, size.y}, 0.0f, 1.0f);
}

void D3D9Video::SetDepthStencil(qzDepthStencil* surface) {
  depthStencils_.back() = surface;
  currentDepthStencil_ = surface;
  if (!device_) return;
  if (!surface) {
    if (depthSurface_) device_->SetDepthStencilSurface(depthSurface_);
    return;
  }
  // The cast is unchecked, so each object passed in must really be a qzDepthStencilSurface. After
  // its Release the device is handed null.
  auto* own = static_cast<qzDepthStencilSurface*>(surface);
  device_->SetDepthStencilSurface(own->surface.get());
}

// The lowest n entries stay at the black level, the highest n are full, and the middle rises. With
// clip 0.25, n is 64: entries 0 to 63 are flat, 64 to 191 rise and 192 to 255 are 65535.
int32_t D3D9Video::SetGamma(float blackLevel, float clip) {
  const int32_t c = static_cast<int32_t>(Clamped(blackLevel, 1.0f) * 65535.0f);
  const int32_t n = static_cast<int32_t>(Clamped(clip, 1.0f) * 256.0f);
  uint16_t ramp[256];
  for (int32_t i = 0; i < n; ++i) ramp[i] = static_cast<uint16_t>(c);
  // False from n = 128 upward, which also keeps d from being zero in the division. The last loop
  // then overwrites part of the flat section: n = 192 leaves only entries 0 to 63 at c.
  if (n < 256 - n) {
    const int32_t d = 256 - 2 * n;
    for (int32_t k = 0; k < d; ++k) {
      // The slope spans the full range whatever c is, so a raised black level reaches the top
      // early: c = 32767 with d = 256 gets to 65535 at k = 128. Without the min, later values
      // would wrap in 16 bits.
      ramp[n + k] = static_cast<uint16_t>(std::min(c + (k * 65536) / d, 65535));
    }
  }
  for (int32_t i = std::max(256 - n, 0); i < 256; ++i) ramp[i] = 65535;
  std::copy(ramp, ramp + 256, gamma_.red);
  std::copy(ramp, ramp + 256, gamma_.green);
  std::copy(ramp, ramp + 256, gamma_.blue);
  // The ramp is already stored in gamma_ at this point, even though the call reports an error.
  if (!device_) return sysErrInvalidCall;
  device_->SetGammaRamp(gamma_);
  return sysOk;
}

bool D3D9Video::CheckFormat(uint32_t usage, uint32_t resourceType, uint32_t format) {
  // Done before the lookup, so a depth format asked for as a render target or as depth-stencil
  // shares one cache entry.
  if (IsDepthFormat(format) && (usage & sysUsageRenderTarget)) {
    usage = (usage & ~static_cast<uint32_t>(sysUsageRenderTarget)) | sysUsageDepthStencil;
  }
  for (const FormatCheck& check : formatChecks_) {
    if (check.usage == usage && check.type == resourceType && check.format == format) {
      return sysSucceeded(check.result);
    }
  }
  // Refusals are cached like successes. The display format isn't part of the key, so an entry
  // holds only for the displayMode_.format it was asked with.
  const sysResult result = adapter_->CheckDeviceFormat(displayMode_.format, usage, resourceType, format);
  formatChecks_.push_back({usage, resourceType, format, result});
  return sysSucceeded(result);
}
