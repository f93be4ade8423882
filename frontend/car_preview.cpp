// qzCarPreview: the selectable cars and the turning picture of the chosen one.
#include "frontend/car_preview.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "frontend/settings.h"
#include "render/models/mesh.h"
#include "render/video/depth_stencil.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "vehicles/car/car_catalogue.h"
#include "world/city/world_render.h"
#include "world/session/game_session.h"

// Gathers the cars that can be chosen and renders one of them, turning by itself or dragged by the
// mouse, into a texture for others to draw. SelectCar, Lock and Unlock all end in ShowCar, which
// replaces the mesh that Render draws. currentCar and currentColour hold the player's choice,
// while shown and shownColour hold what is on display, so a lock can show another car and end
// without losing the choice. Render opens and closes a scene of its own.
std::vector<qzCarType*> SelectableCarTypes() {
  std::vector<qzCarType*> cars;
  for (const qzWideString& name : g_settings.ownedCars) {
    qzCarType* type = GetCarType(FindCarType(name, false));
    if (type && type->IsUsable()) cars.push_back(type);
  }
  // The whole catalogue stands in only for an empty ownership list. If names are owned but none is
  // usable, the result is empty.
  if (g_settings.ownedCars.empty())
    for (int32_t i = 0; i < CarTypeCount(); ++i)
      if (GetCarType(i)->IsUsable()) cars.push_back(GetCarType(i));
  return cars;
}

int32_t ClampCarColour(const qzCarType* type, int32_t colour) {
  const int32_t count = type ? static_cast<int32_t>(type->skins.size()) : 0;
  // With four skins, 7 becomes 3 and -1 becomes 0. A null type counts as having no skins.
  return count <= 0 ? 0 : std::max(0, std::min(colour, count - 1));
}

qzCarPreview::qzCarPreview(float w, float h) : width(w), height(h) {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  // Without video or a positive size both pointers stay null, and Render then does no more than
  // update the drag and the angle.
  if (video && w > 0.0f && h > 0.0f) {
    qzTextureDesc desc;
    desc.format = qzTextureFormatA8R8G8B8;
    desc.width = desc.textureWidth = static_cast<int32_t>(w);
    desc.height = desc.textureHeight = static_cast<int32_t>(h);
    desc.levels = 1;
    desc.renderTarget = 1;
    target_ = video->CreateTexture(&desc);
    depth_ = video->CreateDepthStencil(qzVideoSize{desc.width, desc.height}, qzTextureFormatD24S8, true, target_);
  }
  cars = SelectableCarTypes();
  if (g_gameSession) g_gameSession->RenderEnvironmentMap(&camera);
}

qzCarPreview::~qzCarPreview() {
  mesh_.reset();
  delete depth_;
  delete target_;
}

void qzCarPreview::SelectCar(int32_t car, int32_t colour) {
  // An empty list has nothing to show.
  if (IsLocked() || car < 0 || car >= static_cast<int32_t>(cars.size())) return;
  const int32_t clamped = ClampCarColour(cars[static_cast<size_t>(car)], colour);
  // Compared after clamping, so asking for colour 9 of a four-colour car already chosen in colour
  // 3 builds no new mesh.
  if (car == currentCar && clamped == currentColour) return;
  currentCar = car;
  currentColour = clamped;
  ShowCar(cars[static_cast<size_t>(car)], currentColour);
}

// The same hash again is refused, even with another colour. currentCar and currentColour are left
// alone for Unlock to restore.
bool qzCarPreview::Lock(int32_t hash, int32_t colour) {
  if (lock == hash) return false;
  lock = hash;
  ShowCar(GetCarType(FindCarTypeIndex(hash, true)), colour);
  return true;
}

bool qzCarPreview::Unlock() {
  if (lock == -1) return false;
  lock = -1;
  // Before a first choice currentCar is -1, and the preview is emptied instead.
  if (currentCar >= 0 && currentCar < static_cast<int32_t>(cars.size()))
    ShowCar(cars[static_cast<size_t>(currentCar)], currentColour);
  else ShowCar(nullptr, 0);
  return true;
}

void qzCarPreview::ShowCar(qzCarType* type, int32_t colour) {
  std::unique_ptr<qzMesh> mesh;
  const int32_t clamped = ClampCarColour(type, colour);
  if (type && !type->chassisModels.empty()) {
    const qzWideString suffix = type->skins.empty() ? qzWideString() : type->skins[static_cast<size_t>(clamped)].key;
    mesh = std::make_unique<qzMesh>(type->chassisModels[0], suffix);
    if (g_gameSession) mesh->SetParent(&g_gameSession->ObjectParams());
    mesh->SetValue(mesh->AddVariable(u"BoostFader", qzShaderScalar, false), 0.0f);
    ++meshesBuilt;
  }
  mesh_ = std::move(mesh);
  // Set even when the type has no chassis model and so no mesh; Render therefore tests both before
  // drawing.
  shown = type;
  shownColour = clamped;
  // The load must not count as one long frame.
  if (g_engine) g_engine->ResetFrameTimer();
}

qzMatrix qzCarPreview::ModelMatrix() const {
  // The distance grows with the car's size: a half-diagonal of 2.5 puts the model at z = -16.
  const float r = shown ? shown->boxHalfSize.Length() : 0.0f;
  qzMatrix m;
  m.FromAxisAngleTranslation(qzVector3(0.0f, 1.0f, 0.0f), angle, qzVector3(0.0f, 0.5f, -6.4f * r));
  return m;
}

void qzCarPreview::Render(float dt) {
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (input) {
    const qzIntPoint mouse = input->MousePosition();
    const float mx = static_cast<float>(mouse.x), my = static_cast<float>(mouse.y);
    // The top 30 pixels belong to the caption, not the drag.
    if (input->Pressed(kInputMouseButton0) && mx >= x && mx < x + width && my >= y + 30.0f && my < y + height)
      dragging = true;
    // Once begun, a drag continues outside the rectangle until the button is released.
    if (dragging && input->Held(kInputMouseButton0)) {
      const float dx = input->MouseDelta().x;
      // The turn grows with the square of the movement: a delta of 10 turns by -0.1 radian, one of
      // -20 by 0.4.
      angle += -(dx > 0.0f ? 1.0f : dx < 0.0f ? -1.0f : 0.0f) * dx * dx * 0.001f;
    }
    if (input->Released(kInputMouseButton0)) dragging = false;
  }
  if (!dragging) angle += dt;
  if (!video || !target_) return;

  video->SetRenderTarget(target_);
  video->SetDepthStencil(depth_);
  video->BeginScene();
  // Zero alpha leaves the background transparent when the picture is later drawn with alpha
  // blending.
  video->Clear(qzClearTarget | qzClearDepth | qzClearStencil, qzColour{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
  camera.SetFov(3.14159265f / 180.0f * 20.0f);
  camera.SetViewport(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
  camera.Update();
  if (g_gameSession) {
    qzWorldScene& world = g_gameSession->World();
    world.SetViewAndProjection(camera.View(), camera.Projection());
    if (qzWorldRender* render = world.WorldRender()) render->SetFrameConstants(&camera);
  }
  video->SetViewport(g_gameSession ? &g_gameSession->World() : nullptr, qzRect{0.0f, 0.0f, width, height}, 0.0f, 1.0f);
  if (mesh_ && shown) shown->DrawModelAllPasses(*mesh_, ModelMatrix());
  video->EndScene();
  video->SetRenderTarget(nullptr);
  video->SetDepthStencil(nullptr);
}
