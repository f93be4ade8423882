/*
 * The constructor and a later replacement both go through SetPlayers, so the limit of 32 records
 * is applied in one place.
 */
#include "script/mp_team.h"

#include <utility>

#include "engine/log/log_hub.h"

qzMPTeam::qzMPTeam(const qzWideString& teamName, std::vector<qzMPTeamPlayer> players) : name(teamName) {
  SetPlayers(std::move(players));
}

qzMPTeam* qzMPTeam::Create(qzScene& scene, int32_t id, const qzWideString& teamName,
                           std::vector<qzMPTeamPlayer> players) {
  // Tested before anything is allocated, so a refusal leaves nothing to free; 0 skips the lookup
  // because it asks for a new ID.
  if (id == 1 || (id != 0 && scene.FindEntity(id))) {
    LogWarning(g_logHub, "qzMPTeam: entity ID %d cannot hold the team", id);
    return nullptr;
  }
  auto* team = new qzMPTeam(teamName, std::move(players));
  if (id == 0) scene.AddEntity(team);
  else scene.AddEntityWithId(team, id);
  return team;
}

void qzMPTeam::SetPlayers(std::vector<qzMPTeamPlayer> players) {
  if (players.size() > kMaxPlayers) {
    LogWarning(g_logHub, "qzMPTeam: %d players cut to %d", static_cast<int32_t>(players.size()),
               static_cast<int32_t>(kMaxPlayers));
    // Cuts from the end: of 40 records, 0 to 31 stay.
    players.resize(kMaxPlayers);
  }
  players_ = std::move(players);
}
