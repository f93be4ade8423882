// The bound on the cars the missions' car-making nodes (qzCreateCar,
// qzMPCreateCar) hold alive at once, and the holds that count them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"

class qzTrigger;

// A trigger chain that fires itself made a car at each of its 1,024 nesting
// levels in one frame, and each physics step of that pile of cars took
// seconds. No sample mission holds more than a dozen.
constexpr size_t kMostScriptCars = 256;

// A node's list of the cars it made, counted against the bound while the
// hold lives: a member of the node, after the list.
class qzScriptCarHold {
 public:
  qzScriptCarHold(const qzTrigger& node, std::vector<int32_t>& cars);
  ~qzScriptCarHold();
  qzScriptCarHold(const qzScriptCarHold&) = delete;
  qzScriptCarHold& operator=(const qzScriptCarHold&) = delete;

  // Whether count more cars fit beside those the holds of the node's scene
  // keep alive (the IDs of cars gone leave their lists). When they do not,
  // one warning naming the node and its mission file, until a car fits again.
  bool Fits(size_t count, const qzWideString& file);

 private:
  const qzTrigger& node_;
  std::vector<int32_t>& cars_;
  bool warned_ = false;
};
