// Temporary stand-in for the game session (see session_standin.h).
#include "world/session/session_standin.h"

#include "frontend/front_end_standin.h"

namespace {

// This one static object backs g_gameSession, so code using that pointer finds a session without
// building one.
qzGameSession g_standInSession;

}  // namespace

qzGameSession* g_gameSession = &g_standInSession;
std::vector<int32_t> qzPlayerParameterIds;

qzRender::qzRender() {
  // The static initialiser adds the message name once, on the first construction.
  static const bool registered = (qzMessageNames().Add(qzRenderMessage.id, qzRenderMessage.name), true);
  (void)registered;
}

qzScene* qzGameSession::Scene() const { return scene ? scene : GameSessionScene(); }
