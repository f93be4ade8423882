// The option values of the Video and Audio pages: each is bound to one row,
// brings a new value into its range, applies it to the engine and arms the
// deferred settings save. The settings file reads and writes their current
// values; the game session reads some of them directly.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/wide_string.h"
#include "framework/gui/widget.h"

class qzVideo;

// A choice: an index into a list whose length `count` gives. A value outside
// the list (a stored file's, say) is brought to the nearer end of it, so the
// row always shows a choice and nothing applies an index the list lacks.
class qzIntOptionValue : public qzWidgetValue<int32_t> {
 public:
  using Count = int32_t (*)();
  using Apply = void (*)(int32_t);
  qzIntOptionValue(Count count, Apply apply) : count_(count), apply_(apply) {}
  void OnChange(int32_t& changed) override;

 private:
  Count count_;
  Apply apply_;
};

// A value from 0 to 1, as the file or a row gave it: one past either end is
// brought to it, and one that is not a number becomes the fallback.
float HeldToUnit(float value, float fallback);

// A volume from 0 to 1; one past either end is brought to it, and a value
// that is not a number becomes the default.
class qzVolumeOptionValue : public qzWidgetValue<float> {
 public:
  using Apply = void (*)(float);
  qzVolumeOptionValue(float fallback, Apply apply) : fallback_(fallback), apply_(apply) {}
  void OnChange(float& changed) override;

 private:
  float fallback_;
  Apply apply_;
};

extern qzIntOptionValue displayMode;  // index into DisplayModeTexts()
extern qzIntOptionValue textureDetail;
extern qzIntOptionValue shaderDetail;
extern qzIntOptionValue motionBlur;
extern qzIntOptionValue environmentMapEveryFrame;
extern qzIntOptionValue carReflections;
extern qzIntOptionValue gammaFloor;
extern qzIntOptionValue gammaContrast;
extern qzVolumeOptionValue effectsVolume;
extern qzVolumeOptionValue musicVolume;

constexpr float kDefaultVolume = 0.6f;

// The display-mode choices: the video's modes of at least 800 x 600 as
// "%d*%d@%d", in the video's order, each text once; "800*600@32" alone when
// the video lists none, so the row always has a choice to store.
std::vector<qzWideString> MakeDisplayModeTexts(const qzVideo& video);
// The list the display-mode option chooses from.
const std::vector<qzWideString>& DisplayModeTexts();
void SetDisplayModeTexts(const std::vector<qzWideString>& texts);
