// The world's per-frame shader constants: fog from the camera's far clip and
// the sky set, the world's extents, the sky lights (static ones on the
// session's object block, dynamic ones on the world scene's), the camera, the
// car-light projection and the dirt map.
#include "render/models/camera.h"
#include "vehicles/camera/entity_camera.h"
#include "world/city/world_render.h"
#include "world/environment/sky_set.h"
#include "world/session/game_session.h"

qzMatrix qzProjectorMatrixA = qzMatrix::Identity;
qzMatrix qzProjectorMatrixB = qzMatrix::Identity;
float qzProjectorRange = 1000.0f;
qzVector3 qzDirtMapScale(1.0f, 1.0f, 1.0f);

namespace {

// Before the first world is loaded the box is empty: a zero extent gives 0
// rather than an infinity in the shaders' map coordinates.
float InverseExtent(float extent) { return extent != 0.0f ? -1.0f / extent : 0.0f; }

const char16_t* const kScalarNames[] = {u"FogNear",     u"FogFar",      u"InvFogRange", u"MinX",       u"MinZ",
                                        u"InvExtentsX", u"InvExtentsZ", u"Timer",       u"RangeScale", u"FogRange"};

// Maps texture space of the projector onto the texture: x and y from -1..1 to
// 0..1 (y down), with half a texel of a 1024 map added.
qzMatrix TextureAdjustment() {
  qzMatrix t;
  const float rows[4][4] = {{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 0, 0}, {0.50097656f, 0.50097656f, 1, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[r][c] = rows[r][c];
  return t;
}

qzColour Scaled(const qzColour& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }

}  // namespace

void qzWorldRender::AddLightVariables(qzShaderParams& block, LightIds& ids) {
  const char16_t* const directions[] = {u"LightDir", u"LightDir[0]", u"LightDir[1]", u"LightDir[2]"};
  const char16_t* const diffuse[] = {u"LightDiffuse", u"LightDiffuse[0]", u"LightDiffuse[1]", u"LightDiffuse[2]"};
  const char16_t* const specular[] = {u"LightSpecular", u"LightSpecular[1]", u"LightSpecular[2]"};
  for (int i = 0; i < 4; ++i) ids.direction[i] = block.AddVariable(directions[i], qzShaderVector3, true);
  for (int i = 0; i < 4; ++i) ids.diffuse[i] = block.AddVariable(diffuse[i], qzShaderVector4, true);
  for (int i = 0; i < 3; ++i) ids.specular[i] = block.AddVariable(specular[i], qzShaderVector4, true);
  ids.ambient = block.AddVariable(u"LightAmbient", qzShaderVector4, true);
}

void qzWorldRender::AddConstantVariables(qzShaderParams& world, qzShaderParams& objects) {
  for (int i = 0; i < kScalars; ++i) scalarIds_[i] = world.AddVariable(kScalarNames[i], qzShaderScalar, true);
  AddLightVariables(objects, staticIds_);
  AddLightVariables(world, dynamicIds_);
  halfId_ = world.AddVariable(u"Half", qzShaderVector4, true);
  camPosId_ = world.AddVariable(u"CamPos", qzShaderVector3, true);
  shadowMatrixId_ = world.AddVariable(u"ShadowMatrix", qzShaderMatrix, true);
  shadowAdjustmentId_ = world.AddVariable(u"ShadowAdjustment", qzShaderMatrix, true);
  fogColorId_ = world.AddVariable(u"FogColor", qzShaderVector4, true);
  dirtMapId_ = world.AddVariable(u"DirtMapMatrix", qzShaderVector4, true);
  constantsAdded_ = true;
}

void qzWorldRender::SetLights(qzShaderParams& block, const LightIds& ids, const qzSkyLight* lights, LightValues& out) {
  out.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    const qzSkyLight& light = lights[i];
    // A light brighter than 1 counts as 1.
    const float k = light.intensity > 1.0f ? 1.0f : light.intensity;
    const qzQuaternion turn(-light.direction[0], -light.direction[1], -light.direction[2], light.direction[3]);
    qzMatrix rotation;
    rotation.SetRotation(turn);
    out.direction[i] = qzVector3(0.0f, 0.0f, 1.0f).TransformNormal(rotation);
    out.diffuse[i] = Scaled(light.diffuse, k);
    out.specular[i] = Scaled(light.specular, k);
    const qzColour ambient = Scaled(light.ambient, k);
    out.ambient.r += ambient.r;
    out.ambient.g += ambient.g;
    out.ambient.b += ambient.b;
    out.ambient.a += ambient.a;
  }
  // "LightDir" and "LightDir[0]" are one variable, set twice alike.
  const int source[4] = {0, 0, 1, 2};
  for (int i = 0; i < 4; ++i) {
    block.SetData(ids.direction[i], &out.direction[source[i]], 12);
    block.SetData(ids.diffuse[i], &out.diffuse[source[i]], 16);
  }
  for (int i = 0; i < 3; ++i) block.SetData(ids.specular[i], &out.specular[i], 16);
  block.SetData(ids.ambient, &out.ambient, 16);
}

void qzWorldRender::SetFrameConstants(qzCamera* camera) {
  if (!camera || !g_gameSession) return;
  qzWorldScene& world = g_gameSession->World();
  if (!constantsAdded_) AddConstantVariables(world, g_gameSession->ObjectParams());
  static const qzSkySet kDefaultSky;
  const qzSkySet& sky = world.SkySet() ? *world.SkySet() : kDefaultSky;

  const float far = camera->FarClip();
  const float fogNear = 0.75f * far * 0.75f * far;
  const qzBox& box = world.worldBox;
  const float minX = box.centre.x - box.halfExtents.x, maxX = box.centre.x + box.halfExtents.x;
  const float minZ = box.centre.z - box.halfExtents.z, maxZ = box.centre.z + box.halfExtents.z;
  const float scalars[kScalars] = {fogNear,
                                   far * far,
                                   1.0f / (far * far - fogNear),
                                   minX,
                                   minZ,
                                   InverseExtent(maxX - minX),
                                   InverseExtent(maxZ - minZ),
                                   timer,
                                   1.0f / qzProjectorRange,
                                   1.0f / (sky.fogRange * far)};
  for (int i = 0; i < kScalars; ++i) world.SetValue(scalarIds_[i], scalars[i]);

  SetLights(g_gameSession->ObjectParams(), staticIds_, sky.staticLights, staticValues_);
  SetLights(world, dynamicIds_, sky.dynamicLights, dynamicValues_);
  world.SetData(halfId_, &half_, 16);
  camPos_ = camera->Position();
  world.SetData(camPosId_, &camPos_, 12);

  const qzMatrix projector = qzProjectorMatrixA * qzProjectorMatrixB;
  projector.Transpose(shadowMatrix_);
  (projector * TextureAdjustment()).Transpose(shadowAdjustment_);
  world.SetData(shadowMatrixId_, &shadowMatrix_.m[0][0], 64);
  world.SetData(shadowAdjustmentId_, &shadowAdjustment_.m[0][0], 64);

  fogColour_ = Scaled(sky.fogColour, sky.fogIntensity);
  world.SetData(fogColorId_, &fogColour_, 16);

  // The dirt map's scale with each row's first three entries turned so that
  // (a, b, c) becomes (c, a, b): world x, y, z feed the map's v, w, u.
  const qzVector3& s = qzDirtMapScale;
  qzMatrix dirt;
  const float rows[4][4] = {{0, 0.001f * s.x, 0, 0}, {0, 0, 0.001f * s.y, 0}, {0.001f * s.z, 0, 0, 0}, {0, 0, 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) dirt.m[r][c] = rows[r][c];
  if (qzEntityCamera* gameCamera = g_gameSession->camera) {
    qzMatrix inverse;
    static_cast<qzCamera*>(gameCamera)->View().GetRigidInverse(inverse);
    dirt = inverse * dirt;
  }
  dirt.Transpose(dirtMapMatrix_);
  world.SetData(dirtMapId_, &dirtMapMatrix_.m[0][0], 64);
}
