/*
 * Keeps unusable numbers and departed entities away from the script nodes. The record checks
 * repair a loaded value in place, log what they replaced and return whether everything was usable,
 * so a caller may go on with the record either way. The list helpers drop IDs whose entities are
 * gone, and the session getters answer null instead of failing when there is no session.
 */
#include "script/node_checks.h"

#include <cmath>

#include "engine/core/type_record.h"
#include "engine/log/log_hub.h"
#include "engine/sound/sound_system.h"
#include "framework/core/engine.h"
#include "frontend/option_values.h"
#include "script/serialize.h"
#include "script/trigger_messages.h"
#include "world/session/game_session.h"

namespace {

// A rotation is used as a unit quaternion: its squared length must be a
// number above zero in float, or normalising it makes infinities or no
// numbers (a finite 1e35 squares past the float range, 1e-30 to zero).
bool Usable(const qzQuaternion& q) {
  const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  return std::isfinite(lengthSquared) && lengthSquared > 0.0f;
}

}  // namespace

// As a signed number, an ID with the top bit set is negative, so the one comparison refuses 0, 1
// and the clients' own range.
bool FreshHostId(qzScene* scene, int32_t id) { return id > 1 && scene && !scene->FindEntity(id); }

int32_t LastAnswered(qzScene* scene, int32_t source) {
  const std::vector<int32_t> answer = AskEntities(scene, source);
  return answer.empty() ? 0 : answer.back();
}

// Order and duplicates are kept; a null scene empties the list.
void KeepLiving(qzScene* scene, std::vector<int32_t>& list) {
  std::vector<int32_t> living;
  for (int32_t id : list)
    if (scene && scene->FindEntity(id)) living.push_back(id);
  list = std::move(living);
}

// The caller's own list is pruned too, not just the answer, and what out already holds stays in
// front.
void AppendLiving(qzScene* scene, std::vector<int32_t>& list, std::vector<int32_t>* out) {
  KeepLiving(scene, list);
  out->insert(out->end(), list.begin(), list.end());
}

qzWideString LoadedFile(const qzSerializeLoad& reader) {
  return reader.Stream() ? reader.Stream()->Name() : qzWideString();
}

bool UsableOrientation(const qzVector3& position, const qzQuaternion& rotation) {
  return Finite(position) && Usable(rotation);
}

bool CheckRecordPlacement(const qzSerializeLoad& reader, const qzTypeRecord& type, const qzRecordPlacement& fields) {
  bool usable = true;
  // Each field is tested on its own, so a bad velocity leaves a good position as it was read.
  if (fields.position && !Finite(*fields.position)) {
    *fields.position = qzVector3();
    usable = false;
  }
  if (fields.rotation && !Usable(*fields.rotation)) {
    *fields.rotation = qzQuaternion();
    usable = false;
  }
  if (fields.velocity && !Finite(*fields.velocity)) {
    *fields.velocity = qzVector3();
    usable = false;
  }
  // Infinity would pass the sign test alone, hence the finite test; a radius of 0 is accepted.
  if (fields.radius && !(std::isfinite(*fields.radius) && *fields.radius >= 0.0f)) {
    *fields.radius = fields.radiusDefault;
    usable = false;
  }
  if (!usable)
    LogWarning(g_logHub, "%s: a %s record holds an unusable placement; the default is used", LoadedFile(reader),
               qzWideString(type.name));
  return usable;
}

bool CheckRecordNumber(const qzSerializeLoad& reader, const qzTypeRecord& type, const char* field, float& value,
                       float fallback) {
  // Only NaN and the infinities are replaced: a negative or very large finite number is kept as
  // read.
  if (std::isfinite(value)) return true;
  value = fallback;
  LogWarning(g_logHub, "%s: a %s record's %hs is not a finite number; the default is used", LoadedFile(reader),
             qzWideString(type.name), field);
  return false;
}

qzNetHostNode* Host() { return g_gameSession ? g_gameSession->hostScene : nullptr; }

qzGame* CurrentGame() { return g_gameSession ? g_gameSession->currentGame : nullptr; }

void PlayEffect(const char16_t* name) {
  // Without a sound system the call does nothing.
  if (qzSoundSystem* sound = qzEngineSound()) sound->PlaySound(name, ::effectsVolume.value);
}
