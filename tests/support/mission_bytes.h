// A mission's bytes loaded into a scene with the game's node factories, as a
// full load reads a file, under the file name the log lines will name; the
// roots come back, not started. For tests, fuzz runs and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/files/read_stream.h"
#include "script/script_loading.h"
#include "script/serialize.h"

inline std::vector<int32_t> LoadMissionBytes(qzScene* scene, const qzWideString& name, const uint8_t* data,
                                             size_t size) {
  qzMemoryReadStream stream(name, data, static_cast<int32_t>(size));
  qzSerializeLoad reader;
  reader.scene = scene;
  RegisterScriptFactories(reader);
  std::vector<int32_t> roots;
  reader.LoadStream(stream, roots, true);
  return roots;
}
