/*
 * Defines the option values behind the settings pages and carries their changes to the video and
 * the sound. A changed value arrives in OnChange, which brings it into range, hands it to the
 * option's apply function and arms the deferred save. The display mode texts are kept here as
 * well, because their number is the range of displayMode.
 */
#include "frontend/option_values.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "framework/core/engine.h"
#include "frontend/front_end.h"
#include "frontend/front_end_sounds.h"
#include "frontend/settings.h"
#include "render/video/video.h"

namespace {

// Never empty: it starts with one text, and SetDisplayModeTexts replaces an empty list. Index 0 is
// therefore always valid.
std::vector<qzWideString> g_displayModeTexts{u"800*600@32"};

int32_t DisplayModeCount() { return static_cast<int32_t>(g_displayModeTexts.size()); }
int32_t TwoWayCount() { return 2; }
int32_t ThreeLevelCount() { return 3; }
int32_t FourLevelCount() { return 4; }
int32_t PercentCount() { return 101; }

void Nothing(int32_t) {}

// The scale is reversed: detail 0 sets a maximum mip level of 2, and detail 2 sets 0.
void ApplyTextureDetail(int32_t value) {
  if (qzVideo* video = qzEngineVideo()) video->SetMaxMipLevel(2 - value);
}

void ApplyShaderDetail(int32_t value) {
  // Indexed directly, so value must be 0 to 2; OnChange ensures that before it calls apply_.
  static const int32_t levels[3] = {4, 3, 2};
  if (qzVideo* video = qzEngineVideo()) video->SetShaderDetail(levels[value]);
  // The row states read the new value.
  shaderDetail.value = value;
  UpdateVideoRowStates();
}

// The video takes both gamma numbers in one call, so each option passes its own new value with the
// other's stored one. Floor 50 and contrast 75 both come out as 0.25.
void ApplyGamma(int32_t floor, int32_t contrast) {
  if (qzVideo* video = qzEngineVideo())
    video->SetGamma(static_cast<float>(floor) * 0.005f, static_cast<float>(contrast) / 300.0f);
}

void ApplyGammaFloor(int32_t value) { ApplyGamma(value, gammaContrast.value); }
void ApplyGammaContrast(int32_t value) { ApplyGamma(gammaFloor.value, value); }

void ApplyEffectsVolume(float value) {
  if (!g_engine) return;
  g_engine->EffectsVolume().SetVolume(value);
  g_engine->ConsoleVolume().SetVolume(value);
}

void ApplyMusicVolume(float value) { MusicGroup.SetVolume(value); }

}  // namespace

void qzIntOptionValue::OnChange(int32_t& changed) {
  // The count is asked for at each change because the display mode list can be replaced while the
  // program runs.
  const int32_t count = count_();
  changed = std::max(0, std::min(changed, count - 1));
  apply_(changed);
  g_settings.ArmDeferredSave();
}

// NaN has to be caught first: the min and max below would turn it into 0, which is silence, and
// not into the fallback.
float HeldToUnit(float value, float fallback) {
  if (std::isnan(value)) value = fallback;
  return std::max(0.0f, std::min(value, 1.0f));
}

void qzVolumeOptionValue::OnChange(float& changed) {
  changed = HeldToUnit(changed, fallback_);
  apply_(changed);
  g_settings.ArmDeferredSave();
}

// Options with Nothing are just stored and saved here; no change is applied at once.
qzIntOptionValue displayMode(DisplayModeCount, Nothing);
qzIntOptionValue textureDetail(ThreeLevelCount, ApplyTextureDetail);
qzIntOptionValue shaderDetail(ThreeLevelCount, ApplyShaderDetail);
qzIntOptionValue motionBlur(TwoWayCount, Nothing);
qzIntOptionValue environmentMapEveryFrame(TwoWayCount, Nothing);
qzIntOptionValue carReflections(FourLevelCount, Nothing);
qzIntOptionValue gammaFloor(PercentCount, ApplyGammaFloor);
qzIntOptionValue gammaContrast(PercentCount, ApplyGammaContrast);
qzVolumeOptionValue effectsVolume(kDefaultVolume, ApplyEffectsVolume);
qzVolumeOptionValue musicVolume(kDefaultVolume, ApplyMusicVolume);

// Modes below 800 wide or 600 high are left out. The text holds width, height and bits alone, so
// modes that differ in something else give one entry: two of 1024 by 768 at 32 bits become a
// single "1024*768@32".
std::vector<qzWideString> MakeDisplayModeTexts(const qzVideo& video) {
  std::vector<qzWideString> texts;
  for (const qzDisplayMode& mode : video.DisplayModes()) {
    if (mode.width < 800 || mode.height < 600) continue;
    qzWideString text;
    qzFormat(text, "%d*%d@%d", mode.width, mode.height, mode.bits);
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
  }
  if (texts.empty()) texts.push_back(u"800*600@32");
  return texts;
}

const std::vector<qzWideString>& DisplayModeTexts() { return g_displayModeTexts; }

void SetDisplayModeTexts(const std::vector<qzWideString>& texts) {
  g_displayModeTexts = texts.empty() ? std::vector<qzWideString>{u"800*600@32"} : texts;
}
