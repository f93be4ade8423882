// How a car looks: the model its health calls for, its wheels and parts
// posed on the visual chassis, whether a camera sees it, and its blob shadow.
#include <algorithm>
#include <cmath>

#include "effects/ground/car_shadow.h"
#include "effects/messages/entity_messages.h"
#include "effects/view_ray.h"
#include "engine/core/wide_string.h"
#include "engine/maths/scalar.h"
#include "framework/core/engine.h"
#include "render/models/camera.h"
#include "render/models/mesh.h"
#include "render/shaders/shader_params.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"
#include "vehicles/camera/entity_camera.h"
#include "vehicles/car/car.h"
#include "vehicles/car/car_type.h"
#include "vehicles/drivers/player.h"
#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"
#include "world/session/session_shared.h"

namespace {

// Other players' names over their cars in network games: drawn in this
// pass, with the session's name-tag font, fading out from 1500 to 2000 away.
constexpr int32_t kNameTagPass = 13;
constexpr int32_t kNameTagFont = 8;
constexpr float kNameTagRange = 2000.0f;

// Beyond its size plus this the car is not drawn.
constexpr float kDrawRange = 3000.0f;
// A wheel off the ground this long looks for the ground below it.
constexpr float kAirborne = 0.05f;
constexpr float kGroundSearch = 1000.0f;

// The wheel a node stands for: "WHEEL_n" or "FAKEWHEEL_n", n = 1..4.
int8_t WheelOfNode(const qzWideString& name) {
  qzWideString upper = name;
  qzWideUpper(upper);
  for (const char16_t* prefix : {u"WHEEL_", u"FAKEWHEEL_"}) {
    const qzWideString p(prefix);
    if (upper.size() == p.size() + 1 && qzWideStartsWith(upper, p)) {
      const char16_t n = upper.back();
      if (n >= u'1' && n <= u'4') return static_cast<int8_t>(n - u'1');
    }
  }
  return -1;
}

}  // namespace

qzCarModel::qzCarModel() = default;
qzCarModel::~qzCarModel() = default;
qzCarModel::qzCarModel(qzCarModel&&) noexcept = default;
qzCarModel& qzCarModel::operator=(qzCarModel&&) noexcept = default;

void qzCar::LoadModels() {
  const qzWideString suffix = type_->skins.empty() ? qzWideString() : type_->skins[static_cast<size_t>(skin)].key;
  for (const qzWideString& path : type_->chassisModels) {
    qzCarModel model;
    model.mesh = std::make_unique<qzMesh>(path, suffix);
    // The world's light, fog and camera values reach the car's shaders.
    if (g_gameSession) model.mesh->SetParent(&g_gameSession->World());
    chassisModels_.push_back(std::move(model));
  }
  if (!type_->wreckModel.empty()) {
    wreckModel_ = std::make_unique<qzCarModel>();
    wreckModel_->mesh = std::make_unique<qzMesh>(type_->wreckModel, suffix);
    if (g_gameSession) wreckModel_->mesh->SetParent(&g_gameSession->World());
  }
  // One debris model for every car, painted with this car's skin: its
  // texture names are completed by "\<car>\<skin>" (the skin key without
  // its "_").
  const qzWideString skinName = !suffix.empty() && suffix[0] == u'_' ? suffix.substr(1) : suffix;
  qzWideString damageSuffix = u"\\";
  damageSuffix += type_->name;
  damageSuffix += u"\\";
  damageSuffix += skinName;
  damageModel_ = std::make_unique<qzMesh>(u"Models\\Damage.QZM", damageSuffix);
  if (g_gameSession) damageModel_->SetParent(&g_gameSession->World());
  // The debris is drawn with the car body's shader, which warms what the
  // boost drives: a piece that has come off is never boosted. Without the
  // value it would take whatever the last car drawn left in the constant.
  damageModel_->SetValue(damageModel_->AddVariable(u"BoostFader", qzShaderScalar, false), 0.0f);
}

