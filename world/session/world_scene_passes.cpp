// The world scene's passes: a pass group begins with the sky and the frame
// constants; each pass draws the render list's parts and then sends qzRender
// to every visible entity, which draws what belongs to that pass.
#include "framework/core/engine.h"
#include "world/city/path_graph.h"
#include "world/city/world_geometry.h"
#include "world/city/world_render.h"
#include "world/environment/environment_standin.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/world_scene.h"

void qzWorldScene::BeginPass(bool drawSky) {
  if (drawSky && sky_) sky_->DrawSky(camera);
  worldRender_->SetFrameConstants(camera);
}

void qzWorldScene::RenderPass(qzRender& payload) {
  worldRender_->Render(payload, nullptr);
  visibility_->RenderVisible(payload);
}

void qzWorldScene::RenderPasses(qzCamera* passCamera, int32_t firstPass, int32_t passCount) {
  for (int32_t pass = firstPass; pass < firstPass + passCount; ++pass) {
    qzRender payload(passCamera, pass);
    RenderPass(payload);
  }
}

void qzWorldScene::RenderAll(qzCamera* passCamera, int32_t firstPass, int32_t passCount) {
  BeginPass(true);
  RenderPasses(passCamera, firstPass, passCount);
  DrawPathGraphs();
}

void qzWorldScene::DrawPathGraphs() {
  if (!showPathGraphs) return;
  g_roadGraph2.DrawDebug(qzColour{1.0f, 0.0f, 0.0f, 1.0f});
  g_roadGraph1.DrawDebug(qzColour{1.0f, 1.0f, 1.0f, 1.0f});
  g_pathGraph.DrawDebug();
}

void qzWorldScene::SetViewAndProjection(const qzMatrix& view, const qzMatrix& projection) {
  view.Transpose(viewTransposed_);
  projection.Transpose(projectionTransposed_);
  SetMatrix(qzViewVariableId, &viewTransposed_.m[0][0]);
  SetMatrix(qzProjVariableId, &projectionTransposed_.m[0][0]);
}
