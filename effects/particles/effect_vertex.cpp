#include "effects/particles/effect_vertex.h"

#include <cstring>

#include "render/video/buffers.h"
#include "render/video/video.h"
#include "sys/video/device_values.h"

namespace {

float Clamp01(float c) { return c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f; }

}  // namespace

int32_t EffectVertexSize(bool floatColour) { return floatColour ? 36 : 24; }

std::vector<qzVertexElement> EffectVertexElements(bool floatColour) {
  const uint16_t uvOffset = floatColour ? 28 : 16;
  return {
      {0, 0, sysDeclTypeFloat3, 0, sysDeclUsagePosition, 0},
      {0, 12, static_cast<uint8_t>(floatColour ? sysDeclTypeFloat4 : sysDeclTypeD3DColor), 0, sysDeclUsageColor, 0},
      {0, uvOffset, sysDeclTypeFloat2, 0, sysDeclUsageTexCoord, 0},
  };
}

uint32_t PackClampedColour(const qzColour& c) {
  return PackColour(qzColour{Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a)});
}

uint8_t* WriteEffectVertex(uint8_t* out, bool floatColour, const qzVector3& p, const qzColour& c, float u, float v) {
  const float position[3] = {p.x, p.y, p.z};
  std::memcpy(out, position, 12);
  out += 12;
  if (floatColour) {
    const float colour[4] = {c.r, c.g, c.b, c.a};
    std::memcpy(out, colour, 16);
    out += 16;
  } else {
    // Memory order blue, green, red, alpha: the little-endian packed value.
    const uint32_t packed = PackClampedColour(c);
    const uint8_t bytes[4] = {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                              static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
    std::memcpy(out, bytes, 4);
    out += 4;
  }
  const float uv[2] = {u, v};
  std::memcpy(out, uv, 8);
  return out + 8;
}

qzIndexBuffer* MakeQuadIndexBuffer(qzVideo* video, int32_t quads) {
  if (!video || quads <= 0) return nullptr;
  qzIndexBuffer* buffer = video->CreateIndexBuffer(6 * quads, 4 * quads, false, true);
  if (!buffer) return nullptr;
  auto* indices = static_cast<uint16_t*>(buffer->Lock(qzRange{0, 6 * quads}, 0));
  if (indices) {
    static const uint16_t kPattern[6] = {0, 1, 2, 1, 3, 2};
    for (int32_t q = 0; q < quads; ++q)
      for (int i = 0; i < 6; ++i) indices[6 * q + i] = static_cast<uint16_t>(4 * q + kPattern[i]);
    buffer->Unlock();
  }
  return buffer;
}