qzCarModel* qzCar::SlotForHealth() const {
  if (health <= 0.0f && wreckModel_) return wreckModel_.get();
  if (chassisModels_.empty()) return nullptr;
  qzCarModel* first = const_cast<qzCarModel*>(&chassisModels_[0]);
  if (health > 0.75f * maxHealth || chassisModels_.size() < 2) return first;
  return const_cast<qzCarModel*>(&chassisModels_[1]);
}

qzMesh* qzCar::ModelForHealth() const {
  qzCarModel* slot = SlotForHealth();
  return slot ? slot->mesh.get() : nullptr;
}

void qzCar::WheelMatrix(qzMatrix& out, const qzMatrix& parent, int wheel, bool spinning) const {
  if (wheel < 0 || wheel > 3) wheel = 0;
  const qzCarWheel& w = wheels_[wheel];
  qzMatrix m;
  if (spinning) m.RotateAxis(qzVector3(1.0f, 0.0f, 0.0f), w.spinAngle);
  if (wheel < 2) {
    const float steer = spinning ? 0.5f * (steeringAngle + steeringAngle * steeringFactor) : steeringAngle;
    m.PostRotateAxis(qzVector3(0.0f, 1.0f, 0.0f), steer);
  }
  m.Translate(type_->wheelPosition[wheel] + qzVector3(0.0f, w.suspension, 0.0f));
  if (!spinning) {
    m *= parent;
  } else {
    m.PostRotateAxis(qzVector3(1.0f, 0.0f, 0.0f), -pitchTilt);
    m.PostRotateAxis(qzVector3(0.0f, 0.0f, 1.0f), -rollTilt);
  }
  out = m;
}

int32_t qzCar::OnVisTest(void* data, int32_t size) {
  auto* test = PayloadAs<qzVisTest>(data, size);
  if (!test) return 1;
  test->answered = 1;
  qzEntityCamera* game = g_gameSession ? g_gameSession->camera : nullptr;
  bool seen = !lightPass;
  if (seen && game && !game->showTarget && GetId() != 0 &&
      (game->targetId == GetId() || (playerId_ && game->targetId == playerId_)))
    seen = false;
  const qzMatrix chassis = GetDriverMatrix(true, true, false);
  if (seen && test->camera) {
    qzBox box;
    box.centre = type_->boxCentre.Transform(chassis);
    const qzVector3& h = type_->boxHalfSize;
    for (int k = 0; k < 3; ++k) {
      const float e =
          std::fabs(chassis.m[0][k]) * h.x + std::fabs(chassis.m[1][k]) * h.y + std::fabs(chassis.m[2][k]) * h.z;
      (k == 0 ? box.halfExtents.x : k == 1 ? box.halfExtents.y : box.halfExtents.z) = e;
    }
    const float distance = (test->camera->Position() - box.centre).Length();
    if (distance > h.Length() + kDrawRange || !test->camera->Frustum().IsBoxVisible(box)) seen = false;
  }
  test->visible = seen ? 1 : 0;
  if (!game || test->camera != game) return 1;
  visible = test->visible;
  if (seen) PlaceLightSprites(chassis);
  if (seen && health > 0.0f && qzShared.carShadow) {
    // The blob shadow: each wheel's ground point out at its box corner,
    // a little beyond it.
    qzVector3 corners[4];
    const qzVector3& c = type_->boxCentre;
    const qzVector3& h = type_->boxHalfSize;
    for (int i = 0; i < 4; ++i) {
      const qzVector3 contact = type_->wheelPosition[i] - qzVector3(0.0f, type_->wheelRadius[i], 0.0f);
      const float sx = contact.x < 0.0f ? -1.0f : 1.0f, sz = contact.z < 0.0f ? -1.0f : 1.0f;
      qzVector3 corner(sx * h.x + c.x, contact.y, sz * h.z + c.z);
      const float push = 0.1f * std::min(std::fabs(corner.x), std::fabs(corner.z));
      corner.x += sx * push;
      corner.z += sz * push;
      corners[i] = corner.Transform(chassis);
      if (wheels_[i].sinceContact > kAirborne) {
        qzViewRay* ray = qzShared.viewRay;
        if (!ray) return 1;
        ray->Set(corners[i], qzVector3(0.0f, -1.0f, 0.0f));
        ray->target = nullptr;
        if (!ray->Test(nullptr, kGroundSearch)) return 1;
        corners[i].y = ray->hitPoint.y;
      }
      corners[i].y += 1.0f;
    }
    qzShared.carShadow->AddQuad(corners);
  }
  return 1;
}

