// The headlight projector: which cars light at which quality, the beam's
// camera, what lies in it, the shared shadow map and the two draws of the
// light pass; and the car's answer when another car's beam asks for it.
#include "vehicles/car/car_light.h"

#include <cmath>
#include <functional>
#include <memory>

#include "effects/messages/entity_messages.h"
#include "framework/core/engine.h"
#include "frontend/option_values.h"
#include "render/models/mesh.h"
#include "render/shaders/shader_file.h"
#include "render/video/depth_stencil.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/player.h"
#include "world/city/world_object.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"

namespace {

// What every projector shares, kept to the end of the run: the spot and fade
// pictures and the shadow map with its depth surface, all for one video.
struct SharedLightResources {
  ~SharedLightResources() { Free(); }
  void Free() {
    for (qzTexture*& texture : {std::ref(spot), std::ref(fade), std::ref(target)}) {
      delete texture;
      texture = nullptr;
    }
    delete depth;
    depth = nullptr;
    video = nullptr;
  }
  // Everything made again for a video that is not the one they were made
  // for (or whose device objects are gone for good).
  void ForVideo(qzVideo* forVideo) {
    if (video == forVideo && spot && spot->IsValid()) return;
    Free();
    video = forVideo;
    spot = forVideo->LoadTexture(u"CarLight.QZT");
    fade = forVideo->LoadTexture(u"CarLightFade.QZT");
    // Beyond the pictures' edges the beam is dark, not repeated.
    for (qzTexture* texture : {spot, fade}) {
      if (!texture) continue;
      texture->SetAddressU(3);
      texture->SetAddressV(3);
    }
  }
  // The shadow map, made by the first projector that asks; false when the
  // video cannot make it.
  bool MakeShadowMap() {
    if (target && depth) return true;
    qzTextureDesc desc;
    desc.format = qzTextureFormatA8R8G8B8;
    desc.type = qzTextureKind2D;
    desc.width = desc.textureWidth = qzCarLight::kShadowMapSize;
    desc.height = desc.textureHeight = qzCarLight::kShadowMapSize;
    desc.levels = 1;
    desc.renderTarget = 1;
    if (!target) {
      target = video->CreateTexture(&desc);
      if (target) target->SetName(u"ShadowMap");
    }
    if (target && !depth) {
      depth = video->CreateDepthStencil(qzVideoSize{desc.width, desc.height}, qzTextureFormatD24S8, true, target);
      // Depths are not blended between texels; outside the map nothing is
      // in shadow.
      target->SetFilter(false);
      target->SetAddressU(3);
      target->SetAddressV(3);
    }
    return target && depth;
  }

  qzTexture* spot = nullptr;    // "CarLight.QZT"
  qzTexture* fade = nullptr;    // "CarLightFade.QZT"
  qzTexture* target = nullptr;  // "ShadowMap"
  qzDepthStencil* depth = nullptr;
  qzVideo* video = nullptr;  // the video they were made on
};

SharedLightResources& Shared() {
  static SharedLightResources shared;
  return shared;
}

struct StyleIds {
  int32_t genShadow = ShaderStyleId(u"GenShadow");
  int32_t carLight = ShaderStyleId(u"CarLight");
  int32_t carLightSimple = ShaderStyleId(u"CarLightSimple");
};
const StyleIds& Styles() {
  static const StyleIds ids;
  return ids;
}

// The chassis box in the world, around the visual chassis matrix.
qzBox ChassisBox(const qzCar& car) {
  const qzMatrix m = car.GetDriverMatrix(true, true, false);
  const qzCarType& type = *car.Type();
  qzBox box;
  box.centre = type.boxCentre.Transform(m);
  const qzVector3& h = type.boxHalfSize;
  float* half[3] = {&box.halfExtents.x, &box.halfExtents.y, &box.halfExtents.z};
  for (int k = 0; k < 3; ++k)
    *half[k] = std::fabs(m.m[0][k]) * h.x + std::fabs(m.m[1][k]) * h.y + std::fabs(m.m[2][k]) * h.z;
  return box;
}

bool IsLocalCar(const qzCar& car) {
  qzGame* game = g_gameSession ? g_gameSession->currentGame : nullptr;
  qzPlayer* local = game ? game->LocalPlayer() : nullptr;
  return local && car.GetId() != 0 && local->carId == car.GetId();
}

// The list for this world's materials, emptied; built anew only when the
// world's materials changed, so the entries keep their room between frames.
void PrepareList(qzWorldScene& world, qzRenderList& list) {
  const std::vector<qzMeshMaterial>& materials = world.contents.materials;
  bool same = list.size() == materials.size();
  for (size_t i = 0; same && i < list.size(); ++i) same = list[i].shader == materials[i].shader.get();
  if (!same) {
    InitRenderList(world, list);
    return;
  }
  for (qzRenderListEntry& entry : list) entry.parts.clear();
}

bool HasParts(const qzRenderList& list) {
  for (const qzRenderListEntry& entry : list)
    if (!entry.parts.empty()) return true;
  return false;
}

}  // namespace

