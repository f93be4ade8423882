// The shared part of every video object: the render-target and depth-stencil
// stacks and the engine's texture-format numbers.
#include "render/video/video.h"

#include "sys/video/device_values.h"

namespace {
const uint32_t kD3DFormats[] = {
    sysFmtA8R8G8B8, sysFmtX8R8G8B8,      sysFmtR8G8B8,        sysFmtA8,  sysFmtDXT1,  sysFmtDXT3, sysFmtDXT5,
    sysFmtR32F,     sysFmtA16B16G16R16F, sysFmtA32B32G32R32F, sysFmtD32, sysFmtD24S8, sysFmtD16,
};
constexpr int32_t kFormatCount = sizeof(kD3DFormats) / sizeof(kD3DFormats[0]);
}  // namespace

uint32_t D3DFormatFromTextureFormat(int32_t format) {
  if (format < 0 || format >= kFormatCount) return sysFmtUnknown;
  return kD3DFormats[format];
}

int32_t TextureFormatFromD3DFormat(uint32_t d3dFormat) {
  for (int32_t i = 0; i < kFormatCount; ++i) {
    if (kD3DFormats[i] == d3dFormat) return i;
  }
  return qzTextureFormatUnknown;
}

// Each stack starts with one null entry (the back buffer, the device's own
// depth surface), so Set always has a top to replace.
qzVideo::qzVideo() : renderTargets_(1, nullptr), depthStencils_(1, nullptr) {}

qzVideo::~qzVideo() = default;

void qzVideo::PushRenderTarget(qzTexture* texture) {
  renderTargets_.push_back(texture);
  SetRenderTarget(texture);
}

qzTexture* qzVideo::PopRenderTarget() {
  // An unpaired pop keeps the bottom entry rather than emptying the stack.
  if (renderTargets_.size() > 1) renderTargets_.pop_back();
  qzTexture* top = renderTargets_.back();
  SetRenderTarget(top);
  return top;
}

void qzVideo::PushDepthStencil(qzDepthStencil* surface) {
  depthStencils_.push_back(surface);
  SetDepthStencil(surface);
}

qzDepthStencil* qzVideo::PopDepthStencil() {
  if (depthStencils_.size() > 1) depthStencils_.pop_back();
  qzDepthStencil* top = depthStencils_.back();
  SetDepthStencil(top);
  return top;
}

void qzVideo::SetWireframe(bool on) {
  if (on) {
    behaviourFlags_ |= qzVideoWireframe;
  } else {
    behaviourFlags_ &= ~static_cast<uint32_t>(qzVideoWireframe);
  }
}

namespace {
uint32_t PackChannel(float channel) {
  const double v = static_cast<double>(channel) * 255.0;
  // Out-of-range input (NaN, huge) packs as 0 instead of overflowing the conversion.
  if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFF;
}
}  // namespace

uint32_t PackColour(const qzColour& colour) {
  return PackChannel(colour.a) << 24 | PackChannel(colour.r) << 16 | PackChannel(colour.g) << 8 | PackChannel(colour.b);
}
