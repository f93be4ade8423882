/*
 * Relays messages between the world and whichever body the player occupies. HandleMessage looks
 * the message up in s_messages; queries go on to the entity named by OccupiedId, and the body's
 * answer comes back unchanged. Bodies are held as IDs and looked up at each use, so a deleted one
 * reads as absent. Deaths travel the other way: SetCar and SetCharacter subscribe the player to
 * its bodies, and OnEntityKilled passes the occupied one's death to the player's own listeners.
 */
#include "vehicles/drivers/player.h"

#include <algorithm>

#include "characters/character.h"
#include "effects/messages/entity_messages.h"
#include "script/messages/orientation_message.h"
#include "vehicles/camera/cam_mode.h"
#include "vehicles/car/car.h"
#include "world/session/frame_messages.h"

namespace {

// A payload smaller than its record is dropped, so a body never reads or
// writes past what the sender passed. The answer is the body's: a caller
// that hears 0 keeps its own values instead of taking an unfilled record.
template <class Record, int32_t (qzPlayer::*Operation)(Record*)>
int32_t Forwarding(qzPlayer& player, void* data, int32_t size, int32_t) {
  Record* record = PayloadAs<Record>(data, size);
  return record ? (player.*Operation)(record) : 0;
}

// Unlike Forwarding, this answers 1 even when the payload is too small and the list stays as it
// was.
template <void (qzPlayer::*Operation)(const qzEntityListener*)>
int32_t ListenerChange(qzPlayer& player, void* data, int32_t size, int32_t) {
  if (const qzEntityListener* record = PayloadAs<qzEntityListener>(data, size)) (player.*Operation)(record);
  return 1;
}

int32_t HandleGameReset(qzPlayer& player, void*, int32_t, int32_t) {
  // Release may delete the player, so nothing may touch it after this call.
  player.Release();
  return 1;
}

int32_t HandleSceneAdd(qzPlayer& player, void*, int32_t, int32_t) {
  player.OnSceneAdd();
  return 1;
}

int32_t HandleSceneDel(qzPlayer& player, void*, int32_t, int32_t) {
  player.OnSceneDel();
  return 1;
}

int32_t HandleEntityKilled(qzPlayer& player, void* data, int32_t size, int32_t) {
  if (const qzEntityKilled* record = PayloadAs<qzEntityKilled>(data, size)) player.OnEntityKilled(record);
  return 1;
}

}  // namespace

