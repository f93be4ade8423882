// The programs a draw runs: fixed-function stages generated from the
// declaration and the current state (cached by their key), and programs
// linked from a vertex and a pixel stage, with their uniform locations looked
// up once.
#include "sys/shader/stage_names.h"
#include "sys/video/gl_resources.h"
#include "sys/video/gl_shader_draw.h"

namespace {

// The key's whole memory becomes the map's key, zero bytes and padding included. A key type must
// therefore hold plain values, not pointers to data, and two keys share a stage only when every
// byte agrees.
template <class Key>
std::string KeyBytes(const Key& key) {
  return std::string(reinterpret_cast<const char*>(&key), sizeof key);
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
    // Every type not listed above counts as four components.
    default: return 4;
  }
}

// Uniforms the linker dropped come back as -1. OpenGL ignores a set to location -1, so the code
// that sends them needs no checks.
sysGLFixedUniforms LocateFixedUniforms(const sysGLFunctions& gl, GLuint p) {
  using namespace sysFixedUniform;
  // An array's location is its first element's.
  const auto array = [&](const char* name) { return gl.GetUniformLocation(p, (std::string(name) + "[0]").c_str()); };
  sysGLFixedUniforms u;
  u.world = gl.GetUniformLocation(p, World);
  u.view = gl.GetUniformLocation(p, View);
  u.projection = gl.GetUniformLocation(p, Projection);
  u.textureMatrix = array(TextureMatrix);
  u.materialDiffuse = gl.GetUniformLocation(p, MaterialDiffuse);
  u.materialAmbient = gl.GetUniformLocation(p, MaterialAmbient);
  u.materialSpecular = gl.GetUniformLocation(p, MaterialSpecular);
  u.materialEmissive = gl.GetUniformLocation(p, MaterialEmissive);
  u.materialPower = gl.GetUniformLocation(p, MaterialPower);
  u.ambient = gl.GetUniformLocation(p, Ambient);
  u.lightDiffuse = array(LightDiffuse);
  u.lightSpecular = array(LightSpecular);
  u.lightAmbient = array(LightAmbient);
  u.lightPosition = array(LightPosition);
  u.lightDirection = array(LightDirection);
  u.lightAttenuation = array(LightAttenuation);
  u.lightSpot = array(LightSpot);
  u.fogColour = gl.GetUniformLocation(p, FogColor);
  u.fogRange = gl.GetUniformLocation(p, FogRange);
  u.screenViewport = gl.GetUniformLocation(p, ScreenViewport);
  u.textureFactor = gl.GetUniformLocation(p, TextureFactor);
  return u;
}

}  // namespace

// Gathers what changes the generated text into a key and compiles a stage only for a key not met
// before. Values such as matrices and light colours stay out of it and travel as uniforms, so
// changing them costs no compile. Needs a declaration, which PrepareDraw checks first.
GLuint sysGLDevice::FixedVertexStage(ShaderState& s) {
  const auto rs = [this](uint32_t state) { return renderStates_[state]; };
  // What the declaration supplies.
  sysFixedVertexKey key;
  for (const sysVertexElement& e : declaration_->Elements()) {
    if (e.usage == sysDeclUsagePositionT && e.usageIndex == 0) key.positionT = 1;
    if (e.usage == sysDeclUsageNormal && e.usageIndex == 0) key.hasNormal = 1;
    if (e.usage == sysDeclUsageColor && e.usageIndex == 0) key.hasDiffuse = 1;
    if (e.usage == sysDeclUsageColor && e.usageIndex == 1) key.hasSpecular = 1;
    // The bound keeps the index inside the key's eight sets; elements with a higher index are
    // ignored.
    if (e.usage == sysDeclUsageTexCoord && e.usageIndex < 8) key.texCoordSize[e.usageIndex] = Components(e.type);
  }
  // Screen-space vertices are neither lit nor fogged by the vertex stage.
  key.lighting = !key.positionT && rs(sysRsLighting) != 0;
  key.specular = rs(sysRsSpecularEnable) != 0;
  key.fog = !key.positionT && rs(sysRsFogEnable) != 0;
  // A light that is off counts as type 0, whatever its stored type, so editing a disabled light
  // does not produce another stage.
  for (uint32_t j = 0; j < 8; ++j) key.lightTypes[j] = s.lightOn[j] ? s.lights[j].type : 0;
  for (uint32_t t = 0; t < 8; ++t) {
    key.texCoordIndex[t] = s.stages[t][sysTssTexCoordIndex];
    key.transformFlags[t] = s.stages[t][sysTssTextureTransformFlags];
  }
  // A new key inserts 0, and the reference lets the compiled name land in the map. If the compile
  // gives 0, the entry stays 0 and the next draw with this key tries again.
  GLuint& stage = s.fixedVertex[KeyBytes(key)];
  if (!stage) stage = sysCompileGLStage(gl, GL_VERTEX_SHADER, sysFixedVertexGlsl(key));
  return stage;
}

