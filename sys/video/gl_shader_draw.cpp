// The OpenGL device's draws: the bound shaders (or the fixed-function
// programs generated for the current state), the constant registers in one
// uniform buffer per stage, the vertex attributes at their usage locations,
// and the render states Direct3D applies to every draw.
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "sys/shader/fixed_function.h"
#include "sys/shader/stage_names.h"
#include "sys/video/gl_resources.h"
#include "sys/video/gl_shaders.h"

namespace {

constexpr uint32_t kVertexConstantBytes = 256 * 16;
constexpr uint32_t kPixelConstantBytes = 2048;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Program {
  GLuint name = 0;
  GLint halfPixel = -1;
  GLint alphaFunc = -1;
  GLint alphaRef = -1;
};

template <class Key>
std::string KeyBytes(const Key& key) {
  return std::string(reinterpret_cast<const char*>(&key), sizeof key);
}

GLenum Compare(uint32_t d3d) { return d3d >= 1 && d3d <= 8 ? GL_NEVER + (d3d - 1) : GL_ALWAYS; }

GLenum Blend(uint32_t d3d) {
  switch (d3d) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5:
    case 12: return GL_SRC_ALPHA;
    case 6:
    case 13: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    case 14: return GL_CONSTANT_COLOR;
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

GLenum BlendOp(uint32_t d3d) {
  switch (d3d) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum StencilOp(uint32_t d3d) {
  static const GLenum kOps[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                                GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return d3d <= 8 ? kOps[d3d] : GL_KEEP;
}

GLenum Mode(uint32_t type, uint32_t primitives, GLsizei* count) {
  switch (type) {
    case sysPrimPointList: *count = static_cast<GLsizei>(primitives); return GL_POINTS;
    case sysPrimLineList: *count = static_cast<GLsizei>(primitives * 2); return GL_LINES;
    case sysPrimLineStrip: *count = static_cast<GLsizei>(primitives + 1); return GL_LINE_STRIP;
    case sysPrimTriangleList: *count = static_cast<GLsizei>(primitives * 3); return GL_TRIANGLES;
    case sysPrimTriangleStrip: *count = static_cast<GLsizei>(primitives + 2); return GL_TRIANGLE_STRIP;
    case sysPrimTriangleFan: *count = static_cast<GLsizei>(primitives + 2); return GL_TRIANGLE_FAN;
    default: *count = 0; return GL_POINTS;
  }
}

float Float(uint32_t bits) {
  float f = 0.0f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Components a vertex element type gives its attribute.
uint32_t Components(uint32_t type) {
  switch (type) {
    case sysDeclTypeFloat1: return 1;
    case sysDeclTypeFloat2:
    case sysDeclTypeShort2:
    case sysDeclTypeShort2N:
    case sysDeclTypeUShort2N:
    case sysDeclTypeFloat16x2: return 2;
    case sysDeclTypeFloat3:
    case sysDeclTypeUDec3:
    case sysDeclTypeDec3N: return 3;
    default: return 4;
  }
}

}  // namespace

struct sysGLDevice::ShaderState {
  sysGLVertexShader* vertex = nullptr;
  sysGLPixelShader* pixel = nullptr;
  std::vector<uint8_t> vertexConstants = std::vector<uint8_t>(kVertexConstantBytes, 0);
  std::vector<uint8_t> pixelConstants = std::vector<uint8_t>(kPixelConstantBytes, 0);
  GLuint vertexBuffer = 0;
  GLuint pixelBuffer = 0;
  bool vertexDirty = true;
  bool pixelDirty = true;
  uint32_t stages[8][sysTextureStageStateCount] = {};
  float world[16], view[16], projection[16], texture[8][16];
  sysMaterial material;
  sysLight lights[8];
  bool lightOn[8] = {};
  std::map<std::string, GLuint> fixedVertex;
  std::map<std::string, GLuint> fixedPixel;
  std::map<std::pair<GLuint, GLuint>, Program> programs;

  ShaderState() {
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
      stages[s][sysTssTexCoordIndex] = s;
    }
  }
};

sysGLDevice::ShaderState& sysGLDevice::Shading() {
  if (!shaderState_) shaderState_ = new ShaderState;
  return *shaderState_;
}

void sysGLDevice::FreeShaderState() {
  for (ShaderState** state : {&shaderState_, &builtInState_}) {
    if (!*state) continue;
    ShaderState& s = **state;
    for (auto& p : s.programs) gl.DeleteProgram(p.second.name);
    for (auto& v : s.fixedVertex) gl.DeleteShader(v.second);
    for (auto& f : s.fixedPixel) gl.DeleteShader(f.second);
    if (s.vertexBuffer) gl.DeleteBuffers(1, &s.vertexBuffer);
    if (s.pixelBuffer) gl.DeleteBuffers(1, &s.pixelBuffer);
    delete *state;
    *state = nullptr;
  }
}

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

void sysGLDevice::ApplyPipelineState() {
  const auto rs = [this](uint32_t state) { return renderStates_[state]; };
  if (rs(sysRsZEnable)) gl.Enable(GL_DEPTH_TEST);
  else gl.Disable(GL_DEPTH_TEST);
  gl.DepthMask(rs(sysRsZWriteEnable) ? GL_TRUE : GL_FALSE);
  gl.DepthFunc(Compare(rs(sysRsZFunc)));
  // Direct3D's front faces wind clockwise on screen; the top-left clip
  // origin keeps screen winding as Direct3D sees it.
  gl.FrontFace(GL_CW);
  if (rs(sysRsCullMode) == sysCullCW || rs(sysRsCullMode) == sysCullCCW) {
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(rs(sysRsCullMode) == sysCullCCW ? GL_BACK : GL_FRONT);
  } else {
    gl.Disable(GL_CULL_FACE);
  }
  const float bias = Float(rs(sysRsDepthBias));
  const float slope = Float(rs(sysRsSlopeScaleDepthBias));
  if (bias != 0.0f || slope != 0.0f) {
    gl.Enable(GL_POLYGON_OFFSET_FILL);
    // Direct3D's bias is in depth units of 0..1; a 24-bit buffer resolves 2^-24.
    gl.PolygonOffset(slope, bias * 16777216.0f);
  } else {
    gl.Disable(GL_POLYGON_OFFSET_FILL);
  }
  if (rs(sysRsAlphaBlendEnable)) {
    gl.Enable(GL_BLEND);
    uint32_t src = rs(sysRsSrcBlend), dst = rs(sysRsDestBlend);
    if (src == 12) dst = 6;
    if (src == 13) dst = 5;
    uint32_t srcAlpha = src, dstAlpha = dst, opAlpha = rs(sysRsBlendOp);
    if (rs(sysRsSeparateAlphaBlendEnable)) {
      srcAlpha = rs(sysRsSrcBlendAlpha);
      dstAlpha = rs(sysRsDestBlendAlpha);
      opAlpha = rs(sysRsBlendOpAlpha);
    }
    gl.BlendFuncSeparate(Blend(src), Blend(dst), Blend(srcAlpha), Blend(dstAlpha));
    gl.BlendEquationSeparate(BlendOp(rs(sysRsBlendOp)), BlendOp(opAlpha));
  } else {
    gl.Disable(GL_BLEND);
  }
  if (rs(sysRsStencilEnable)) {
    gl.Enable(GL_STENCIL_TEST);
    const GLint ref = static_cast<GLint>(rs(sysRsStencilRef));
    const GLuint mask = rs(sysRsStencilMask);
    const bool twoSided = rs(sysRsTwoSidedStencilMode) != 0;
    // Clockwise faces are Direct3D's front faces.
    gl.StencilFuncSeparate(GL_FRONT, Compare(rs(sysRsStencilFunc)), ref, mask);
    gl.StencilOpSeparate(GL_FRONT, StencilOp(rs(sysRsStencilFail)), StencilOp(rs(sysRsStencilZFail)),
                         StencilOp(rs(sysRsStencilPass)));
    gl.StencilFuncSeparate(GL_BACK, Compare(rs(twoSided ? sysRsCcwStencilFunc : sysRsStencilFunc)), ref, mask);
    gl.StencilOpSeparate(GL_BACK, StencilOp(rs(twoSided ? sysRsCcwStencilFail : sysRsStencilFail)),
                         StencilOp(rs(twoSided ? sysRsCcwStencilZFail : sysRsStencilZFail)),
                         StencilOp(rs(twoSided ? sysRsCcwStencilPass : sysRsStencilPass)));
    gl.StencilMaskSeparate(GL_FRONT_AND_BACK, rs(sysRsStencilWriteMask));
  } else {
    gl.Disable(GL_STENCIL_TEST);
  }
}

bool sysGLDevice::PrepareDraw() {
  if (!declaration_) return false;
  MakeCurrent();
  ShaderState& s = Shading();
  const auto rs = [this](uint32_t state) { return renderStates_[state]; };

  // What the declaration supplies, for the fixed-function programs.
  sysFixedVertexKey vertexKey;
  for (const sysVertexElement& e : declaration_->Elements()) {
    if (e.usage == sysDeclUsagePositionT && e.usageIndex == 0) vertexKey.positionT = 1;
    if (e.usage == sysDeclUsageNormal && e.usageIndex == 0) vertexKey.hasNormal = 1;
    if (e.usage == sysDeclUsageColor && e.usageIndex == 0) vertexKey.hasDiffuse = 1;
    if (e.usage == sysDeclUsageColor && e.usageIndex == 1) vertexKey.hasSpecular = 1;
    if (e.usage == sysDeclUsageTexCoord && e.usageIndex < 8) vertexKey.texCoordSize[e.usageIndex] = Components(e.type);
  }
  GLuint vertexStage = s.vertex ? s.vertex->Shader() : 0;
  if (!s.vertex) {
    // Screen-space vertices are neither lit nor fogged by the vertex stage.
    vertexKey.lighting = !vertexKey.positionT && rs(sysRsLighting) != 0;
    vertexKey.specular = rs(sysRsSpecularEnable) != 0;
    vertexKey.fog = !vertexKey.positionT && rs(sysRsFogEnable) != 0;
    for (uint32_t j = 0; j < 8; ++j) vertexKey.lightTypes[j] = s.lightOn[j] ? s.lights[j].type : 0;
    for (uint32_t t = 0; t < 8; ++t) {
      vertexKey.texCoordIndex[t] = s.stages[t][sysTssTexCoordIndex];
      vertexKey.transformFlags[t] = s.stages[t][sysTssTextureTransformFlags];
    }
    GLuint& stage = s.fixedVertex[KeyBytes(vertexKey)];
    if (!stage) stage = sysCompileGLStage(gl, GL_VERTEX_SHADER, sysFixedVertexGlsl(vertexKey));
    vertexStage = stage;
  }
  GLuint pixelStage = s.pixel ? s.pixel->Shader() : 0;
  if (!s.pixel) {
    sysFixedPixelKey pixelKey;
    for (uint32_t t = 0; t < 8; ++t) {
      sysFixedPixelStage& p = pixelKey.stages[t];
      p.colorOp = s.stages[t][sysTssColorOp];
      p.colorArg[0] = s.stages[t][sysTssColorArg0];
      p.colorArg[1] = s.stages[t][sysTssColorArg1];
      p.colorArg[2] = s.stages[t][sysTssColorArg2];
      p.alphaOp = s.stages[t][sysTssAlphaOp];
      p.alphaArg[0] = s.stages[t][sysTssAlphaArg0];
      p.alphaArg[1] = s.stages[t][sysTssAlphaArg1];
      p.alphaArg[2] = s.stages[t][sysTssAlphaArg2];
      p.resultArg = s.stages[t][sysTssResultArg];
      p.transformFlags = s.stages[t][sysTssTextureTransformFlags];
      const sysGLTexture* texture = textures_[t];
      p.textureKind = !texture                                     ? sysFixedTextureNone
                      : texture->bindTarget == GL_TEXTURE_CUBE_MAP ? sysFixedTextureCube
                      : texture->bindTarget == GL_TEXTURE_3D       ? sysFixedTextureVolume
                                                                   : sysFixedTexture2D;
    }
    // Fog and specular come from the fixed-function vertex stage only.
    pixelKey.specular = !s.vertex && rs(sysRsSpecularEnable) != 0;
    pixelKey.fog = !s.vertex && rs(sysRsFogEnable) != 0;
    GLuint& stage = s.fixedPixel[KeyBytes(pixelKey)];
    if (!stage) stage = sysCompileGLStage(gl, GL_FRAGMENT_SHADER, sysFixedPixelGlsl(pixelKey));
    pixelStage = stage;
  }
  if (!vertexStage || !pixelStage) return false;

  Program& program = s.programs[{vertexStage, pixelStage}];
  if (!program.name) {
    program.name = gl.CreateProgram();
    gl.AttachShader(program.name, vertexStage);
    gl.AttachShader(program.name, pixelStage);
    gl.LinkProgram(program.name);
    GLint linked = 0;
    gl.GetProgramiv(program.name, GL_LINK_STATUS, &linked);
    if (!linked) return false;
    gl.UseProgram(program.name);
    const GLuint vertexBlock = gl.GetUniformBlockIndex(program.name, sysVertexConstantBlock);
    if (vertexBlock != GL_INVALID_INDEX) gl.UniformBlockBinding(program.name, vertexBlock, sysVertexConstantBinding);
    const GLuint pixelBlock = gl.GetUniformBlockIndex(program.name, sysPixelConstantBlock);
    if (pixelBlock != GL_INVALID_INDEX) gl.UniformBlockBinding(program.name, pixelBlock, sysPixelConstantBinding);
    if (s.pixel) {
      for (const sysShaderSampler& sampler : s.pixel->Code().samplers) {
        gl.Uniform1i(gl.GetUniformLocation(program.name, sampler.name.c_str()), static_cast<GLint>(sampler.stage));
      }
    } else {
      for (int t = 0; t < 8; ++t) {
        const std::string name = std::string(sysFixedUniform::Texture) + std::to_string(t);
        gl.Uniform1i(gl.GetUniformLocation(program.name, name.c_str()), t);
      }
    }
    program.halfPixel = gl.GetUniformLocation(program.name, sysHalfPixelUniform);
    program.alphaFunc = gl.GetUniformLocation(program.name, sysAlphaFuncUniform);
    program.alphaRef = gl.GetUniformLocation(program.name, sysAlphaRefUniform);
  }
  if (!program.name) return false;
  gl.UseProgram(program.name);

  float shift[2];
  sysHalfPixelOffset(static_cast<int>(viewport_.width), static_cast<int>(viewport_.height), shift);
  gl.Uniform2f(program.halfPixel, shift[0], shift[1]);
  gl.Uniform1i(program.alphaFunc, rs(sysRsAlphaTestEnable) ? static_cast<GLint>(rs(sysRsAlphaFunc)) : 8);
  gl.Uniform1f(program.alphaRef, static_cast<float>(rs(sysRsAlphaRef) & 0xFF));

  if (s.vertex) {
    if (!s.vertexBuffer) gl.GenBuffers(1, &s.vertexBuffer);
    gl.BindBuffer(GL_UNIFORM_BUFFER, s.vertexBuffer);
    if (s.vertexDirty) {
      gl.BufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(s.vertexConstants.size()), s.vertexConstants.data(),
                    GL_DYNAMIC_DRAW);
      s.vertexDirty = false;
    }
    gl.BindBufferBase(GL_UNIFORM_BUFFER, sysVertexConstantBinding, s.vertexBuffer);
  } else {
    using namespace sysFixedUniform;
    const GLuint p = program.name;
    auto colour = [&](const char* name, const sysColourValue& c) {
      const float v[4] = {c.r, c.g, c.b, c.a};
      gl.Uniform4fv(gl.GetUniformLocation(p, name), 1, v);
    };
    gl.UniformMatrix4fv(gl.GetUniformLocation(p, World), 1, GL_FALSE, s.world);
    gl.UniformMatrix4fv(gl.GetUniformLocation(p, View), 1, GL_FALSE, s.view);
    gl.UniformMatrix4fv(gl.GetUniformLocation(p, Projection), 1, GL_FALSE, s.projection);
    gl.UniformMatrix4fv(gl.GetUniformLocation(p, "qz_TexMatrix[0]"), 8, GL_FALSE, &s.texture[0][0]);
    colour(MaterialDiffuse, s.material.diffuse);
    colour(MaterialAmbient, s.material.ambient);
    colour(MaterialSpecular, s.material.specular);
    colour(MaterialEmissive, s.material.emissive);
    gl.Uniform1f(gl.GetUniformLocation(p, MaterialPower), s.material.power);
    const uint32_t ambient = rs(sysRsAmbient);
    const float global[4] = {((ambient >> 16) & 0xFF) / 255.0f, ((ambient >> 8) & 0xFF) / 255.0f,
                             (ambient & 0xFF) / 255.0f, (ambient >> 24) / 255.0f};
    gl.Uniform4fv(gl.GetUniformLocation(p, Ambient), 1, global);
    for (int j = 0; j < 8; ++j) {
      const sysLight& l = s.lights[j];
      const std::string at = "[" + std::to_string(j) + "]";
      colour((std::string(LightDiffuse) + at).c_str(), l.diffuse);
      colour((std::string(LightSpecular) + at).c_str(), l.specular);
      colour((std::string(LightAmbient) + at).c_str(), l.ambient);
      gl.Uniform3fv(gl.GetUniformLocation(p, (std::string(LightPosition) + at).c_str()), 1, l.position);
      gl.Uniform3fv(gl.GetUniformLocation(p, (std::string(LightDirection) + at).c_str()), 1, l.direction);
      const float attenuation[4] = {l.attenuation0, l.attenuation1, l.attenuation2, l.range};
      gl.Uniform4fv(gl.GetUniformLocation(p, (std::string(LightAttenuation) + at).c_str()), 1, attenuation);
      const float spot[3] = {l.falloff, std::cos(l.theta / 2), std::cos(l.phi / 2)};
      gl.Uniform3fv(gl.GetUniformLocation(p, (std::string(LightSpot) + at).c_str()), 1, spot);
    }
    const uint32_t fog = rs(sysRsFogColor);
    const float fogColour[4] = {((fog >> 16) & 0xFF) / 255.0f, ((fog >> 8) & 0xFF) / 255.0f, (fog & 0xFF) / 255.0f,
                                (fog >> 24) / 255.0f};
    gl.Uniform4fv(gl.GetUniformLocation(p, FogColor), 1, fogColour);
    gl.Uniform2f(gl.GetUniformLocation(p, FogRange), Float(rs(sysRsFogStart)), Float(rs(sysRsFogEnd)));
    const float screen[4] = {static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
                             static_cast<float>(viewport_.width), static_cast<float>(viewport_.height)};
    gl.Uniform4fv(gl.GetUniformLocation(p, ScreenViewport), 1, screen);
  }
  if (s.pixel) {
    if (!s.pixelBuffer) gl.GenBuffers(1, &s.pixelBuffer);
    gl.BindBuffer(GL_UNIFORM_BUFFER, s.pixelBuffer);
    if (s.pixelDirty) {
      gl.BufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(s.pixelConstants.size()), s.pixelConstants.data(),
                    GL_DYNAMIC_DRAW);
      s.pixelDirty = false;
    }
    gl.BindBufferBase(GL_UNIFORM_BUFFER, sysPixelConstantBinding, s.pixelBuffer);
  } else {
    const uint32_t factor = rs(sysRsTextureFactor);
    const float tf[4] = {((factor >> 16) & 0xFF) / 255.0f, ((factor >> 8) & 0xFF) / 255.0f, (factor & 0xFF) / 255.0f,
                         (factor >> 24) / 255.0f};
    gl.Uniform4fv(gl.GetUniformLocation(program.name, sysFixedUniform::TextureFactor), 1, tf);
  }
  gl.BindBuffer(GL_UNIFORM_BUFFER, 0);

  gl.BindVertexArray(drawVertexArray_);
  for (GLuint at = 0; at < 32; ++at) {
    if (enabledAttributes_ & (1u << at)) gl.DisableVertexAttribArray(at);
  }
  enabledAttributes_ = declaration_->Apply(gl, streams_.get(), sysMaxVertexStreams, sysVertexInputLocation);
  // Direct3D gives a vertex without colours white diffuse and black specular.
  gl.VertexAttrib4f(4, 1.0f, 1.0f, 1.0f, 1.0f);
  gl.VertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 0.0f);
  ApplyPipelineState();
  return true;
}

