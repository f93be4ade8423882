// Temporary stand-in for the option value objects (see option_values_standin.h).
#include "frontend/option_values_standin.h"

#include "engine/core/format.h"
#include "frontend/settings.h"
#include "render/video/video.h"

namespace {

// Defines the option values and keeps the list of display-mode texts. A change to one of the
// values arms the deferred save in g_settings and does nothing more. Building the texts from a
// video's modes does not store them: the caller hands the result to SetDisplayModeTexts before
// DisplayModeTexts can return it.
std::vector<qzWideString> g_displayModeTexts;

}  // namespace

void qzIntOptionValue::OnChange(int32_t&) { g_settings.ArmDeferredSave(); }
void qzFloatOptionValue::OnChange(float&) { g_settings.ArmDeferredSave(); }

qzIntOptionValue displayMode;
qzIntOptionValue textureDetail;
qzIntOptionValue shaderDetail;
qzIntOptionValue motionBlur;
qzIntOptionValue environmentMapEveryFrame;
qzIntOptionValue carReflections;
qzIntOptionValue gammaFloor;
qzIntOptionValue gammaContrast;
qzFloatOptionValue effectsVolume;
qzFloatOptionValue musicVolume;

std::vector<qzWideString> MakeDisplayModeTexts(const qzVideo& video) {
  std::vector<qzWideString> texts;
  for (const qzDisplayMode& mode : video.DisplayModes()) {
    // Both limits must be met: 1024 x 480 is dropped for its height, while 800 x 600 itself is
    // kept.
    if (mode.width < 800 || mode.height < 600) continue;
    qzWideString text;
    qzFormat(text, "%d*%d@%d", mode.width, mode.height, mode.bits);
    bool listed = false;
    for (const qzWideString& t : texts) listed = listed || t == text;
    if (!listed) texts.push_back(text);
  }
  return texts;
}

const std::vector<qzWideString>& DisplayModeTexts() { return g_displayModeTexts; }

void SetDisplayModeTexts(const std::vector<qzWideString>& texts) { g_displayModeTexts = texts; }
