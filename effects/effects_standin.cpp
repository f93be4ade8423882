// Temporary stand-in for the effects (see effects_standin.h).
#include "effects/effects_standin.h"

float qzEffectCountdown = 0.0f;
std::vector<qzFireRecord> qzFire::created;

void qzFire::Create(int32_t attacker, int32_t burning, const qzVector3& position, float lifetime, float damageRate) {
  created.push_back({attacker, burning, position, lifetime, damageRate});
}
