/*
 * Turns a kept refusal into the ending of a reader's log line.
 */
#include "engine/files/refusal.h"

qzWideString qzRefusal::Tail() const {
  if (!Refused()) return qzWideString();
  qzWideString tail;
  if (offset < 0) qzFormat(tail, ": %s", reason);
  else qzFormat(tail, ": %s (at byte %d)", reason, offset);
  return tail;
}
