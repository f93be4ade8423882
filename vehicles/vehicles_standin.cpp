// Temporary stand-in for the vehicles (see vehicles_standin.h).
#include "vehicles/vehicles_standin.h"

#include "framework/core/engine.h"
#include "render/video/video.h"

namespace {
bool g_catalogueLoaded = false;
}  // namespace

qzWideString qzCurrentCarTypeName = u"Scooter1";

qzVector3 qzCar::SetPlacement(const qzVector3& p, const qzQuaternion& r, const qzVector3& v) {
  position = p;
  rotation = r;
  velocity = v;
  ++placements;
  return position;
}

qzDriver* qzCar::GetDriver() const {
  if (!player || !GetScene()) return nullptr;
  return dynamic_cast<qzDriver*>(GetScene()->FindEntity(player->driverId));
}

qzCar* qzPlayer::GetCar() const { return GetScene() ? dynamic_cast<qzCar*>(GetScene()->FindEntity(carId)) : nullptr; }

qzEntity* qzPlayer::GetCharacter() const { return GetScene() ? GetScene()->FindEntity(characterId) : nullptr; }

void qzDriver::PlaceCar(const qzVector3& position, const qzQuaternion& rotation) {
  if (qzCar* car = player ? player->GetCar() : nullptr) car->SetPlacement(position, rotation, qzVector3::Zero);
}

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

void LoadCarCatalogue() { g_catalogueLoaded = true; }

bool CarCatalogueLoaded() { return g_catalogueLoaded; }
