#include "effects/flare/lens_flare.h"

#include <algorithm>
#include <cmath>

#include "framework/core/engine.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "world/environment/sky_set.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

constexpr float kSunDistance = 10000.0f;
constexpr float kFrustumMargin = 10.0f;
constexpr float kBoxScale = 10.0f;
// Ten units at the sun's distance are well under a pixel on any common
// screen, and a probe that covers no pixel centre passes no pixel: the flare
// would count itself hidden under an open sky and never show. The probe is
// made at least this many pixels across.
constexpr float kProbePixels = 4.0f;

// The probe box's scale: kBoxScale, or more where that would not cover
// kProbePixels on the camera's screen at the sun's distance.
float ProbeScale(const qzCamera& camera) {
  const qzIntRect& viewport = camera.Viewport();
  const float pixelsPerUnit =
      camera.Projection().m[1][1] * static_cast<float>(viewport.bottom - viewport.top) * 0.5f / kSunDistance;
  if (!(pixelsPerUnit > 0.0f)) return kBoxScale;
  return std::max(kBoxScale, kProbePixels / pixelsPerUnit);
}

}  // namespace

qzLensFlare::qzLensFlare() : qzLensFlare(g_engine ? g_engine->Video() : nullptr) {}

qzLensFlare::qzLensFlare(qzVideo* v) {
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzLensFlare, &qzLensFlare::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzLensFlare, &qzLensFlare::Render>));
  if (!v) return;
  v->AcquireQuery(this);
  for (int i = 0; i < 5; ++i) {
    const char16_t* names[5] = {u"vlare0.QZT", u"vlare1.QZT", u"vlare2.QZT", u"vlare3.QZT", u"vlare4.QZT"};
    textures_[i].reset(v->LoadTexture(names[i]));
  }
}

qzLensFlare::~qzLensFlare() {
  if (video) video->ReleaseQuery(this);
}

void qzLensFlare::OnResult(bool occluded) {
  occludedFlag = occluded ? 1 : 0;
  countdown = 10;
}

int32_t qzLensFlare::Update(void* data) {
  const float dt = static_cast<const qzUpdate*>(data)->time;
  intensity += occludedFlag ? -5.0f * dt : 10.0f * dt;
  // NaN falls to 0 with the clamp.
  intensity = intensity > 0.0f ? (intensity < 1.0f ? intensity : 1.0f) : 0.0f;
  return 1;
}

int32_t qzLensFlare::Render(void* data) {
  const qzRender& render = *static_cast<const qzRender*>(data);
  if (render.pass != 28 || !render.camera) return 1;
  const qzCamera& camera = *render.camera;
  const qzSkySet* sky = g_gameSession ? g_gameSession->World().SkySet() : nullptr;
  const qzVector3 direction =
      sky ? qzVector3(sky->flareDirection[0], sky->flareDirection[1], sky->flareDirection[2]) : qzVector3();
  // A set without a flare has no sun direction: the eye itself has no
  // screen position, so there is nothing to draw.
  if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) return 1;
  const qzVector3 sun = direction * kSunDistance + camera.Position();
  if (!deviceQuery || !video) return 1;
  for (int i = 0; i < qzFrustum::PlaneCount; ++i) {
    const qzFrustumPlane& q = camera.Frustum().Plane(i);
    // Written so that a NaN position counts as outside.
    if (!(q.a * sun.x + q.b * sun.y + q.c * sun.z - q.d > -kFrustumMargin)) return 1;
  }
  if (!pending && countdown == 0) {
    video->BeginQuery(this);
    if (qzShared.unitBox) {
      qzMatrix box;
      const float scale = ProbeScale(camera);
      box.Scale(qzVector3(scale, scale, scale));
      box.Translate(sun);
      qzShared.unitBox->Render(box, 1, 0);
    }
    video->EndQuery(this);
  }
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (intensity <= 0.0f || !batcher) return 1;

  const qzVector2 q = camera.ProjectToScreen(sun);
  const qzIntRect& viewport = camera.Viewport();
  const int32_t width = viewport.right - viewport.left, height = viewport.bottom - viewport.top;
  const qzVector2 k{static_cast<float>(width / 2), static_cast<float>(height / 2)};
  const qzVector2 h{std::trunc((k.x - q.x) / 2.0f), std::trunc((k.y - q.y) / 2.0f)};
  const qzColour colour{1.0f, 1.0f, 1.0f, std::sqrt(intensity * 0.2f)};
  auto draw = [&](int i, const qzVector2& at) {
    qzTexture* texture = textures_[i].get();
    if (!texture) return;
    const qzRect source{0.0f, 0.0f, texture->GetImageWidth(), texture->GetImageHeight()};
    batcher->DrawSpriteAligned(texture, source, qzAlignCentreY | qzAlignCentreX, at, 9, colour, batcher->AddShader());
  };
  draw(0, q);
  const qzRect screen{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
  if (!screen.Contains(q)) return 1;
  const qzVector2 whole{std::trunc(q.x), std::trunc(q.y)};
  draw(1, {q.x + h.x, q.y + h.y});
  draw(2, k);
  draw(3, {k.x + h.x, k.y + h.y});
  draw(4, {static_cast<float>(width) - whole.x, static_cast<float>(height) - whole.y});
  return 1;
}
