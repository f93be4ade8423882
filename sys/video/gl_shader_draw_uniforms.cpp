// What a draw's program reads besides its vertices: the constant registers
// of bound shaders in one uniform buffer per stage, or the fixed-function
// state as the generated programs' uniforms.
#include <cmath>

#include "sys/shader/stage_names.h"
#include "sys/video/gl_shader_draw.h"

namespace {

// A Direct3D colour (0xAARRGGBB) as the (r, g, b, a) a shader reads.
void UnpackColour(uint32_t argb, float out[4]) {
  // For example 0xFF804020 gives about (0.502, 0.251, 0.125, 1.0). The alpha shift needs no mask,
  // since the value is unsigned and only eight bits remain.
  out[0] = ((argb >> 16) & 0xFF) / 255.0f;
  out[1] = ((argb >> 8) & 0xFF) / 255.0f;
  out[2] = (argb & 0xFF) / 255.0f;
  out[3] = (argb >> 24) / 255.0f;
}

void CopyColour(const sysColourValue& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// Sends the registers when they changed since the last draw, and binds them.
void UploadConstants(const sysGLFunctions& gl, GLuint& buffer, bool& dirty, const std::vector<uint8_t>& bytes,
                     GLuint binding) {
  // The buffer and the flag are references into the ShaderState, so the new name and the cleared
  // flag last until later draws.
  if (!buffer) gl.GenBuffers(1, &buffer);
  gl.BindBuffer(GL_UNIFORM_BUFFER, buffer);
  if (dirty) {
    // BufferData replaces the whole store, so the driver can give new memory while earlier draws
    // still read the old.
    gl.BufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_DYNAMIC_DRAW);
    dirty = false;
  }
  gl.BindBufferBase(GL_UNIFORM_BUFFER, binding, buffer);
}

}  // namespace

// The uniform calls act on the program in use, so PrepareDraw calls UseProgram first. These values
// are sent for bound and generated stages alike.
void sysGLDevice::SetDrawUniforms(const sysGLDrawProgram& program) {
  const auto rs = [this](uint32_t state) { return renderStates_[state]; };
  float shift[2];
  sysHalfPixelOffset(static_cast<int>(viewport_.width), static_cast<int>(viewport_.height), shift);
  gl.Uniform2f(program.halfPixel, shift[0], shift[1]);
  // 8 is Direct3D's always comparison, so with the test off every pixel passes.
  gl.Uniform1i(program.alphaFunc, rs(sysRsAlphaTestEnable) ? static_cast<GLint>(rs(sysRsAlphaFunc)) : 8);
  // The reference is sent on the 0 to 255 scale: 0x80 arrives as 128.0.
  gl.Uniform1f(program.alphaRef, static_cast<float>(rs(sysRsAlphaRef) & 0xFF));
}

// A bound shader reads its registers from the uniform buffer and nothing else here. For the
// generated stage everything is sent at each draw: uniforms belong to a program, and this one may
// have missed changes made while another was in use.
void sysGLDevice::SetVertexUniforms(ShaderState& s, const sysGLDrawProgram& program) {
  if (s.vertex) {
    UploadConstants(gl, s.vertexBuffer, s.vertexDirty, s.vertexConstants, sysVertexConstantBinding);
    return;
  }
  const auto rs = [this](uint32_t state) { return renderStates_[state]; };
  const sysGLFixedUniforms& u = program.fixed;
  float colour[4];
  // GL_FALSE sends the floats in memory order, so each stored row of four becomes a column of the
  // GLSL matrix.
  gl.UniformMatrix4fv(u.world, 1, GL_FALSE, s.world);
  gl.UniformMatrix4fv(u.view, 1, GL_FALSE, s.view);
  gl.UniformMatrix4fv(u.projection, 1, GL_FALSE, s.projection);
  gl.UniformMatrix4fv(u.textureMatrix, 8, GL_FALSE, &s.texture[0][0]);
  const std::pair<GLint, const sysColourValue*> material[] = {{u.materialDiffuse, &s.material.diffuse},
                                                              {u.materialAmbient, &s.material.ambient},
                                                              {u.materialSpecular, &s.material.specular},
                                                              {u.materialEmissive, &s.material.emissive}};
  for (const auto& m : material) {
    CopyColour(*m.second, colour);
    gl.Uniform4fv(m.first, 1, colour);
  }
  gl.Uniform1f(u.materialPower, s.material.power);
  UnpackColour(rs(sysRsAmbient), colour);
  gl.Uniform4fv(u.ambient, 1, colour);

  float diffuse[8][4], specular[8][4], ambient[8][4], attenuation[8][4];
  float position[8][3], direction[8][3], spot[8][3];
  // All eight lights are sent, even those that are off; the stage's key already records which ones
  // count.
  for (int j = 0; j < 8; ++j) {
    const sysLight& l = s.lights[j];
    CopyColour(l.diffuse, diffuse[j]);
    CopyColour(l.specular, specular[j]);
    CopyColour(l.ambient, ambient[j]);
    std::memcpy(position[j], l.position, sizeof position[j]);
    std::memcpy(direction[j], l.direction, sizeof direction[j]);
    // The range travels as the fourth component beside the three attenuation factors.
    const float a[4] = {l.attenuation0, l.attenuation1, l.attenuation2, l.range};
    std::memcpy(attenuation[j], a, sizeof a);
    // Theta and phi are full cone angles in radians, so half of each is the angle from the axis.
    // The cosines are taken once here instead of for each vertex: a phi of 90 degrees gives cos
    // 45, about 0.707.
    const float cone[3] = {l.falloff, std::cos(l.theta / 2), std::cos(l.phi / 2)};
    std::memcpy(spot[j], cone, sizeof cone);
  }
  gl.Uniform4fv(u.lightDiffuse, 8, &diffuse[0][0]);
  gl.Uniform4fv(u.lightSpecular, 8, &specular[0][0]);
  gl.Uniform4fv(u.lightAmbient, 8, &ambient[0][0]);
  gl.Uniform3fv(u.lightPosition, 8, &position[0][0]);
  gl.Uniform3fv(u.lightDirection, 8, &direction[0][0]);
  gl.Uniform4fv(u.lightAttenuation, 8, &attenuation[0][0]);
  gl.Uniform3fv(u.lightSpot, 8, &spot[0][0]);

  UnpackColour(rs(sysRsFogColor), colour);
  gl.Uniform4fv(u.fogColour, 1, colour);
  // Both distances are floats stored as bits in their render states.
  gl.Uniform2f(u.fogRange, sysFloatFromBits(rs(sysRsFogStart)), sysFloatFromBits(rs(sysRsFogEnd)));
  const float screen[4] = {static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
                           static_cast<float>(viewport_.width), static_cast<float>(viewport_.height)};
  gl.Uniform4fv(u.screenViewport, 1, screen);
}

void sysGLDevice::SetPixelUniforms(ShaderState& s, const sysGLDrawProgram& program) {
  if (s.pixel) {
    UploadConstants(gl, s.pixelBuffer, s.pixelDirty, s.pixelConstants, sysPixelConstantBinding);
    return;
  }
  // Only the texture factor is left to send. The fog colour comes from SetVertexUniforms, and when
  // a bound vertex shader skips that, FixedPixelStage has left fog out of the text.
  float factor[4];
  UnpackColour(renderStates_[sysRsTextureFactor], factor);
  gl.Uniform4fv(program.fixed.textureFactor, 1, factor);
}
