// Why and where a reader refused a file: the first reason it found and the
// byte offset that reason concerns. Streams keep one (read_stream.h); readers
// that parse a buffer of their own hold one. A refusal's log line names the
// file in its own words and ends with Tail(), so every refused file says why.
#pragma once

#include <cstdint>

#include "engine/core/format.h"
#include "engine/core/wide_string.h"

struct qzRefusal {
  qzWideString reason;  // empty while nothing was refused
  int32_t offset = -1;  // -1: no place in the file (it is missing)

  bool Refused() const { return !reason.empty(); }

  // Keeps only the first reason: what later checks find is the damage the
  // first one already explains.
  template <class... A>
  void Note(int32_t at, const char* format, const A&... a) {
    if (Refused()) return;
    qzFormat(reason, format, a...);
    offset = at;
  }

  // ": <reason> (at byte <offset>)", or ": <reason>" without a place; empty
  // when nothing was refused, so a line stays as it was.
  qzWideString Tail() const;
};
