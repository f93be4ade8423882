// The top views of the whole world: "GeneratedMap.TGA", the world seen from
// straight above on blue, and "GeneratedShadow.TGA", every pass (the shadow
// casters of pass 0 too) on white. Each renders into a target of its own
// with an orthographic copy of the camera and writes what it reads back.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/screenshot.h"
#include "engine/log/log_hub.h"
#include "engine/maths/matrix.h"
#include "framework/core/engine.h"
#include "render/models/camera.h"
#include "render/video/depth_stencil.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "world/city/world_render.h"
#include "world/environment/visibility.h"
#include "world/session/developer_tools.h"
#include "world/session/world_scene.h"

namespace {

constexpr int32_t kLongSide = 2048;
constexpr float kHeightAboveCentre = 1000.0f;
constexpr float kFarClip = 10000000.0f;

// Straight down the world's -y, with the world's +z to the right of the
// image and its +x towards the bottom, so the image's width spans the world's
// z extent and its height the x extent. As a camera rotation (the turn of the
// world into the view, which looks along -z before its half turn about y):
// rows (0, -1, 0), (0, 0, 1), (-1, 0, 0).
qzQuaternion LookDown() {
  qzMatrix3 rows;
  const float values[3][3] = {{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rows.m[r][c] = values[r][c];
  qzQuaternion q;
  q.FromMatrix(qzMatrix(rows, qzVector3::Zero));
  return q;
}

}  // namespace

bool GenerateWorldImage(qzWorldScene& world, const qzCamera* source, qzWorldImage kind, const qzWideString& path) {
  const bool map = kind == qzWorldImage::Map;
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (!video) {
    ConsolePrintf(g_logHub, "%s: there is no video to render with", path);
    return false;
  }
  const qzVector3 half = world.worldBox.halfExtents;
  const float longest = std::max(half.x, half.z);
  if (!std::isfinite(half.x) || !std::isfinite(half.z) || !(longest > 0.0f)) {
    ConsolePrintf(g_logHub, "%s: the world box is empty; no world is loaded", path);
    return false;
  }
  int32_t width = kLongSide, height = kLongSide;
  float viewWidth = 2.0f * longest, viewHeight = 2.0f * longest;
  if (map) {
    // The longer world side gets the long side of the image.
    width = static_cast<int32_t>(static_cast<float>(kLongSide) * (half.z / longest));
    height = static_cast<int32_t>(static_cast<float>(kLongSide) * (half.x / longest));
    viewWidth = 2.0f * half.z;
    viewHeight = 2.0f * half.x;
  }
  if (width < 1 || height < 1) {
    ConsolePrintf(g_logHub, "%s: the world box is too thin for a picture (%d x %d pixels)", path, width, height);
    return false;
  }

  qzTextureDesc desc;
  desc.format = qzTextureFormatX8R8G8B8;
  desc.type = qzTextureKind2D;
  desc.width = desc.textureWidth = width;
  desc.height = desc.textureHeight = height;
  desc.levels = 1;
  desc.renderTarget = 1;
  std::unique_ptr<qzTexture> target(video->CreateTexture(&desc));
  std::unique_ptr<qzDepthStencil> depth(
      target ? video->CreateDepthStencil(qzVideoSize{width, height}, qzTextureFormatD32, true, target.get()) : nullptr);
  if (!target || !depth) {
    ConsolePrintf(g_logHub, "%s: cannot make a %d x %d render target", path, width, height);
    return false;
  }
  video->SetRenderTarget(target.get());
  video->SetDepthStencil(depth.get());
  video->SetViewport(&world, qzRect{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}, 0.0f, 1.0f);

  qzCamera top = source ? *source : qzCamera();
  top.SetOrthographic(true);
  top.SetOrthographicSize(viewWidth, viewHeight);
  top.SetFarClip(kFarClip);
  top.SetPosition(world.worldBox.centre + qzVector3(0.0f, kHeightAboveCentre, 0.0f));
  top.SetOrientation(LookDown());
  top.Update();

  // The world's passes draw from the scene camera; the copy stands in for it.
  qzCamera* sceneCamera = world.camera;
  world.camera = &top;
  const int32_t firstPass = map ? 1 : 0;
  qzWorldRender::ClearRenderList();
  world.Visibility()->CollectVisible(&top, firstPass, 31);
  world.WorldRender()->BuildDynamicGeometry();
  world.SetViewAndProjection(top.View(), top.Projection());
  video->BeginScene();
  const qzColour clear = map ? qzColour{0.0f, 0.0f, 1.0f, 1.0f} : qzColour{1.0f, 1.0f, 1.0f, 1.0f};
  video->Clear(qzClearTarget | qzClearDepth | qzClearStencil, clear, 1.0f, 0);
  world.RenderAll(&top, firstPass, 32 - firstPass);
  video->EndScene();
  world.camera = sceneCamera;

  std::vector<uint32_t> pixels;
  const bool read = video->ReadTexture(target.get(), pixels);
  video->SetRenderTarget(nullptr);
  video->SetDepthStencil(nullptr);
  video->SetViewport(
      &world,
      qzRect{0.0f, 0.0f, static_cast<float>(video->BackBufferWidth()), static_cast<float>(video->BackBufferHeight())},
      0.0f, 1.0f);
  depth.reset();
  target.reset();
  if (!read || !WriteScreenshot(path, pixels, width, height)) {
    ConsolePrintf(g_logHub, "%s cannot be written", path);
    return false;
  }
  return true;
}

bool GenerateWorldMap(qzWorldScene& world, const qzCamera* source) {
  return GenerateWorldImage(world, source, qzWorldImage::Map, u"GeneratedMap.TGA");
}

bool GenerateWorldShadow(qzWorldScene& world, const qzCamera* source) {
  return GenerateWorldImage(world, source, qzWorldImage::Shadow, u"GeneratedShadow.TGA");
}
