/*
 * Registers six message handlers, five of which only return 1; the game reset is the one that
 * acts, by calling Destroy.
 */
#include "vehicles/bosses/tank.h"

#include "world/environment/visibility.h"
#include "world/session/frame_messages.h"

qzTank::qzTank(const qzCarType*) {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, (qzForward<qzTank, &qzTank::Release>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, (qzForward<qzTank, &qzTank::OnSceneAdd>));
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, (qzForward<qzTank, &qzTank::OnSceneDel>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (qzForward<qzTank, &qzTank::Update>));
  QZ_REGISTER_HANDLER(s_messages, qzVisTestMessage.id, (qzForward<qzTank, &qzTank::OnVisTest>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (qzForward<qzTank, &qzTank::OnRender>));
}

int32_t qzTank::OnSceneAdd(void*) { return 1; }
int32_t qzTank::OnSceneDel(void*) { return 1; }
int32_t qzTank::Update(void*) { return 1; }
// The payload is not touched, so the test's answered flag stays as the sender set it, whereas
// qzRockBoss sets it.
int32_t qzTank::OnVisTest(void*) { return 1; }
int32_t qzTank::OnRender(void*) { return 1; }

int32_t qzTank::Release(void*) {
  Destroy();
  return 1;
}
