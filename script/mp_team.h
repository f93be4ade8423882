// A network game's team: the players of one machine-spanning game, made by
// the network start on every machine under the same entity ID. A
// qzMPCreateCar fired with the team as its activator makes one car per
// player record, in record order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/type_record.h"
#include "engine/core/wide_string.h"

struct qzMPTeamPlayer {
  int32_t clientId = 0;  // the network player ID of the machine that drives it
  qzWideString name;     // the player's name, shown on the car
  qzWideString carName;  // a car type name such as "Scooter1"
};

class qzMPTeam : public qzEntity {
  QZ_DECLARE_TYPE(qzMPTeam)

 public:
  // The car-creation message carries a fixed 32 entries per team.
  static constexpr size_t kMaxPlayers = 32;

  qzMPTeam() = default;
  qzMPTeam(const qzWideString& teamName, std::vector<qzMPTeamPlayer> players);

  // Makes a team in the scene under the given ID, or under a new one when
  // the ID is 0. Returns null, making nothing, when the ID is 1 or already
  // held there.
  static qzMPTeam* Create(qzScene& scene, int32_t id, const qzWideString& teamName,
                          std::vector<qzMPTeamPlayer> players);

  // Replaces the records; more than kMaxPlayers are cut to the first ones.
  void SetPlayers(std::vector<qzMPTeamPlayer> players);
  const std::vector<qzMPTeamPlayer>& Players() const { return players_; }

  qzWideString name;

 private:
  std::vector<qzMPTeamPlayer> players_;
};