qzCarLightMode CarLightMode(int32_t quality, bool canProject, bool localCar) {
  if (quality <= 0 || !canProject) return qzCarLightMode::None;
  if (quality < 3 && !localCar) return qzCarLightMode::None;
  return quality == 1 ? qzCarLightMode::Plain : qzCarLightMode::Shadowed;
}

bool CanProjectLights(int32_t pixelShaderVersion, int32_t shaderDetail) {
  return pixelShaderVersion >= 20 && shaderDetail != 0;
}

qzCarLight::qzCarLight() {
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzCarLight, &qzCarLight::OnRender>));
}

qzCarLight::~qzCarLight() = default;

qzTexture* qzCarLight::ShadowMap() { return Shared().target; }
qzDepthStencil* qzCarLight::ShadowDepth() { return Shared().depth; }

qzCarLightMode qzCarLight::Mode() const {
  if (!car) return qzCarLightMode::None;
  qzVideo* video = qzModelVideo();
  const bool canProject = video && CanProjectLights(video->PixelShaderVersion(), shaderDetail.value);
  return CarLightMode(carReflections.value, canProject, IsLocalCar(*car));
}

int32_t qzCarLight::OnRender(void* data) {
  const auto* pass = static_cast<const qzRender*>(data);
  // The light's own draws come back through the scene with a style: only
  // the main draw of the pass starts one.
  if (!pass || pass->pass != kPass || pass->style != 0 || !on || !car || !g_gameSession) return 1;
  qzCamera* game = g_gameSession->camera;
  qzVideo* video = qzModelVideo();
  qzWorldScene& world = g_gameSession->World();
  if (!game || pass->camera != game || !video || !world.WorldRender() || !world.Visibility()) return 1;
  const qzCarLightMode mode = Mode();
  if (mode == qzCarLightMode::None) return 1;
  // A pose that is not a number gives no beam (and no frustum to test with).
  const float pose[8] = {position.x, position.y, position.z, rotation.x,
                         rotation.y, rotation.z, rotation.w, fieldOfView};
  for (float value : pose)
    if (!std::isfinite(value)) return 1;
  Shared().ForVideo(video);
  const bool shadowed = mode == qzCarLightMode::Shadowed && Shared().MakeShadowMap();

  camera_.SetViewport(0, 0, kViewportSize, kViewportSize);
  camera_.SetNearClip(kNear);
  camera_.SetFarClip(kFar);
  camera_.SetFov(fieldOfView);
  qzQuaternion facing;
  rotation.Conjugate(facing);
  camera_.SetPosition(position);
  camera_.SetOrientation(facing);
  camera_.Update();

  // While its beam is drawn the car is not in it.
  car->lightPass = 1;
  qzRenderList* frameList = qzCurrentRenderList;
  if (Collect(*game)) {
    qzProjectorMatrixA = camera_.View();
    qzProjectorMatrixB = camera_.Projection();
    qzProjectorRange = kFar;
    world.WorldRender()->SetFrameConstants(world.camera ? world.camera : game);
    if (shadowed) DrawShadowMap(*video);
    DrawLight(*game, shadowed);
    // The frame's own streaming geometry goes back into the shared buffers
    // for the passes after this one.
    qzCurrentRenderList = frameList;
    world.WorldRender()->BuildDynamicGeometry();
  }
  qzCurrentRenderList = frameList;
  car->lightPass = 0;
  return 1;
}

