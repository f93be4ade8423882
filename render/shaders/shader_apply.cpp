// Applying programs and fragments: every value goes through the video
// object's caches, so state that did not change costs no device call. Also
// the choice and validation of a style's technique.
#include <cstring>

#include "engine/log/log_hub.h"
#include "render/shaders/shader_file.h"
#include "render/shaders/shader_params.h"
#include "render/video/d3d9_video.h"
#include "render/video/texture.h"
#include "render/video/video.h"

namespace {

// Puts a shader fragment on the device and chooses which technique of a style to use. BeginPass
// settles on a technique, and ValidateTechnique proves it by applying each fragment of the pass
// and asking the device. ApplyFragment runs the vertex program, then the pixel program, then sets
// the fragment's render states. The programs find their inputs in the parameter block, and the
// compiled ones remember each lookup in a binding cache supplied by the caller. When the video
// object is not the Direct3D 9 one, the programs do nothing and report success.
D3D9Video* Video(qzVideo* video) { return dynamic_cast<D3D9Video*>(video); }

// A missing input's notice, written the first time only. It counts as written
// only when the log takes notices: a log quiet now may be listening later.
void NoticeOnce(bool& reported, const char* notice, int32_t id) {
  if (reported || g_logHub->Level() < 1) return;
  reported = true;
  LogNotice(g_logHub, notice, ShaderVariableName(id));
}

// The variable of binding-cache entry i, looked up once per cache; null when
// missing. The notice goes out once per program input, however often the
// caches are cleared.
const qzShaderVariable* Resolve(qzShaderParams* block, qzBindingCache& cache, size_t i, qzConstantBinding& binding,
                                const char* notice) {
  // An entry has three states: null is not looked up yet, the missing marker is looked up and
  // absent, and anything else is the variable. The marker spares a failed search on every draw.
  if (cache[i] == MissingShaderVariable()) return nullptr;
  if (!cache[i]) {
    const qzShaderVariable* found = block->Find(binding.variableId);
    if (!found) {
      cache[i] = MissingShaderVariable();
      NoticeOnce(binding.reported, notice, binding.variableId);
      return nullptr;
    }
    cache[i] = found;
  }
  // The block is not asked again once an entry is filled, so a cache belongs to one program and
  // one block and must be cleared if the block's variables are replaced.
  return cache[i];
}

// The flag says which hardware ability the caller needs; if the device was made without it,
// vertices are processed in software and the buffers already bound are switched to suit.
void VertexProcessing(D3D9Video* video, uint32_t hardwareFlag) {
  if (video->BehaviourFlags() & hardwareFlag) {
    video->SetSoftwareVertexProcessing(false);
  } else {
    video->SetSoftwareVertexProcessing(true);
    video->SwitchBoundBuffersToSoftware();
  }
}

}  // namespace

// Reads four floats in the order red, green, blue, alpha.
uint32_t PackShaderColour(const float* rgba) {
  qzColour colour;
  colour.r = rgba[0];
  colour.g = rgba[1];
  colour.b = rgba[2];
  colour.a = rgba[3];
  return PackColour(colour);
}

bool qzHlslVertexProgram::Apply(qzShaderParams* block, qzBindingCache& cache) {
  D3D9Video* d3d = Video(video);
  if (!d3d) return true;
  d3d->SetVertexShader(shader.get());
  VertexProcessing(d3d, qzVideoHardwareVertexProcessing);
  if (block) {
    // Only grows, and new entries start as null, which means not looked up. Entry i belongs to
    // binding i.
    if (cache.size() < bindings.size()) cache.resize(bindings.size(), nullptr);
    for (size_t i = 0; i < bindings.size(); ++i) {
      const qzShaderVariable* variable = Resolve(block, cache, i, bindings[i], "VertexShader Constant %s not found");
      // A missing constant is skipped, so its registers keep what they last held.
      if (variable) d3d->UploadVertexConstants(bindings[i].offset, bindings[i].size, variable);
    }
  }
  // Undoes what a fixed vertex program may have left behind: fog switched on and stages reading
  // other or generated coordinates. Each stage goes back to the coordinate set of its own number.
  d3d->SetRenderState(sysRsFogEnable, 0);
  for (uint32_t stage = 0; stage < 8; ++stage) d3d->SetTextureStageState(stage, sysTssTexCoordIndex, stage);
  return true;
}

void qzHlslVertexProgram::Dump() const { ConsolePrintf(g_logHub, "VShader = %s", path); }

static bool IsSampler(uint32_t type) { return type >= sysParamSampler1D && type <= sysParamSamplerCube; }

