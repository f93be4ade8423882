// qzForceEffectSet: the force-feedback effects of one ".FFE" file played on
// one controller. Without a controller, a haptic device or a readable file the
// set holds no effects and every operation does nothing.
#pragma once

#include <vector>

#include "engine/input/input.h"
#include "sys/force_feedback.h"

struct sysInputDevice;

class qzForceEffectSet : public qzForceEffectSetInterface {
 public:
  // path is a game path below the current directory; effect files are
  // always loose files.
  qzForceEffectSet(sysInputDevice* controller, const qzWideString& path);
  ~qzForceEffectSet() override;

  void Start() override;
  void Stop() override;
  void SetMagnitude(float value, bool applyNow) override;
  void SetGain(float value, bool applyNow) override;

  size_t EffectCount() const { return effects_.size(); }
  bool Playing() const { return playing_; }

 private:
  struct Effect {
    int id;
    sysForceEffect description;
  };
  // Sends every changed description to the device.
  void Download();

  sysInputDevice* controller_;
  sysHaptic* haptic_ = nullptr;
  std::vector<Effect> effects_;
  bool playing_ = false;
  bool pending_ = false;  // changes kept for the next Start
  float gain_ = 10.0f;
  float magnitude_ = 10.0f;
};
