/*
 * Each check overwrites an unusable value with the caller's fallback and notes that it did; the
 * destructor then logs one warning for the record, however many values were replaced. The reader
 * and the node must therefore outlive this object.
 */
#include "script/record_check.h"

#include <cmath>

#include "engine/core/entity.h"
#include "engine/log/log_hub.h"
#include "script/serialize.h"

namespace {

bool Finite(const qzVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

qzRecordCheck::~qzRecordCheck() {
  if (!replaced_) return;
  qzWideString file;
  if (reader_ && reader_->Stream()) file = reader_->Stream()->Name();
  qzWideString type;
  if (node_) node_->GetTypeName(type);
  LogWarning(g_logHub, "qzSerializeLoad: %s: a %s holds a place, turn or size that is not a number; its default stands",
             file, type);
}

void qzRecordCheck::Position(qzVector3& v, const qzVector3& fallback) {
  if (Finite(v)) return;
  v = fallback;
  replaced_ = true;
}

void qzRecordCheck::Rotation(qzQuaternion& q, const qzQuaternion& fallback) {
  const bool finite = std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
  // One non-zero component is enough when all four are finite; the length is not tested.
  if (finite && (q.x != 0.0f || q.y != 0.0f || q.z != 0.0f || q.w != 0.0f)) return;
  q = fallback;
  replaced_ = true;
}

void qzRecordCheck::Radius(float& r, float fallback) {
  // NaN and infinity fail the first test, negatives the second; 0 passes.
  if (std::isfinite(r) && r >= 0.0f) return;
  r = fallback;
  replaced_ = true;
}
