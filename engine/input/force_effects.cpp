/*
 * Loads force-feedback descriptions from a file and turns them into effects on one controller's
 * haptic device. Magnitude and gain changes edit the descriptions kept here and reach the device
 * through Download, either at once or at the next Start that begins playback.
 */
#include "engine/input/force_effects.h"

#include <algorithm>

#include "engine/log/log_hub.h"

namespace {

// value x 10000, clamped and truncated toward zero.
int32_t Scale(float value, float low, float high) {
  // With a high limit of 10000, 0.25 gives 2500 and 1.5 is cut from 15000 to 10000.
  return static_cast<int32_t>(std::clamp(value * 10000.0f, low, high));
}

}  // namespace

qzForceEffectSet::qzForceEffectSet(sysInputDevice* controller, const qzWideString& path) : controller_(controller) {
  if (!controller_) return;
  std::vector<sysForceEffect> descriptions;
  std::string error;
  if (!sysLoadForceEffects(qzWideToUtf8(path), descriptions, error)) {
    LogWarning(g_logHub, "ENGINE: %s is not a valid force feedback file (%hs)", path, error);
    return;
  }
  haptic_ = sysOpenHaptic(controller_);
  if (!haptic_) return;
  for (const sysForceEffect& description : descriptions) {
    const int id = sysCreateHapticEffect(haptic_, description);
    // Effects the device fails to create are left out, so every stored id can be updated, run and
    // destroyed.
    if (id >= 0) effects_.push_back(Effect{id, description});
  }
}

qzForceEffectSet::~qzForceEffectSet() {
  for (const Effect& effect : effects_) {
    sysStopHapticEffect(haptic_, effect.id);
    sysDestroyHapticEffect(haptic_, effect.id);
  }
  sysCloseHaptic(haptic_);
}

void qzForceEffectSet::Download() {
  for (const Effect& effect : effects_) sysUpdateHapticEffect(haptic_, effect.id, effect.description);
  pending_ = false;
}

void qzForceEffectSet::Start() {
  if (!controller_ || playing_) return;
  playing_ = true;
  // Deferred changes go out before the effects run. While already playing, Start returns earlier,
  // so they wait for a Stop and another Start.
  if (pending_) Download();
  for (const Effect& effect : effects_) sysRunHapticEffect(haptic_, effect.id);
}

void qzForceEffectSet::Stop() {
  if (!controller_ || !playing_) return;
  playing_ = false;
  for (const Effect& effect : effects_) sysStopHapticEffect(haptic_, effect.id);
}

void qzForceEffectSet::SetMagnitude(float value, bool applyNow) {
  if (!controller_) return;
  magnitude_ = value;
  // Overwrites the magnitude each effect had in the file with one common value.
  for (Effect& effect : effects_) effect.description.magnitude = Scale(value, -10000.0f, 10000.0f);
  if (applyNow) Download();
  else pending_ = true;
}

void qzForceEffectSet::SetGain(float value, bool applyNow) {
  if (!controller_) return;
  gain_ = value;
  for (Effect& effect : effects_) effect.description.gain = Scale(value, 0.0f, 10000.0f);
  if (applyNow) Download();
  else pending_ = true;
}
