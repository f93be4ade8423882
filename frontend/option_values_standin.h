// Temporary stand-in for the option value objects of the Video and Audio
// pages: each only stores the value it is given and arms the deferred save.
// The settings file reads and writes them; game code reads their current
// values. The option pages replace this file with values that also apply
// themselves to the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"
#include "framework/gui/widget.h"

class qzVideo;

class qzIntOptionValue : public qzWidgetValue<int32_t> {
 public:
  void OnChange(int32_t& changed) override;
};

class qzFloatOptionValue : public qzWidgetValue<float> {
 public:
  void OnChange(float& changed) override;
};

extern qzIntOptionValue displayMode;  // index into DisplayModeTexts()
extern qzIntOptionValue textureDetail;
extern qzIntOptionValue shaderDetail;
extern qzIntOptionValue motionBlur;
extern qzIntOptionValue environmentMapEveryFrame;
extern qzIntOptionValue carReflections;
extern qzIntOptionValue gammaFloor;
extern qzIntOptionValue gammaContrast;
extern qzFloatOptionValue effectsVolume;
extern qzFloatOptionValue musicVolume;

// The display-mode choices: the video's modes of at least 800 x 600 as
// "%d*%d@%d", in the video's order, each text once.
std::vector<qzWideString> MakeDisplayModeTexts(const qzVideo& video);
// The list the display-mode option chooses from; empty until it is set.
const std::vector<qzWideString>& DisplayModeTexts();
void SetDisplayModeTexts(const std::vector<qzWideString>& texts);
