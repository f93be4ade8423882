// The records the settings and profile file keeps besides the options: race
// results, track records, controller profiles, and the mission catalogue the
// career hub fills. The hub, the race code and the high-score panel read them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"

// One career finish of a race or mission.
struct qzRaceResult {
  qzWideString name;  // the mission's script file name, as it was loaded
  int32_t won = 0;    // 1 when that finish earned a reward
};

// One line of a best-time list.
struct qzRecordEntry {
  qzWideString player;
  qzWideString car;
  float time = 0.0f;  // seconds
};

struct qzTrackRecords {
  qzWideString track;
  std::vector<qzRecordEntry> raceTimes;  // fastest first
  std::vector<qzRecordEntry> lapTimes;   // fastest first
};

// A mission as the hub found it in its contact's script files; never stored.
struct qzMissionEntry {
  qzWideString name;
  bool playOnce = false;
  int32_t money = 0;
  int32_t respect = 0;
};

constexpr int32_t kBindableActions = 12;

// Two input codes of one action; -1 for none.
struct qzBindingPair {
  int32_t first = -1;
  int32_t second = -1;
};

// The bindings of one controller: the keyboard (device key -1) or a joystick
// model, recognised by its device key.
struct qzControllerProfile {
  int32_t deviceKey = -1;
  std::array<qzBindingPair, kBindableActions> pairs;
  bool optionFlag = false;
  float optionValue = 0.0f;
  bool isJoystick = true;     // not stored
  int32_t deviceNumber = -1;  // not stored: 0 the keyboard, j + 1 joystick j, -1 not attached
};

// The twelve default keyboard pairs, in action order.
const std::array<qzBindingPair, kBindableActions>& DefaultKeyboardPairs();

// Appends a new empty result to the list and returns it.
qzRaceResult& PushBackRaceResult(std::vector<qzRaceResult>& list);
