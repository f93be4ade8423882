// Temporary stand-in for the effects (see effects_standin.h).
#include "effects/effects_standin.h"

float qzEffectCountdown = 0.0f;
