// The fixed-function vertex program's application: transforms, material,
// fog and lights taken from shader variables and handed to the device only
// when the variable (known by its serial), its change counter or its bytes
// differ from what was last applied.
#include <cstring>

#include "engine/log/log_hub.h"
#include "render/shaders/shader_params.h"
#include "render/shaders/shader_programs.h"
#include "render/video/d3d9_video.h"

namespace {

struct Ids {
  int32_t world, view, proj, emissive, ambient, diffuse, specular, shininess, fog;
};

// Interned on first use, as the program needs them.
const Ids& FixedIds() {
  static const Ids ids{
      InternShaderVariable(u"World"),       InternShaderVariable(u"View"),         InternShaderVariable(u"Proj"),
      InternShaderVariable(u"MatEmissive"), InternShaderVariable(u"MatAmbient"),   InternShaderVariable(u"MatDiffuse"),
      InternShaderVariable(u"MatSpecular"), InternShaderVariable(u"MatShininess"), InternShaderVariable(u"FogColor")};
  return ids;
}

// Shared by every fixed-function program: what the device was last given.
struct Shared {
  // Texture transforms only; the world, view and projection caches are kept by the video object.
  D3D9Video::FixedTransform textures[kFixedStageLimit];
  bool materialSet = false;
  sysMaterial material;
  uint64_t materialFrom[2] = {};  // serials of the variables
  // Serial 0 with version -1 is also how a missing variable is recorded, so these starting values
  // alone would not show a change; materialSet forces the first send.
  int32_t materialVersions[2] = {-1, -1};
  bool lightSet[kFixedLightLimit] = {};
  sysLight lights[kFixedLightLimit];
};
Shared& Caches() {
  static Shared shared;
  return shared;
}

void Floats(const qzShaderVariable* variable, float* out, size_t count) {
  // Clearing first means a null, empty or short variable leaves zeros in the rest: 12 bytes read
  // into four floats give a fourth of 0.
  std::memset(out, 0, count * sizeof(float));
  if (!variable || !variable->Data()) return;
  std::memcpy(out, variable->Data(), std::min<size_t>(count * sizeof(float), variable->Size()));
}

// A matrix variable holds the transposed matrix; the device takes it back
// the right way round.
void ApplyTransform(D3D9Video* video, uint32_t state, const qzShaderVariable* variable,
                    D3D9Video::FixedTransform& cache) {
  if (!variable) {
    // Serial 0 marks an identity sent for want of a variable, so repeated draws without one cost
    // no device call.
    if (cache.applied && cache.serial == 0 && std::memcmp(cache.matrix, kIdentityMatrix, sizeof kIdentityMatrix) == 0)
      return;
    std::memcpy(cache.matrix, kIdentityMatrix, sizeof kIdentityMatrix);
    cache.serial = 0;
    cache.version = -1;
    cache.applied = true;
    if (video->Device()) video->Device()->SetTransform(state, cache.matrix);
    return;
  }
  // The cheap test: the same variable with the same change counter cannot need a new matrix.
  if (cache.applied && cache.serial == variable->serial && cache.version == variable->version) return;
  cache.serial = variable->serial;
  cache.version = variable->version;
  float stored[16];
  Floats(variable, stored, 16);
  float matrix[16];
  // Transposes, so stored[3] lands in matrix[12], where the device expects the x translation.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) matrix[r * 4 + c] = stored[c * 4 + r];
  // A different variable may hold the same matrix. Serial and version are already updated, so the
  // next call stops at the cheap test.
  if (cache.applied && std::memcmp(cache.matrix, matrix, sizeof matrix) == 0) return;
  std::memcpy(cache.matrix, matrix, sizeof matrix);
  cache.applied = true;
  if (video->Device()) video->Device()->SetTransform(state, cache.matrix);
}

// Compares bits, so 0.0 and -0.0 count as different; that costs at most a repeated call.
bool SameLight(const sysLight& a, const sysLight& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Forgets the material, the lights and the texture transforms, so the next Apply sends them again.
// The transform caches held by the video object are not touched here.
void ResetFixedFunctionCaches() { Caches() = Shared{}; }

bool qzFixedVertexProgram::Apply(qzShaderParams* block, qzBindingCache&) {
  auto* d3d = dynamic_cast<D3D9Video*>(video);
  // Any other kind of video object has nothing to set, and that counts as success.
  if (!d3d) return true;
  d3d->SetVertexShader(nullptr);
  if (d3d->BehaviourFlags() & qzVideoHardwareTransformAndLight) {
    d3d->SetSoftwareVertexProcessing(false);
  } else {
    d3d->SetSoftwareVertexProcessing(true);
    d3d->SwitchBoundBuffersToSoftware();
  }
  const Ids& ids = FixedIds();
  // An id of -1 means the description named no variable. With no block every lookup gives null, so
  // the transforms become the identity.
  auto find = [block](int32_t id) { return block && id != -1 ? block->Find(id) : nullptr; };

  ApplyTransform(d3d, sysTsWorld, find(ids.world), d3d->FixedTransformCache(0));
  ApplyTransform(d3d, sysTsView, find(ids.view), d3d->FixedTransformCache(1));
  ApplyTransform(d3d, sysTsProjection, find(ids.proj), d3d->FixedTransformCache(2));
  Shared& shared = Caches();
  // Bounded by kFixedStageLimit as well, because that is the length of the shared texture cache.
  for (size_t s = 0; s < stages.size() && s < kFixedStageLimit; ++s) {
    ApplyTransform(d3d, sysTsTexture0 + static_cast<uint32_t>(s), find(stages[s].transformId), shared.textures[s]);
    d3d->SetTextureStageState(static_cast<uint32_t>(s), sysTssTexCoordIndex, stages[s].coordinateSource);
  }

  // The material comes from the emissive colour and the shininess alone:
  // ambient = MatEmissive, diffuse = 1 - MatEmissive.
  const qzShaderVariable* emissive = find(ids.emissive);
  const qzShaderVariable* shininess = find(ids.shininess);
  const qzShaderVariable* from[2] = {emissive, shininess};
  bool changed = !shared.materialSet;
  // Runs through both variables without stopping at the first change, since both records must be
  // brought up to date.
  for (int k = 0; k < 2; ++k) {
    const int32_t version = from[k] ? from[k]->version : -1;
    const uint64_t serial = from[k] ? from[k]->serial : 0;
    if (serial != shared.materialFrom[k] || version != shared.materialVersions[k]) changed = true;
    shared.materialFrom[k] = serial;
    shared.materialVersions[k] = version;
  }
  if (changed) {
    float e[4];
    Floats(emissive, e, 4);
    float power = 0.0f;
    Floats(shininess, &power, 1);
    sysMaterial material;
    // The device's own emissive term stays black. An emissive red of 0.25 becomes ambient 0.25 and
    // diffuse 0.75; with the variable missing, ambient is 0 and diffuse 1.
    material.emissive = {0, 0, 0, 1};
    material.ambient = {e[0], e[1], e[2], e[3]};
    material.diffuse = {1 - e[0], 1 - e[1], 1 - e[2], 1};
    material.specular = {1, 1, 1, 0};
    // A shininess of 0.5 gives a power of 8.
    material.power = 16.0f * power;
    if (!shared.materialSet || std::memcmp(&material, &shared.material, sizeof material) != 0) {
      shared.material = material;
      shared.materialSet = true;
      if (d3d->Device()) d3d->Device()->SetMaterial(material);
    }
  }

  if (fog) {
    d3d->SetRenderState(sysRsFogEnable, 1);
    d3d->SetRenderState(sysRsFogVertexMode, sysRsFogVertexModeLinear);
    d3d->SetRenderState(sysRsFogStart, qzRenderStateFloat(1.0f));
    d3d->SetRenderState(sysRsFogEnd, qzRenderStateFloat(10000.0f));
    // Opaque black holds only when the variable is missing; Floats overwrites all four values once
    // it is found.
    float colour[4] = {0, 0, 0, 1};
    if (const qzShaderVariable* variable = find(ids.fog)) Floats(variable, colour, 4);
    d3d->SetRenderState(sysRsFogColor, PackShaderColour(colour));
  } else {
    d3d->SetRenderState(sysRsFogEnable, 0);
  }

  if (!lighting) {
    // Leaves early, so specular and light settings stay as they were while lighting is off.
    d3d->SetRenderState(sysRsLighting, 0);
    return true;
  }
  d3d->SetRenderState(sysRsLighting, 1);
  d3d->SetRenderState(sysRsSpecularEnable, specular ? 1 : 0);
  for (size_t j = 0; j < lights.size() && j < kFixedLightLimit; ++j) {
    const qzFixedLight& description = lights[j];
    // A light of no known type is never sent to the device.
    if (description.type < static_cast<int32_t>(sysLightPoint) ||
        description.type > static_cast<int32_t>(sysLightDirectional)) {
      continue;
    }
    sysLight light;
    light.type = static_cast<uint32_t>(description.type);
    float v[4];
    Floats(find(description.ambient), v, 4);
    light.ambient = {v[0], v[1], v[2], v[3]};
    Floats(find(description.diffuse), v, 4);
    light.diffuse = {v[0], v[1], v[2], v[3]};
    // Only the first light carries a highlight, at twice its colour.
    Floats(find(description.specular), v, 4);
    // A colour of 0.4 is sent as 0.8.
    if (j == 0) light.specular = {2 * v[0], 2 * v[1], 2 * v[2], 2 * v[3]};
    Floats(find(description.direction), v, 4);
    // The device wants the way the light travels, so the variable is read as pointing towards the
    // light: (0, 1, 0) is sent as (0, -1, 0).
    light.direction[0] = -v[0];
    light.direction[1] = -v[1];
    light.direction[2] = -v[2];
    if (shared.lightSet[j] && SameLight(light, shared.lights[j])) continue;
    shared.lights[j] = light;
    shared.lightSet[j] = true;
    if (d3d->Device()) {
      // The index in the description is the device's light slot, so a skipped light does not shift
      // those after it.
      d3d->Device()->SetLight(static_cast<uint32_t>(j), light);
      d3d->Device()->LightEnable(static_cast<uint32_t>(j), true);
    }
  }
  return true;
}
