// The device's own textured draw, for tests of textures, buffers and
// declarations that need no shader program of the engine's: the
// fixed-function pipeline in a new device's texture-stage state (stage 0
// shows its texture) over plain render states, all put back afterwards.
#include <utility>

#include "sys/video/gl_device.h"
#include "sys/video/gl_resources.h"

bool sysGLDevice::DrawBuiltIn(uint32_t primitiveType, uint32_t startVertex, uint32_t primitiveCount) {
  const struct {
    uint32_t state;
    uint32_t value;
  } plain[] = {{sysRsZEnable, 0},         {sysRsCullMode, sysCullNone}, {sysRsAlphaBlendEnable, 0},
               {sysRsAlphaTestEnable, 0}, {sysRsStencilEnable, 0},      {sysRsFogEnable, 0}};
  uint32_t kept[sizeof plain / sizeof plain[0]];
  for (size_t i = 0; i < sizeof plain / sizeof plain[0]; ++i) {
    kept[i] = renderStates_[plain[i].state];
    renderStates_[plain[i].state] = plain[i].value;
  }
  std::swap(shaderState_, builtInState_);
  const bool drawn = DrawPrimitive(primitiveType, startVertex, primitiveCount) == sysOk;
  std::swap(shaderState_, builtInState_);
  for (size_t i = 0; i < sizeof plain / sizeof plain[0]; ++i) renderStates_[plain[i].state] = kept[i];
  return drawn;
}

bool sysDrawBuiltIn(sysVideoDevice* device, uint32_t primitiveType, uint32_t startVertex, uint32_t primitiveCount) {
  auto* gl = dynamic_cast<sysGLDevice*>(device);
  return gl && gl->DrawBuiltIn(primitiveType, startVertex, primitiveCount);
}