bool qzCarLight::Collect(qzCamera& gameCamera) {
  qzWorldScene& world = g_gameSession->World();
  PrepareList(world, casters_);
  PrepareList(world, receivers_);
  qzCurrentRenderList = &casters_;
  world.Visibility()->CollectVisible(&camera_, kPass, kPass, &collected_);

  casterEntities_.clear();
  litEntities_.visible.clear();
  for (qzEntity* entity : collected_.visible) {
    if (!entity || entity == car) continue;
    qzLightQuery query;
    query.camera = &camera_;
    query.styleId = Styles().carLight;
    entity->HandleMessage(qzLightCallbackMessage.id, &query, static_cast<int32_t>(sizeof query), 0);
    if (!query.inLight) continue;
    casterEntities_.push_back(entity);
    if (query.lit) litEntities_.visible.push_back(entity);
  }

  // Only what the game camera sees is worth lighting.
  qzCurrentRenderList = &receivers_;
  for (size_t i = 0; i < casters_.size() && i < receivers_.size(); ++i)
    for (const qzPartRef& ref : casters_[i].parts)
      if (ref.object && gameCamera.Frustum().IsBoxVisible(ref.object->worldBox)) receivers_[i].AddPart(ref);
  return HasParts(casters_) || !casterEntities_.empty();
}

void qzCarLight::DrawShadowMap(qzVideo& video) {
  qzWorldScene& world = g_gameSession->World();
  qzTexture* frameTarget = video.GetRenderTarget();
  qzDepthStencil* frameDepth = video.GetDepthStencil();
  const qzRect frameViewport = video.Viewport();
  const float size = static_cast<float>(kShadowMapSize);

  qzCurrentRenderList = &casters_;
  world.WorldRender()->BuildDynamicGeometry();
  video.SetRenderTarget(Shared().target);
  video.SetDepthStencil(Shared().depth);
  video.SetViewport(&world, qzRect{0.0f, 0.0f, size, size}, 0.0f, 1.0f);
  // White is the farthest depth the map holds.
  video.Clear(qzClearTarget | qzClearDepth, qzColour{1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0);
  world.SetViewAndProjection(camera_.View(), camera_.Projection());
  qzRender payload(&camera_, kPass);
  payload.style = Styles().genShadow;
  world.WorldRender()->Render(payload, &casters_);
  for (qzEntity* entity : casterEntities_)
    entity->HandleMessage(qzRenderMessage.id, &payload, static_cast<int32_t>(sizeof payload), 0);

  video.SetRenderTarget(frameTarget);
  video.SetDepthStencil(frameDepth);
  video.SetViewport(&world, frameViewport, 0.0f, 1.0f);
}

void qzCarLight::DrawLight(qzCamera& gameCamera, bool shadowed) {
  static const int32_t carLightId = InternShaderVariable(u"CarLight");
  static const int32_t fadeId = InternShaderVariable(u"CarLightFade");
  static const int32_t lightMapId = InternShaderVariable(u"LightMap");
  qzWorldScene& world = g_gameSession->World();
  world.AddVariable(u"CarLight", qzShaderTexture, false);
  world.AddVariable(u"CarLightFade", qzShaderTexture, false);
  world.AddVariable(u"LightMap", qzShaderTexture, false);
  world.SetTexture(carLightId, Shared().spot);
  world.SetTexture(fadeId, Shared().fade);
  world.SetTexture(lightMapId, shadowed ? Shared().target : nullptr);

  qzCurrentRenderList = &receivers_;
  world.WorldRender()->BuildDynamicGeometry();
  world.SetViewAndProjection(gameCamera.View(), gameCamera.Projection());
  qzRender payload(&gameCamera, kPass);
  payload.style = shadowed ? Styles().carLight : Styles().carLightSimple;
  world.WorldRender()->Render(payload, &receivers_);
  world.Visibility()->RenderVisible(payload, &litEntities_);
}

int32_t qzCar::OnLightQuery(void* data, int32_t size) {
  auto* query = PayloadAs<qzLightQuery>(data, size);
  // A car is never in its own beam.
  if (!query || !query->camera || lightPass || !type_) return 1;
  if (!query->camera->Frustum().IsBoxVisible(ChassisBox(*this))) return 1;
  query->inLight = 1;
  query->lit = 1;
  return 1;
}
