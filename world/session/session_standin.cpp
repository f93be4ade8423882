// Temporary stand-in for the game session (see session_standin.h).
#include "world/session/session_standin.h"

#include "frontend/front_end_standin.h"
#include "world/city/world_contents.h"
#include "world/city/world_render.h"
#include "world/environment/visibility.h"

namespace {

qzGameSession g_standInSession;

}  // namespace

qzGameSession* g_gameSession = &g_standInSession;
int32_t qzWorldVariableId = -1;

qzRender::qzRender() {
  static const bool registered = (qzMessageNames().Add(qzRenderMessage.id, qzRenderMessage.name), true);
  (void)registered;
}

qzWorldScene::qzWorldScene() {
  physics_.SetGravity(qzVector3(0.0f, -147.15f, 0.0f));
  qzWorldVariableId = AddVariable(u"World", qzShaderMatrix, true);
  visibility_ = std::make_unique<qzVisibility>();
  render_ = std::make_unique<qzWorldRender>();
}

qzWorldScene::~qzWorldScene() {
  // What the load built goes before the physics it lives in.
  ReleaseWorld(*this);
  render_.reset();
  visibility_.reset();
}

qzGameSession::qzGameSession() { SetName(u"Game"); }

qzGameSession::~qzGameSession() = default;

qzScene* qzGameSession::Scene() const { return scene ? scene : GameSessionScene(); }

qzWorldScene& qzGameSession::World() {
  if (!world_) world_ = std::make_unique<qzWorldScene>();
  return *world_;
}
