// The session's frame: its input step (run once per fixed step, or once per
// frame while the simulation is held), and its update.
#include <algorithm>

#include "effects/decals/decal_renderer.h"
#include "effects/explosions/explosion.h"
#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "frontend/front_end.h"
#include "frontend/front_end_menu.h"
#include "frontend/option_values.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_host.h"
#include "vehicles/camera/entity_camera.h"
#include "world/city/path_graph.h"
#include "world/city/world_geometry.h"
#include "world/city/world_render.h"
#include "world/environment/sky_set.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game_session.h"

namespace {

constexpr int32_t kKeyPause = 197;

// Toward the target at one unit per second, within 0 .. 1.
float Follow(float fade, bool on, float frameTime) {
  fade += on ? frameTime : -frameTime;
  return fade < 0.0f ? 0.0f : fade > 1.0f ? 1.0f : fade;
}

}  // namespace

void qzGameSession::HandleInput() {
  qzUserInput input{world_.Physics().GetLastStepLength()};
  inputGroup_.Send(qzUserInputMessage.id, &input, static_cast<int32_t>(sizeof input), 0);
  qzInput* keys = g_engine ? g_engine->Input() : nullptr;

  if (waitingForKey) {
    qzUpdate update{g_engine ? g_engine->FrameTime() : 0.0f};
    // A receiver may change the list; the entities are looked up as they come.
    const std::vector<int32_t> waiting = waitingEntities;
    for (int32_t id : waiting)
      if (qzEntity* entity = scene_->FindEntity(id))
        entity->HandleMessage(qzUpdateMessage.id, &update, static_cast<int32_t>(sizeof update), 0);
    // Every keyboard key, and 255 the left mouse button.
    for (int32_t code = 0; keys && code <= 255; ++code) {
      if (keys->Pressed(code)) {
        waitingForKey = false;
        waitingEntities.clear();
        break;
      }
    }
    return;
  }
  // A client cannot hold the host's simulation.
  if (!client && keys && keys->Pressed(kKeyPause)) paused = !paused;
  if (paused) return;
  if (keys && keys->Pressed(kKeyEscape)) {
    EnableContinueEntry(true);
    g_engine->OverlayMLP(GetMainMenu(), false);
    return;
  }
  RunDebugKeys();
}

void qzGameSession::Update() {
  scene_->DeletePending();
  if (!g_engine) return;
  if (g_engine->SmoothingCount() < 10) g_engine->SetSmoothingCount(g_engine->SmoothingCount() + 1);
  const float frameTime = g_engine->FrameTime();
  if (host) host->Poll(frameTime);
  if (client) client->Poll(frameTime, 1);

  pauseFade = Follow(pauseFade, paused, frameTime);
  waitFade = Follow(waitFade, waitingForKey, frameTime);
  qzEffectCountdown -= frameTime * timeScale;

  if (!paused && !waitingForKey) world_.FixedStep(camera, frameTime * timeScale);
  else g_engine->ProcessInput(frameTime * timeScale);

  if (camera) camera->Update();
  if (decalRenderer_) decalRenderer_->ClearFrame();
  world_.WorldRender()->ClearRenderList();
  world_.Visibility()->CollectVisible(camera, 1, 31);
  world_.WorldRender()->BuildDynamicGeometry();

  if (::environmentMapEveryFrame.value == 1 || environmentMapRequest) {
    environmentMapRequest = false;
    RenderEnvironmentMap(camera);
  }
  if (motionBlur <= 0.99f) BlurStep();
}