bool qzHlslPixelProgram::Apply(qzShaderParams* block, qzBindingCache& cache) {
  D3D9Video* d3d = Video(video);
  if (!d3d) return true;
  d3d->SetPixelShader(shader.get());
  // Without a block the shader is set but its textures and constants stay as they are.
  if (!block) return true;
  if (cache.size() < bindings.size()) cache.resize(bindings.size(), nullptr);
  for (size_t i = 0; i < bindings.size(); ++i) {
    const qzShaderVariable* variable = Resolve(block, cache, i, bindings[i], "PixelShader Constant %s not found");
    if (!variable) continue;
    // The offset has two meanings: the sampler number for a texture, the register for a constant.
    if (IsSampler(bindings[i].type)) {
      d3d->BindTexture(bindings[i].offset, variable->Texture());
    } else {
      d3d->UploadPixelConstants(bindings[i].offset, bindings[i].size, variable);
    }
  }
  return true;
}

// Loads the textures ahead of drawing. It asks the block directly and leaves the binding cache
// alone, so a missing input is noted on each call and not just once.
void qzHlslPixelProgram::Prepare(qzShaderParams* block, qzBindingCache&) {
  if (!block) return;
  for (const qzConstantBinding& binding : bindings) {
    if (!IsSampler(binding.type)) continue;
    const qzShaderVariable* variable = block->Find(binding.variableId);
    if (!variable) {
      LogNotice(g_logHub, "PixelShader Constant %s not found", ShaderVariableName(binding.variableId));
    } else if (qzTexture* texture = variable->Texture()) {
      texture->PreLoad();
    }
  }
}

void qzHlslPixelProgram::Dump(const qzShaderParams* block) const {
  ConsolePrintf(g_logHub, "PShader = %s", path);
  if (!block) return;
  for (const qzConstantBinding& binding : bindings) {
    const qzShaderVariable* variable = block->Find(binding.variableId);
    if (!variable) {
      ConsolePrintf(g_logHub, "PixelShader Constant %s not found", ShaderVariableName(binding.variableId));
    } else if (IsSampler(binding.type) && variable->Texture()) {
      ConsolePrintf(g_logHub, "Using %s", variable->Texture()->Name());
    }
  }
}

bool qzFixedPixelProgram::IsSupported() const {
  const D3D9Video* d3d = dynamic_cast<const D3D9Video*>(video);
  // Without a device, what every Direct3D 9 device offers.
  const size_t blendStages = d3d ? d3d->Caps().maxTextureBlendStages : 8;
  // The count must stay below the limit: with 8 blend stages, seven pass and eight are refused.
  if (stages.size() >= blendStages) return false;
  // Only the highest stage with a texture counts against the texture units. With 4 units, a
  // texture on stage 3 passes and one on stage 4 fails; with no textures the value stays -1 and
  // passes.
  int32_t lastTextured = -1;
  for (size_t i = 0; i < stages.size(); ++i) {
    if (stages[i].textureId != -1) lastTextured = static_cast<int32_t>(i);
  }
  const int32_t units = d3d ? static_cast<int32_t>(d3d->Caps().maxSimultaneousTextures) : 8;
  return lastTextured < units;
}

bool qzFixedPixelProgram::Apply(qzShaderParams* block, qzBindingCache& cache) {
  D3D9Video* d3d = Video(video);
  if (!d3d) return true;
  // A null pixel shader hands the work to the texture stages set below.
  d3d->SetPixelShader(nullptr);
  d3d->SetRenderState(sysRsTextureFactor, PackShaderColour(textureFactor));
  if (cache.size() < stages.size()) cache.resize(stages.size(), nullptr);
  for (size_t i = 0; i < stages.size(); ++i) {
    qzFixedPixelStage& s = stages[i];
    const uint32_t stage = static_cast<uint32_t>(i);
    d3d->SetTextureStageState(stage, sysTssColorOp, s.colorOp);
    d3d->SetTextureStageState(stage, sysTssColorArg0, s.colorArg[0]);
    d3d->SetTextureStageState(stage, sysTssColorArg1, s.colorArg[1]);
    d3d->SetTextureStageState(stage, sysTssColorArg2, s.colorArg[2]);
    d3d->SetTextureStageState(stage, sysTssAlphaOp, s.alphaOp);
    d3d->SetTextureStageState(stage, sysTssAlphaArg0, s.alphaArg[0]);
    d3d->SetTextureStageState(stage, sysTssAlphaArg1, s.alphaArg[1]);
    d3d->SetTextureStageState(stage, sysTssAlphaArg2, s.alphaArg[2]);
    d3d->SetTextureStageState(stage, sysTssResultArg, s.resultArg);
    // A stage that names no texture leaves the texture bound at its number unchanged.
    if (s.textureId == -1 || !block) continue;
    // Looked up on every application; a missing texture stays unbound and
    // is reported once for the stage, not on every frame.
    const qzShaderVariable* variable = block->Find(s.textureId);
    if (variable) {
      cache[i] = variable;
      d3d->BindTexture(stage, variable->Texture());
    } else {
      NoticeOnce(s.reported, "PixelShader Constant %s not found", s.textureId);
    }
  }
  // Ends the chain, since a longer program applied earlier may have left later stages active. Two
  // stages here mean stage 2 is disabled; with eight there is no stage left to switch off.
  if (stages.size() < 8) {
    d3d->SetTextureStageState(static_cast<uint32_t>(stages.size()), sysTssColorOp, sysTopDisable);
    d3d->SetTextureStageState(static_cast<uint32_t>(stages.size()), sysTssAlphaOp, sysTopDisable);
  }
  return true;
}

