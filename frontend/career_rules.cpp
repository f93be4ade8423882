// The career's two questions: was a mission won, and which mission does a
// change of respect, money and progress open.
#include <algorithm>

#include "frontend/settings.h"

// Both names are upper-cased on copies, so case doesn't matter. One matching result with won at 1
// is enough; a later result of that name without a reward doesn't cancel it.
bool qzSettings::HasWonRace(const qzWideString& name) const {
  qzWideString wanted = name;
  qzWideUpper(wanted);
  for (const qzRaceResult& result : raceResults) {
    if (result.won != 1) continue;
    qzWideString stored = result.name;
    qzWideUpper(stored);
    if (stored == wanted) return true;
  }
  return false;
}

bool qzSettings::FindNewlyUnlockedMission(int32_t oldRespect, int32_t oldMoney, int32_t oldProgress, int32_t newRespect,
                                          int32_t newMoney, int32_t newProgress) {
  if (missionCatalogue.empty()) return false;
  // Contacts 0 to homies are open.
  const int64_t open = static_cast<int64_t>(homies) + 1;
  // The sum is 64-bit so that the largest homies value can't overflow. With homies 2 and five
  // contacts the first three are searched; with homies -1 none is.
  const size_t contacts =
      open <= 0 ? 0 : static_cast<size_t>(std::min<int64_t>(open, static_cast<int64_t>(missionCatalogue.size())));
  for (size_t c = 0; c < contacts; ++c) {
    const std::vector<qzMissionEntry>& missions = missionCatalogue[c];
    for (size_t k = 0; k < missions.size(); ++k) {
      const qzMissionEntry& mission = missions[k];
      if (mission.playOnce && HasWonRace(mission.name)) continue;
      const int64_t index = static_cast<int64_t>(k);
      // A mission's place in its contact's list is also the progress it needs. One at index 2
      // asking respect 100 is reported when respect goes from 90 to 100 with progress 2 and enough
      // money.
      const bool lockedBefore = oldRespect < mission.respect || oldMoney < mission.money || oldProgress < index;
      const bool openNow = newRespect >= mission.respect && newMoney >= mission.money && newProgress >= index;
      if (lockedBefore && openNow) {
        lastContact = static_cast<int32_t>(c);
        lastMission = static_cast<int32_t>(k);
        return true;
      }
    }
  }
  return false;
}
