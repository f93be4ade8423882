// Temporary stand-in for the effects (see effects_standin.h).
#include "effects/effects_standin.h"

#include "render/video/texture.h"

int32_t qzDecalCount = 0;
int32_t qzDecalCapacity = 256;
float qzEffectCountdown = 0.0f;

qzParticleGroupImpl::qzParticleGroupImpl(qzTexture* t, int32_t blend) : texture(t), blendMode(blend) {}

qzParticleGroupImpl::~qzParticleGroupImpl() { delete texture; }
