// The game's frame: the world and its passes (with motion blur, passes 1 to
// 16 go through the blended blur image and only 17 to 31 straight to the
// screen), then the overlay: path graphs, the pause veil and text, the
// visibility cells and the mission editor's node gizmos.
#include "editor/editor_state.h"
#include "framework/core/engine.h"
#include "frontend/option_values.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "script/trigger_messages.h"
#include "vehicles/camera/entity_camera.h"
#include "world/environment/sky_set.h"
#include "world/environment/visibility.h"
#include "world/session/game_session.h"

namespace {

constexpr int32_t kPauseTextKey = 9900606;

qzRect ScreenRect(const qzVideo& video) {
  return qzRect{0.0f, 0.0f, static_cast<float>(video.BackBufferWidth()), static_cast<float>(video.BackBufferHeight())};
}

// The whole image of a texture, from its top-left corner.
qzRect ImageRect(qzTexture* texture) {
  const qzVector2 size = texture->GetImageSize();
  return qzRect{0.0f, 0.0f, size.x, size.y};
}

}  // namespace

void qzGameSession::DrawSkyAndWorld() {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (!video || !camera) return;
  video->SetViewport(&world_, ScreenRect(*video), 0.0f, 1.0f);
  camera->Update();
  // In wireframe the colour goes too, so the lines stand on plain blue.
  if (video->IsWireframe())
    video->Clear(qzClearTarget | qzClearDepth | qzClearStencil, qzColour{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
  else video->Clear(qzClearDepth | qzClearStencil, qzColour{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
  world_.SetViewAndProjection(camera->View(), camera->Projection());
  world_.BeginPass(true);
}

void qzGameSession::RenderPasses(int32_t firstPass, int32_t passCount) {
  if (!camera) return;
  world_.SetViewAndProjection(camera->View(), camera->Projection());
  world_.RenderPasses(camera, firstPass, passCount);
}

void qzGameSession::BlurStep() {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (!video || !blurSource_ || !blurAccumulation_) return;
  video->SetRenderTarget(blurSource_);
  video->BeginScene();
  DrawSkyAndWorld();
  RenderPasses(1, 16);
  video->EndScene();
  // The history keeps 1 - value of itself; the newest frame adds value.
  video->SetRenderTarget(blurAccumulation_);
  video->BeginScene();
  if (batcher)
    batcher->DrawSprite(blurSource_, ImageRect(blurSource_), qzVector2{0.0f, 0.0f},
                        qzColour{1.0f, 1.0f, 1.0f, motionBlur}, batcher->AlphaShader());
  video->EndScene();
  video->SetRenderTarget(nullptr);
}

void qzGameSession::Render() {
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  // Without its targets blur cannot run: the frame is drawn as usual.
  if (motionBlur <= 0.99f && blurSource_ && blurAccumulation_) {
    if (batcher)
      batcher->DrawSprite(blurAccumulation_, ImageRect(blurAccumulation_), qzVector2{0.0f, 0.0f},
                          qzColour{1.0f, 1.0f, 1.0f, 1.0f}, batcher->AlphaShader());
    RenderPasses(17, 15);
  } else {
    DrawSkyAndWorld();
    RenderPasses(1, 31);
  }
  RenderOverlay();
}

void qzGameSession::RenderOverlay() {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (camera) {
    world_.SetViewAndProjection(camera->View(), camera->Projection());
    world_.DrawPathGraphs();
  }
  if (pauseFade != 0.0f && video && batcher) {
    const qzVector2 screen = RectExtent(video->Viewport());
    batcher->DrawRect(qzRect{0.0f, 0.0f, screen.x, screen.y}, qzColour{0.0f, 0.0f, 0.0f, pauseFade * 0.5f},
                      batcher->AlphaShader());
    if (qzFont* font = qzGameFont(9)) {
      const qzWideString text = EngineLanguageText(kPauseTextKey);
      batcher->DrawTextAligned(text, font, qzVector2{-0.5f * font->Measure(text), -64.0f},
                               qzAnchorCentreX | qzAnchorCentreY, qzColour{1.0f, 1.0f, 1.0f, pauseFade},
                               batcher->AlphaShader(), true);
    }
  }
  if (qzShowVisibilityCells && camera) world_.Visibility()->DrawCells(camera);
  if (qzEditorRunning && qzEditorScene) {
    for (int32_t pass = 0; pass < 32; ++pass) {
      qzTriggerRender payload{camera, pass, static_cast<int32_t>(1u << pass)};
      qzEditorScene->Broadcast(qzTriggerRenderMessage.id, &payload, static_cast<int32_t>(sizeof payload), 0);
    }
  }
}

void qzGameSession::SetMotionBlur(float value) {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (::motionBlur.value == 0 || !blurSource_ || !blurAccumulation_) return;
  // Switching on: the history starts as one whole frame, not as black.
  if (motionBlur > 0.99f && value <= 0.99f && video) {
    video->SetRenderTarget(blurAccumulation_);
    video->BeginScene();
    DrawSkyAndWorld();
    RenderPasses(1, 16);
    video->EndScene();
    video->SetRenderTarget(nullptr);
  }
  motionBlur = value;
}

void qzGameSession::OnDeviceLost(qzVideo*) { ReleaseBlurTargets(); }

void qzGameSession::OnDeviceReset(qzVideo* video) {
  if (::motionBlur.value == 0 || !video) return;
  ReleaseBlurTargets();
  qzTextureDesc desc;
  desc.format = qzTextureFormatR8G8B8;
  desc.type = qzTextureKind2D;
  desc.width = desc.textureWidth = video->BackBufferWidth();
  desc.height = desc.textureHeight = video->BackBufferHeight();
  desc.levels = 1;
  desc.renderTarget = 1;
  blurSource_ = video->CreateTexture(&desc);
  blurAccumulation_ = video->CreateTexture(&desc);
}

void qzGameSession::ReleaseBlurTargets() {
  delete blurSource_;
  blurSource_ = nullptr;
  delete blurAccumulation_;
  blurAccumulation_ = nullptr;
}
