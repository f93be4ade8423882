// Temporary stand-in (see vehicles_standin.h).
#include "vehicles/vehicles_standin.h"

#include "engine/core/command_line.h"
#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "render/video/video.h"
#include "world/session/frame_messages.h"

qzWideString qzCurrentCarTypeName = u"Scooter1";

namespace {

constexpr int32_t kKeyX = 45;
constexpr int32_t kKeyO = 24;
constexpr int32_t kKeyR = 19;

}  // namespace

qzEntityCamera::qzEntityCamera() {
  QZ_REGISTER_HANDLER(s_messages, qzUserInputMessage.id,
                      (&qzForward<qzEntityCamera, &qzEntityCamera::HandleUserInput>));
  QZ_REGISTER_HANDLER(s_messages, qzFinalUpdateMessage.id, (&qzForward<qzEntityCamera, &qzEntityCamera::FinalUpdate>));
  // The whole back buffer, so the projection has the screen's aspect.
  const qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (video && video->BackBufferWidth() > 0 && video->BackBufferHeight() > 0)
    SetViewport(0, 0, video->BackBufferWidth(), video->BackBufferHeight());
}

void qzEntityCamera::Update() {
  ++updates;
  qzCamera::Update();
}

int32_t qzEntityCamera::HandleUserInput(void*) {
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!qzTestMode || !input) return 0;
  if (input->Held(kKeyX)) mode = kFreeMode;
  if (input->Held(kKeyO) && input->Held(kKeyR)) mode = kOverviewMode;
  return 0;
}

int32_t qzEntityCamera::FinalUpdate(void*) {
  if (mode == kFreeMode) {
    SetPosition(ownPosition);
    SetOrientation(ownRotation);
  } else {
    ownPosition = Position();
    ownRotation = Orientation();
  }
  return 0;
}
