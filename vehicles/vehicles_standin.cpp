// Temporary stand-in (see vehicles_standin.h).
#include "vehicles/vehicles_standin.h"

#include "world/session/frame_messages.h"

qzWideString qzCurrentCarTypeName = u"Scooter1";

qzHumanDriver::qzHumanDriver() {
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (&qzForward<qzHumanDriver, &qzHumanDriver::Render>));
}

int32_t qzHumanDriver::Render(void* payload) {
  if (payload) hud.Render(*static_cast<const qzRender*>(payload), player, camera, flash);
  return 0;
}