sysResult sysGLDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
  GLsizei count = 0;
  const GLenum mode = Mode(type, primitiveCount, &count);
  if (count == 0) return sysErrInvalidCall;
  if (!PrepareDraw()) return sysErrInvalidCall;
  gl.DrawArrays(mode, static_cast<GLint>(startVertex), count);
  gl.BindVertexArray(0);
  NoteRenderedInto();
  return gl.GetError() == GL_NO_ERROR ? sysOk : sysErrInvalidCall;
}

sysResult sysGLDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t, uint32_t, uint32_t startIndex,
                                            uint32_t primitiveCount) {
  GLsizei count = 0;
  const GLenum mode = Mode(type, primitiveCount, &count);
  if (count == 0 || !indices_) return sysErrInvalidCall;
  const bool wide = indices_->Format() == sysFmtIndex32;
  const uint64_t end = (static_cast<uint64_t>(startIndex) + static_cast<uint64_t>(count)) * (wide ? 4 : 2);
  // Indices past the buffer would read memory that is not the buffer's.
  if (end > indices_->Length()) return sysErrInvalidCall;
  if (!PrepareDraw()) return sysErrInvalidCall;
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->data.name);
  gl.DrawElementsBaseVertex(mode, count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * (wide ? 4 : 2)),
                            baseVertex);
  gl.BindVertexArray(0);
  NoteRenderedInto();
  return gl.GetError() == GL_NO_ERROR ? sysOk : sysErrInvalidCall;
}