qzPlayer::qzPlayer() {
  QZ_REGISTER_HANDLER(s_messages, qzGameResetMessage.id, HandleGameReset);
  QZ_REGISTER_HANDLER(s_messages, qzSceneAddMessage.id, HandleSceneAdd);
  QZ_REGISTER_HANDLER(s_messages, qzSceneDelMessage.id, HandleSceneDel);
  QZ_REGISTER_HANDLER(s_messages, qzOrientationMessage.id, (Forwarding<qzOrientation, &qzPlayer::OnOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzTargetMessageMessage.id, (Forwarding<qzTargetMessage, &qzPlayer::OnTargetMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzGetGeometryMessage.id, (Forwarding<qzGetGeometry, &qzPlayer::OnGetGeometry>));
  QZ_REGISTER_HANDLER(s_messages, qzCamOrientationMessage.id,
                      (Forwarding<qzCamOrientation, &qzPlayer::OnCamOrientation>));
  QZ_REGISTER_HANDLER(s_messages, qzCamModeOverrideMessage.id,
                      (Forwarding<qzCamModeOverride, &qzPlayer::OnCamModeOverride>));
  QZ_REGISTER_HANDLER(s_messages, qzCamModeMessage.id, (Forwarding<qzCamMode, &qzPlayer::OnCamMode>));
  QZ_REGISTER_HANDLER(s_messages, qzAddEntityListenerMessage.id, ListenerChange<&qzPlayer::OnAddEntityListener>);
  QZ_REGISTER_HANDLER(s_messages, qzDelEntityListenerMessage.id, ListenerChange<&qzPlayer::OnDelEntityListener>);
  QZ_REGISTER_HANDLER(s_messages, qzEntityKilledMessage.id, HandleEntityKilled);
}

int32_t qzPlayer::HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) {
  // A message found in the table never reaches the base class, even when its handler answers 0.
  if (auto handler = s_messages.Find(id)) return handler(*this, data, size, extra);
  return qzEntity::HandleMessage(id, data, size, extra);
}

// Null also when the ID belongs to an entity that is not a car.
qzCar* qzPlayer::GetCar() const { return GetScene() ? dynamic_cast<qzCar*>(GetScene()->FindEntity(carId)) : nullptr; }

qzCharacter* qzPlayer::GetCharacter() const {
  return GetScene() ? dynamic_cast<qzCharacter*>(GetScene()->FindEntity(characterId)) : nullptr;
}

void qzPlayer::Listen(int32_t oldId, int32_t newId) {
  qzEntityListener me(GetId());
  // Leaving comes before joining, so setting the same ID again still ends with the player
  // subscribed. Both messages go through the player's scene, so it must be in one by then.
  SendDelEntityListener(GetScene(), oldId, &me, 0);
  SendAddEntityListener(GetScene(), newId, &me, 0);
}

void qzPlayer::SetCar(int32_t id) {
  const int32_t old = carId;
  carId = id;
  Listen(old, id);
}

void qzPlayer::SetCharacter(int32_t id) {
  const int32_t old = characterId;
  characterId = id;
  Listen(old, id);
}

bool qzPlayer::IsDead() const {
  // A body that does not answer leaves the query's health at 0.
  qzTargetMessage query;
  // Asks the occupied body only: a player on foot counts as alive while its character has health,
  // whatever state its car is in.
  SendTargetMessage(GetScene(), OccupiedId(), &query, 0);
  return query.health <= 0.0f;
}

void qzPlayer::Release() { Destroy(); }

void qzPlayer::OnSceneDel() {
  // The IDs are not cleared, so later lookups simply fail to find the deleted bodies.
  qzScene* scene = GetScene();
  if (!scene) return;
  scene->DeleteEntityById(carId);
  scene->DeleteEntityById(characterId);
}

// For records passed on as raw bytes: size must be that of the record, since the receiving body
// gets only an untyped pointer.
int32_t qzPlayer::Forward(int32_t messageId, void* record, int32_t size) {
  qzEntity* body = GetScene() ? GetScene()->FindEntity(OccupiedId()) : nullptr;
  return body ? body->HandleMessage(messageId, record, size, 0) : 0;
}

int32_t qzPlayer::OnCamOrientation(qzCamOrientation* record) {
  return Forward(qzCamOrientationMessage.id, record, sizeof(qzCamOrientation));
}

int32_t qzPlayer::OnOrientation(qzOrientation* record) { return SendOrientation(GetScene(), OccupiedId(), record, 0); }

int32_t qzPlayer::OnTargetMessage(qzTargetMessage* record) {
  return SendTargetMessage(GetScene(), OccupiedId(), record, 0);
}

int32_t qzPlayer::OnGetGeometry(qzGetGeometry* record) { return SendGetGeometry(GetScene(), OccupiedId(), record, 0); }

int32_t qzPlayer::OnCamModeOverride(qzCamModeOverride* record) {
  return Forward(qzCamModeOverrideMessage.id, record, sizeof(qzCamModeOverride));
}

int32_t qzPlayer::OnCamMode(qzCamMode* record) { return Forward(qzCamModeMessage.id, record, sizeof(qzCamMode)); }

// Duplicates are kept and a removal takes out one entry, so a listener added twice and removed
// once still hears the death, once.
void qzPlayer::OnAddEntityListener(const qzEntityListener* record) { listeners.push_back(record->listenerId); }

void qzPlayer::OnDelEntityListener(const qzEntityListener* record) {
  auto it = std::find(listeners.begin(), listeners.end(), record->listenerId);
  if (it != listeners.end()) listeners.erase(it);
}

void qzPlayer::OnEntityKilled(const qzEntityKilled* record) {
  // The death of the body not in use is ignored: with car 7 occupied and character 9 left out, a
  // report for 9 goes no further.
  const bool occupied = inCar ? record->killed == carId : record->killed == characterId;
  if (!occupied) return;
  // The report still names the body that was killed, not the player, so listeners must compare it
  // with the body's ID.
  qzEntityKilled report = *record;
  // A copy: a listener may leave the list while it hears the report.
  const std::vector<int32_t> told = listeners;
  for (int32_t listener : told) SendEntityKilled(GetScene(), listener, &report, 0);
}
