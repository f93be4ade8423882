// The game session's fonts by point size (9, 10, 12, 15, 20), as the career
// hub and the high-score panel name them; null without a session.
#pragma once

#include <cstdint>

#include "world/session/game_session.h"

inline qzFont* HubFont(int32_t size) {
  switch (size) {
    case 9: return qzGameFont(11);
    case 10: return qzGameFont(12);
    case 12: return qzGameFont(13);
    case 15: return qzGameFont(14);
    case 20: return qzGameFont(15);
    default: return nullptr;
  }
}