// Vertices from memory go through a buffer of their own on stream 0, which
// is unbound afterwards, as Direct3D leaves it.
sysResult sysGLDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
  GLsizei count = 0;
  const GLenum mode = Mode(type, primitiveCount, &count);
  if (count == 0 || !vertices || stride == 0 || stride > 1024) return sysErrInvalidCall;
  const uint32_t length = static_cast<uint32_t>(count) * stride;
  MakeCurrent();
  sysGLVertexBuffer scratch(this, length, sysUsageDynamic | sysUsageWriteOnly, sysPoolDefault);
  if (!scratch.data.IsValid()) return sysErrOutOfMemory;
  void* bytes = nullptr;
  if (!sysSucceeded(scratch.Lock(0, length, &bytes, sysLockDiscard))) return sysErrOutOfMemory;
  std::memcpy(bytes, vertices, length);
  scratch.Unlock();
  streams_[0] = sysGLStream{&scratch, 0, stride};
  const bool prepared = PrepareDraw();
  if (prepared) gl.DrawArrays(mode, 0, count);
  gl.BindVertexArray(0);
  streams_[0] = sysGLStream{};
  if (!prepared) return sysErrInvalidCall;
  NoteRenderedInto();
  return gl.GetError() == GL_NO_ERROR ? sysOk : sysErrInvalidCall;
}
