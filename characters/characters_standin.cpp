// Temporary stand-in for the pedestrians (see characters_standin.h).
#include "characters/characters_standin.h"

#include "world/session/session_standin.h"

std::vector<qzPedestrianType> qzPedestrianTypes;

void LoadPedestrianTypes() {}

void qzHookerPed::Spawn(const qzVector3& first, const qzVector3& second) {
  position = first;
  facing = second;
  if (qzScene* scene = g_gameSession->Scene()) scene->AddEntity(this);
}
