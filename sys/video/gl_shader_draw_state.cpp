// The OpenGL device's shader state as the renderer sets it: bound shaders,
// constant registers, texture-stage states, transforms, material and lights,
// kept until a draw takes them.
#include <memory>

#include "sys/video/gl_shader_draw.h"

namespace {
// The identity reads the same by rows and by columns, so it suits either matrix order.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}  // namespace

// Members not set here keep their initialisers: the registers and the remaining stage states are
// zero, the lights are off, and both dirty flags are set so that the first draw uploads.
sysGLDevice::ShaderState::ShaderState() {
  std::memcpy(world, kIdentity, sizeof world);
  std::memcpy(view, kIdentity, sizeof view);
  std::memcpy(projection, kIdentity, sizeof projection);
  for (auto& t : texture) std::memcpy(t, kIdentity, sizeof t);
  // Direct3D's stage defaults: stage 0 modulates texture and diffuse and
  // takes the texture's alpha; the others are off.
  for (uint32_t s = 0; s < 8; ++s) {
    stages[s][sysTssColorOp] = s == 0 ? sysTopModulate : sysTopDisable;
    stages[s][sysTssAlphaOp] = s == 0 ? sysTopSelectArg1 : sysTopDisable;
    stages[s][sysTssColorArg1] = stages[s][sysTssAlphaArg1] = sysTaTexture;
    stages[s][sysTssColorArg2] = stages[s][sysTssAlphaArg2] = sysTaCurrent;
    stages[s][sysTssColorArg0] = stages[s][sysTssAlphaArg0] = sysTaCurrent;
    stages[s][sysTssResultArg] = sysTaCurrent;
    // Each stage starts with the coordinate set of its own number.
    stages[s][sysTssTexCoordIndex] = s;
  }
}

// The state is made at first use, so the setters work before any draw. The reference is good until
// ResetShaderState or FreeShaderState deletes the object.
sysGLDevice::ShaderState& sysGLDevice::Shading() {
  if (!shaderState_) shaderState_ = new ShaderState;
  return *shaderState_;
}

// Deletes the OpenGL objects of both states, either of which may be null. The context must already
// be current, as nothing here makes it so. Bound shaders are not deleted: the state only points to
// them.
void sysGLDevice::FreeShaderState() {
  for (ShaderState** state : {&shaderState_, &builtInState_}) {
    if (!*state) continue;
    ShaderState& s = **state;
    for (auto& p : s.programs) gl.DeleteProgram(p.second.name);
    // Entries left at 0 by a failed compile do no harm, as OpenGL ignores deleting name 0.
    for (auto& v : s.fixedVertex) gl.DeleteShader(v.second);
    for (auto& f : s.fixedPixel) gl.DeleteShader(f.second);
    if (s.vertexBuffer) gl.DeleteBuffers(1, &s.vertexBuffer);
    if (s.pixelBuffer) gl.DeleteBuffers(1, &s.pixelBuffer);
    delete *state;
    *state = nullptr;
  }
}

// Returns the settings to their defaults but keeps the compiled stages, programs and buffers. They
// must be moved over before the delete, because destroying a ShaderState frees no OpenGL object.
// The new dirty flags are set, so the kept buffers get the zeroed registers at the next draw that
// uses them.
void sysGLDevice::ResetShaderState() {
  if (!shaderState_) return;
  auto fresh = std::make_unique<ShaderState>();
  fresh->fixedVertex.swap(shaderState_->fixedVertex);
  fresh->fixedPixel.swap(shaderState_->fixedPixel);
  fresh->programs.swap(shaderState_->programs);
  std::swap(fresh->vertexBuffer, shaderState_->vertexBuffer);
  std::swap(fresh->pixelBuffer, shaderState_->pixelBuffer);
  delete shaderState_;
  shaderState_ = fresh.release();
}

// Null unbinds the shader, and draws go back to the generated stage. A non-null shader that fails
// the cast is of another kind and is refused. The bare pointer is kept, so the shader must outlive
// its binding.
sysResult sysGLDevice::SetVertexShader(sysVertexShader* shader) {
  auto* glShader = dynamic_cast<sysGLVertexShader*>(shader);
  if (shader && !glShader) return sysErrInvalidCall;
  Shading().vertex = glShader;
  return sysOk;
}

sysResult sysGLDevice::SetPixelShader(sysPixelShader* shader) {
  auto* glShader = dynamic_cast<sysGLPixelShader*>(shader);
  if (shader && !glShader) return sysErrInvalidCall;
  Shading().pixel = glShader;
  return sysOk;
}

sysResult sysGLDevice::SetVertexShaderConstants(uint32_t offset, const void* data, uint32_t size) {
  ShaderState& s = Shading();
  // Offset and size are in bytes. Subtracting after the first test avoids a sum that could wrap:
  // of the 4096 bytes, offset 4080 takes 16 more but not 32.
  if (offset > s.vertexConstants.size() || size > s.vertexConstants.size() - offset) return sysErrInvalidCall;
  std::memcpy(s.vertexConstants.data() + offset, data, size);
  s.vertexDirty = true;
  return sysOk;
}

sysResult sysGLDevice::SetPixelShaderConstants(uint32_t offset, const void* data, uint32_t size) {
  ShaderState& s = Shading();
  if (offset > s.pixelConstants.size() || size > s.pixelConstants.size() - offset) return sysErrInvalidCall;
  std::memcpy(s.pixelConstants.data() + offset, data, size);
  s.pixelDirty = true;
  return sysOk;
}

sysResult sysGLDevice::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
  if (stage >= 8 || state >= sysTextureStageStateCount) return sysErrInvalidCall;
  Shading().stages[stage][state] = value;
  return sysOk;
}

sysResult sysGLDevice::SetTransform(uint32_t state, const float* matrix) {
  ShaderState& s = Shading();
  // The texture matrices follow one another: sysTsTexture0 + 3 selects texture[3], and
  // sysTsTexture0 + 8 is refused.
  float* target = state == sysTsWorld                                   ? s.world
                  : state == sysTsView                                  ? s.view
                  : state == sysTsProjection                            ? s.projection
                  : state >= sysTsTexture0 && state < sysTsTexture0 + 8 ? s.texture[state - sysTsTexture0]
                                                                        : nullptr;
  if (!target) return sysErrInvalidCall;
  std::memcpy(target, matrix, 16 * sizeof(float));
  return sysOk;
}

sysResult sysGLDevice::SetMaterial(const sysMaterial& material) {
  Shading().material = material;
  return sysOk;
}

// Setting a light does not switch it on; LightEnable does that on its own, in either order.
sysResult sysGLDevice::SetLight(uint32_t index, const sysLight& light) {
  if (index >= 8) return sysErrInvalidCall;
  Shading().lights[index] = light;
  return sysOk;
}

sysResult sysGLDevice::LightEnable(uint32_t index, bool enable) {
  if (index >= 8) return sysErrInvalidCall;
  Shading().lightOn[index] = enable;
  return sysOk;
}