// Loads the stages' textures ahead of drawing; a stage with no texture name or a missing variable
// is passed over silently.
void qzFixedPixelProgram::Prepare(qzShaderParams* block, qzBindingCache&) {
  if (!block) return;
  for (const qzFixedPixelStage& stage : stages) {
    const qzShaderVariable* variable = stage.textureId == -1 ? nullptr : block->Find(stage.textureId);
    if (variable && variable->Texture()) variable->Texture()->PreLoad();
  }
}

bool qzShaderFile::ApplyFragment(int32_t style, int32_t technique, int32_t pass, int32_t fragment,
                                 qzShaderParams* block, qzBindingCache& vertexCache, qzBindingCache& pixelCache) {
  const qzShaderPass* found = FindPass(style, technique, pass);
  if (!found || fragment < 0 || fragment >= static_cast<int32_t>(found->fragments.size())) return false;
  const qzShaderFragment& f = found->fragments[fragment];
  // Both programs are checked before either is applied, so a false return leaves the device
  // untouched.
  if (!f.vertexProgram || !f.pixelProgram) return false;
  f.vertexProgram->Apply(block, vertexCache);
  f.pixelProgram->Apply(block, pixelCache);
  D3D9Video* d3d = dynamic_cast<D3D9Video*>(video_);
  if (!d3d) return true;
  // States outlast the fragment that set them, so every on/off switch below is written both ways;
  // otherwise a fragment would inherit blending or stencil from the one before. Settings that
  // matter only while a switch is on are written only then.
  d3d->SetRenderState(sysRsCullMode, static_cast<uint32_t>(f.cullMode));
  d3d->SetRenderState(sysRsDepthBias, qzRenderStateFloat(f.depthBias));
  d3d->SetRenderState(sysRsSlopeScaleDepthBias, qzRenderStateFloat(f.slopeScaledDepthBias));
  d3d->SetRenderState(sysRsZWriteEnable, f.depthWrite);
  d3d->SetRenderState(sysRsZFunc, static_cast<uint32_t>(f.depthTest));
  // The value 8 turns alpha testing off; any other value is sent as the comparison.
  if (f.alphaTest != 8) {
    d3d->SetRenderState(sysRsAlphaTestEnable, 1);
    d3d->SetRenderState(sysRsAlphaFunc, static_cast<uint32_t>(f.alphaTest));
    d3d->SetRenderState(sysRsAlphaRef, f.alphaReference);
  } else {
    d3d->SetRenderState(sysRsAlphaTestEnable, 0);
  }
  if (f.stencilEnable) {
    d3d->SetRenderState(sysRsStencilEnable, 1);
    d3d->SetRenderState(sysRsStencilFail, static_cast<uint32_t>(f.stencilFail));
    d3d->SetRenderState(sysRsStencilZFail, static_cast<uint32_t>(f.stencilDepthFail));
    d3d->SetRenderState(sysRsStencilPass, static_cast<uint32_t>(f.stencilPass));
    d3d->SetRenderState(sysRsStencilFunc, static_cast<uint32_t>(f.stencilTest));
    // The back-face settings are separate, but the reference and masks set further down serve both
    // faces.
    if (f.twoSidedStencil) {
      d3d->SetRenderState(sysRsTwoSidedStencilMode, 1);
      d3d->SetRenderState(sysRsCcwStencilFail, static_cast<uint32_t>(f.backStencilFail));
      d3d->SetRenderState(sysRsCcwStencilZFail, static_cast<uint32_t>(f.backStencilDepthFail));
      d3d->SetRenderState(sysRsCcwStencilPass, static_cast<uint32_t>(f.backStencilPass));
      d3d->SetRenderState(sysRsCcwStencilFunc, static_cast<uint32_t>(f.backStencilTest));
    } else {
      d3d->SetRenderState(sysRsTwoSidedStencilMode, 0);
    }
    d3d->SetRenderState(sysRsStencilRef, f.stencilReference);
    d3d->SetRenderState(sysRsStencilMask, f.stencilMask);
    d3d->SetRenderState(sysRsStencilWriteMask, f.stencilWriteMask);
  } else {
    d3d->SetRenderState(sysRsStencilEnable, 0);
  }
  if (f.alphaBlend) {
    d3d->SetRenderState(sysRsAlphaBlendEnable, 1);
    d3d->SetRenderState(sysRsSrcBlend, static_cast<uint32_t>(f.sourceBlend));
    d3d->SetRenderState(sysRsDestBlend, static_cast<uint32_t>(f.destinationBlend));
  } else {
    d3d->SetRenderState(sysRsAlphaBlendEnable, 0);
  }
  if (f.separateAlphaBlend) {
    d3d->SetRenderState(sysRsSeparateAlphaBlendEnable, 1);
    d3d->SetRenderState(sysRsSrcBlendAlpha, static_cast<uint32_t>(f.alphaSourceBlend));
    d3d->SetRenderState(sysRsDestBlendAlpha, static_cast<uint32_t>(f.alphaDestinationBlend));
  } else {
    d3d->SetRenderState(sysRsSeparateAlphaBlendEnable, 0);
  }
  // Written even when blending is off, unlike the blend factors.
  d3d->SetRenderState(sysRsBlendOp, static_cast<uint32_t>(f.blendOperation));
  for (uint32_t stage = 0; stage < 4; ++stage) {
    d3d->SetTextureStageState(stage, sysTssTextureTransformFlags, f.transformFlags[stage]);
  }
  return true;
}

