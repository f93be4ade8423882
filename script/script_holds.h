// The bounds on what the missions' making nodes hold alive at once (cars,
// bosses, characters, pedestrians, volume spheres, rush drivers), and the
// holds that count them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"

class qzEntity;

// A trigger chain that fires itself runs a making node at each of its 1,024
// nesting levels in one frame: a car at each level made the next physics
// steps take seconds, a chopper at each a second a step, and a host sends
// its clients a message for each. No sample mission holds more than a dozen
// cars, or more than one boss or character.
enum class qzScriptMade {
  kCars,
  kBosses,
  kCharacters,
  kPedestrians,      // the script pedestrians, not the spawners' walkers
  kVolumeDetectors,  // the spheres fired volumes put on their carriers
  kDrivers,          // the drivers a rush start puts in its players' cars
};
constexpr size_t kMostScriptCars = 256;
constexpr size_t kMostScriptBosses = 32;
constexpr size_t kMostScriptCharacters = 64;
constexpr size_t kMostScriptPedestrians = 256;
constexpr size_t kMostScriptVolumeDetectors = 256;
constexpr size_t kMostScriptDrivers = 256;

// How many of the kind the nodes of one scene may hold alive at once.
size_t MostScriptMade(qzScriptMade made);

// A node's list of what it made, counted against the bound of its kind while
// the hold lives: a member of the node, after the list.
class qzScriptHold {
 public:
  qzScriptHold(const qzEntity& node, std::vector<int32_t>& made, qzScriptMade kind);
  ~qzScriptHold();
  qzScriptHold(const qzScriptHold&) = delete;
  qzScriptHold& operator=(const qzScriptHold&) = delete;

  // Whether count more fit beside those the holds of the same kind in the
  // node's scene keep alive (the IDs of entities gone leave their lists).
  // When they do not, one warning naming the node and its mission file,
  // until one fits again.
  bool Fits(size_t count, const qzWideString& file);

 private:
  const qzEntity& node_;
  std::vector<int32_t>& made_;
  qzScriptMade kind_;
  bool warned_ = false;
};