void qzCar::DrawNameTag(const qzRender& render) const {
  if (render.pass != kNameTagPass || !g_gameSession || !(g_gameSession->IsHost() || g_gameSession->IsClient())) return;
  const qzGame* game = g_gameSession->currentGame;
  const qzPlayer* local = game ? game->LocalPlayer() : nullptr;
  const qzPlayer* player = GetPlayer();
  if (!player || player == local || player->name.empty()) return;
  qzVector3 at;
  GetPosition(at);
  const qzCamera& camera = *render.camera;
  const qzVector3 toCar = at - camera.Position();
  const float distance = toCar.Length();
  if (!(distance < kNameTagRange)) return;
  // A car behind the camera has no place on the screen.
  const qzMatrix& view = camera.View();
  if (toCar.x * view.m[0][2] + toCar.y * view.m[1][2] + toCar.z * view.m[2][2] <= 0.0f) return;
  qzFont* font = qzGameFont(kNameTagFont);
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (!font || !batcher) return;
  const qzVector2 screen = camera.ProjectToScreen(at);
  const float opacity = LerpClamped(1.0f, 0.0f, (distance - 1500.0f) * 0.002f);
  const qzVector2 place{screen.x - 0.5f * font->Measure(player->name), screen.y - 50.0f};
  batcher->DrawTextAligned(player->name, font, place, 0, qzColour{1.0f, 1.0f, 1.0f, opacity}, batcher->AlphaShader(),
                           false);
}

int32_t qzCar::OnRender(void* data, int32_t size) {
  auto* render = PayloadAs<qzRender>(data, size);
  if (!render || !render->camera || render->pass < 0 || render->pass > 31) return 1;
  DrawNameTag(*render);
  qzCarModel* slot = SlotForHealth();
  if (!slot || !slot->mesh || !slot->mesh->Data()) return 1;
  qzMesh& model = *slot->mesh;
  // The mesh keeps its masks for the style it was last asked for, as its own
  // Render does: working them out again for each of the 31 passes would
  // cost more than the drawing.
  const uint32_t passes = model.StyleId() == render->style ? model.PassMask() : model.SelectStyle(render->style);
  if (!(passes & (1u << render->pass))) return 1;
  if (!slot->tagged) {
    slot->tagged = true;
    slot->boostFaderId = model.AddVariable(u"BoostFader", qzShaderScalar, false);
    for (const qzMeshNode& node : model.Nodes()) slot->wheelOfNode.push_back(WheelOfNode(node.name));
  }
  model.SetValue(slot->boostFaderId, boost.engaged);
  if (&model != currentModel_) {
    RebuildDamageParts(&model.Nodes());
    currentModel_ = &model;
  }
  const qzMatrix chassis = GetDriverMatrix(true, true, false);
  std::vector<qzMeshNode>& nodes = model.Nodes();
  for (size_t i = 0; i < nodes.size() && i < slot->wheelOfNode.size(); ++i) {
    if (slot->wheelOfNode[i] < 0) continue;
    qzMatrix wheel;
    WheelMatrix(wheel, chassis, slot->wheelOfNode[i], true);
    nodes[i].orientation.FromMatrix(wheel);
    nodes[i].position = MatrixRow(wheel, 3);
  }
  model.Render(chassis, render->pass, render->style);
  return 1;
}
