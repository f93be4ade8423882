// Temporary stand-in (see vehicles_standin.h).
#include "vehicles/vehicles_standin.h"

#include "framework/core/engine.h"
#include "render/video/video.h"

qzWideString qzCurrentCarTypeName = u"Scooter1";

qzEntityCamera::qzEntityCamera() {
  // The whole back buffer, so the projection has the screen's aspect.
  const qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  if (video && video->BackBufferWidth() > 0 && video->BackBufferHeight() > 0)
    SetViewport(0, 0, video->BackBufferWidth(), video->BackBufferHeight());
}

void qzEntityCamera::Update() {
  ++updates;
  qzCamera::Update();
}