// The pixel counterpart of FixedVertexStage: the eight stages' operations and arguments and the
// kind of texture bound to each form the key. Binding another texture of the same kind finds the
// same stage.
GLuint sysGLDevice::FixedPixelStage(ShaderState& s) {
  const auto rs = [this](uint32_t state) { return renderStates_[state]; };
  sysFixedPixelKey key;
  for (uint32_t t = 0; t < 8; ++t) {
    sysFixedPixelStage& p = key.stages[t];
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
    // A GLSL sampler's type has to suit the target of the texture it reads, so the kind is part of
    // the key and a cube map in place of a 2-D texture selects another stage.
    p.textureKind = !texture                                     ? sysFixedTextureNone
                    : texture->bindTarget == GL_TEXTURE_CUBE_MAP ? sysFixedTextureCube
                    : texture->bindTarget == GL_TEXTURE_3D       ? sysFixedTextureVolume
                                                                 : sysFixedTexture2D;
  }
  // Fog and specular come from the fixed-function vertex stage only.
  key.specular = !s.vertex && rs(sysRsSpecularEnable) != 0;
  key.fog = !s.vertex && rs(sysRsFogEnable) != 0;
  GLuint& stage = s.fixedPixel[KeyBytes(key)];
  if (!stage) stage = sysCompileGLStage(gl, GL_FRAGMENT_SHADER, sysFixedPixelGlsl(key));
  return stage;
}

// Finds the program for a pair of stages, linking it at the first use. The pointer returned stays
// good while other pairs are added, since a std::map does not move its entries.
const sysGLDrawProgram* sysGLDevice::LinkedProgram(ShaderState& s, GLuint vertexStage, GLuint pixelStage) {
  sysGLDrawProgram& program = s.programs[{vertexStage, pixelStage}];
  // A pair that failed to link once fails every time; it is not linked again.
  if (program.name) return program.linked ? &program : nullptr;
  program.name = gl.CreateProgram();
  // The name stays 0 here, so the pair is tried again at the next draw.
  if (!program.name) return nullptr;
  // The stages are left attached. OpenGL keeps a deleted shader alive while a program holds it, so
  // its name is not given to a new shader and the pair in the map cannot come to mean other code.
  gl.AttachShader(program.name, vertexStage);
  gl.AttachShader(program.name, pixelStage);
  gl.LinkProgram(program.name);
  GLint linked = 0;
  gl.GetProgramiv(program.name, GL_LINK_STATUS, &linked);
  // A name without the linked flag marks the failed pair for later calls.
  if (!linked) return nullptr;
  program.linked = true;
  // Uniform1i acts on the program in use, so this has to come before the sampler units are set.
  gl.UseProgram(program.name);
  // A stage that reads no constant registers has no such block, and the index is then
  // GL_INVALID_INDEX. The binding points are those UploadConstants binds the buffers to.
  const GLuint vertexBlock = gl.GetUniformBlockIndex(program.name, sysVertexConstantBlock);
  if (vertexBlock != GL_INVALID_INDEX) gl.UniformBlockBinding(program.name, vertexBlock, sysVertexConstantBinding);
  const GLuint pixelBlock = gl.GetUniformBlockIndex(program.name, sysPixelConstantBlock);
  if (pixelBlock != GL_INVALID_INDEX) gl.UniformBlockBinding(program.name, pixelBlock, sysPixelConstantBinding);
  // Sampler units are stored in the program, so setting them once at link time is enough. Here
  // s.pixel has to be the shader pixelStage came from, as it is in PrepareDraw. A sampler of stage
  // 3 reads texture unit 3.
  if (s.pixel) {
    for (const sysShaderSampler& sampler : s.pixel->Code().samplers) {
      gl.Uniform1i(gl.GetUniformLocation(program.name, sampler.name.c_str()), static_cast<GLint>(sampler.stage));
    }
  } else {
    for (int t = 0; t < 8; ++t) {
      // The generated samplers are numbered by stage: the name ending in 2 reads unit 2. Stages
      // the text does not sample give location -1, which is ignored.
      const std::string name = std::string(sysFixedUniform::Texture) + std::to_string(t);
      gl.Uniform1i(gl.GetUniformLocation(program.name, name.c_str()), t);
    }
  }
  program.halfPixel = gl.GetUniformLocation(program.name, sysHalfPixelUniform);
  program.alphaFunc = gl.GetUniformLocation(program.name, sysAlphaFuncUniform);
  program.alphaRef = gl.GetUniformLocation(program.name, sysAlphaRefUniform);
  program.fixed = LocateFixedUniforms(gl, program.name);
  return &program;
}
