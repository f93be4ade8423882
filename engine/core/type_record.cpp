/*
 * Holds the process-wide registration lock and message name map, each built on first use, so
 * static constructors can rely on them.
 */
#include "engine/core/type_record.h"

qzLock& qzRegistrationLock() {
  static qzLock lock;
  return lock;
}

void qzIdNameMap::Add(int32_t id, const qzWideString& name) { names_.emplace(id, name); }

const qzWideString* qzIdNameMap::Find(int32_t id) const {
  auto it = names_.find(id);
  return it == names_.end() ? nullptr : &it->second;
}

qzIdNameMap& qzMessageNames() {
  static qzIdNameMap map;
  return map;
}
