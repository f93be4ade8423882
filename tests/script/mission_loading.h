// A mission written from a text description by the independent writer and
// loaded into a scene with the game's node factories, as a full load does;
// the roots come back, not started.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_loading.h"
#include "tests/support/mission_bytes.h"
#include "tools/script/mission_writer.h"

inline std::vector<int32_t> LoadMissionInto(qzScene* scene, const std::string& description) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(WriteMission(description, bytes, error)) << error;
  BuildScriptFactoryList();
  return LoadMissionBytes(scene, u"Scripts\\Test.qzScript", bytes.data(), bytes.size());
}
