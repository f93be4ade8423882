// Temporary stand-in (see characters_standin.h).
#include "characters/characters_standin.h"

#include "world/session/game_session.h"

// Here facing stores the second point itself, not a direction; a game session must already exist.
void qzHookerPed::Spawn(const qzVector3& first, const qzVector3& second) {
  position = first;
  facing = second;
  if (qzScene* scene = g_gameSession->Scene()) scene->AddEntity(this);
}
