#include "script/node_checks.h"

#include <cmath>

#include "engine/core/type_record.h"
#include "engine/log/log_hub.h"
#include "script/serialize.h"
#include "script/trigger_messages.h"

namespace {

bool Finite(const qzVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Usable(const qzQuaternion& q) {
  const bool finite = std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
  return finite && (q.x != 0.0f || q.y != 0.0f || q.z != 0.0f || q.w != 0.0f);
}

}  // namespace

int32_t LastAnswered(qzScene* scene, int32_t source) {
  const std::vector<int32_t> answer = AskEntities(scene, source);
  return answer.empty() ? 0 : answer.back();
}

void AppendLiving(qzScene* scene, std::vector<int32_t>& list, std::vector<int32_t>* out) {
  std::vector<int32_t> living;
  for (int32_t id : list)
    if (scene && scene->FindEntity(id)) living.push_back(id);
  list = std::move(living);
  out->insert(out->end(), list.begin(), list.end());
}

bool CheckRecordPlacement(const qzSerializeLoad& reader, const qzTypeRecord& type, const qzRecordPlacement& fields) {
  bool usable = true;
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
  if (fields.radius && !(std::isfinite(*fields.radius) && *fields.radius >= 0.0f)) {
    *fields.radius = fields.radiusDefault;
    usable = false;
  }
  if (!usable) {
    const qzWideString file = reader.Stream() ? reader.Stream()->Name() : qzWideString();
    LogWarning(g_logHub, "%s: a %s record holds an unusable placement; the default is used", file,
               qzWideString(type.name));
  }
  return usable;
}
