// The render states a Direct3D 9 device starts with.
#include "sys/video/device_shaders.h"

std::vector<uint32_t> sysDefaultRenderStates() {
  // States missing from the table below keep this 0, sysRsAlphaBlendEnable and sysRsFogStart among
  // them.
  std::vector<uint32_t> states(sysRenderStateCount, 0);
  const float one = 1.0f;
  uint32_t oneBits = 0;
  static_assert(sizeof oneBits == sizeof one, "32-bit floats");
  // Float states travel as raw bits in a uint32_t: 1.0f is stored as 0x3F800000, whereas a plain
  // conversion would store the integer 1, which reads back as a tiny float.
  __builtin_memcpy(&oneBits, &one, sizeof one);
  const struct {
    uint32_t state;
    uint32_t value;
  } defaults[] = {
      {sysRsZEnable, 1},
      {sysRsFillMode, sysFillSolid},
      {sysRsShadeMode, 2},
      {sysRsZWriteEnable, 1},
      {sysRsLastPixel, 1},
      {sysRsSrcBlend, 2},
      {sysRsDestBlend, 1},
      {sysRsCullMode, sysCullCCW},
      {sysRsZFunc, 4},
      {sysRsAlphaFunc, 8},
      {sysRsFogEnd, oneBits},
      {sysRsFogDensity, oneBits},
      {sysRsStencilFail, 1},
      {sysRsStencilZFail, 1},
      {sysRsStencilPass, 1},
      {sysRsStencilFunc, 8},
      {sysRsStencilMask, 0xFFFFFFFFu},
      {sysRsStencilWriteMask, 0xFFFFFFFFu},
      {sysRsTextureFactor, 0xFFFFFFFFu},
      {sysRsClipping, 1},
      {sysRsLighting, 1},
      {sysRsColorVertex, 1},
      {sysRsLocalViewer, 1},
      {sysRsDiffuseMaterialSource, 1},
      {sysRsSpecularMaterialSource, 2},
      {sysRsColorWriteEnable, 0xF},
      {sysRsBlendOp, 1},
      {sysRsCcwStencilFail, 1},
      {sysRsCcwStencilZFail, 1},
      {sysRsCcwStencilPass, 1},
      {sysRsCcwStencilFunc, 8},
      {sysRsSrcBlendAlpha, 2},
      {sysRsDestBlendAlpha, 1},
      {sysRsBlendOpAlpha, 1},
  };
  // The state number is the index, unchecked, so a state added to the table must be below
  // sysRenderStateCount; sysRsBlendOpAlpha, 209, fills the last slot. Each state is listed once,
  // so the table's order does not matter.
  for (const auto& d : defaults) states[d.state] = d.value;
  return states;
}