bool qzShaderFile::ValidateTechnique(int32_t style, int32_t technique, int32_t pass, qzShaderParams* block) {
  // Style and technique must be in range already; BeginPass makes sure of that.
  qzShaderTechnique& t = styles_[style].techniques[technique];
  // Starts as valid and is cleared by any failure, so a pass that is not found or has no fragments
  // counts as valid.
  t.validated = 1;
  const qzShaderPass* found = FindPass(style, technique, pass);
  const int32_t fragments = found ? static_cast<int32_t>(found->fragments.size()) : 0;
  D3D9Video* d3d = dynamic_cast<D3D9Video*>(video_);
  for (int32_t i = 0; i < fragments; ++i) {
    // Fresh caches for each fragment, because entries are numbered by one program's bindings and
    // mean nothing to another's.
    qzBindingCache vertexCache;
    qzBindingCache pixelCache;
    bool ok = ApplyFragment(style, technique, pass, i, block, vertexCache, pixelCache);
    uint32_t passes = 0;
    // The device judges the state it holds at this moment, so the fragment has to be applied
    // first. The state of the last fragment stays on the device afterwards.
    if (ok && d3d && d3d->Device()) ok = sysSucceeded(d3d->Device()->ValidateDevice(&passes));
    if (!ok) t.validated = 0;
  }
  return t.validated != 0;
}

// The chosen technique is returned through selected, which the caller keeps and passes in again;
// -1 stands for no choice.
bool qzShaderFile::BeginPass(int32_t style, int32_t& selected, int32_t pass, qzShaderParams* block) {
  if (style < 0 || style >= static_cast<int32_t>(styles_.size())) return false;
  auto& techniques = styles_[style].techniques;
  const int32_t count = static_cast<int32_t>(techniques.size());
  if (count == 0) return false;
  // The usual path: a technique that has already passed is kept without another look at the detail
  // level.
  if (selected >= 0 && selected < count && techniques[selected].validated) return true;
  // Re-select by the detail level: the last technique made for the level,
  // else for the next level down, else the first.
  selected = -1;
  for (int32_t level = detailLevel; level >= 1 && selected < 0; --level) {
    // Runs to the end without stopping so that the last match wins. With detail ids 3, 2, 2, 1 and
    // level 2, index 2 is chosen.
    for (int32_t i = 0; i < count; ++i) {
      if (techniques[i].detailId == level) selected = i;
    }
  }
  if (selected < 0) selected = 0;
  // Failures move on towards the end of the list and never back: starting at index 2 of four, only
  // 2 and 3 are tried.
  for (;;) {
    if (techniques[selected].validated || ValidateTechnique(style, selected, pass, block)) return true;
    if (selected == count - 1) {
      LogWarning(g_logHub, "Shader '%s', style '%s' failed to validate", path_, styles_[style].name);
      // Clearing the choice makes the next call start over from the detail level.
      selected = -1;
      return false;
    }
    ++selected;
  }
}
