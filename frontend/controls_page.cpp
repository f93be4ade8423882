/*
 * Keeps one set of page values, the key bindings, a flag and a slider, and moves them in and out
 * of the controller profiles in the settings. MatchControllerProfiles runs first: it ties profiles
 * to attached joysticks and fills two parallel lists, the row's texts and their device numbers.
 * BuildControlsPage then makes the rows from those texts, and ApplyControllerSelection turns a
 * list position into a profile and shows it. A change of the controller row reaches the same
 * function through its value's OnChange. Before a switch, StoreCurrentProfile writes the page
 * values back.
 */
#include "frontend/controls_page.h"

#include <algorithm>
#include <climits>

#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "framework/gui/menu_screen.h"
#include "framework/gui/option_list.h"
#include "framework/gui/slider.h"
#include "frontend/front_end.h"
#include "frontend/input_bindings.h"
#include "frontend/option_pages.h"
#include "frontend/settings.h"

namespace {

// Language text keys in action order. The order isn't plain counting: the ninth action takes text
// 150 and the tenth 149.
constexpr int32_t kBindingLabels[kBindableActions] = {141, 142, 143, 144, 145, 146, 147, 148, 150, 149, 151, 152};

// Equal positions in these two lists mean the same controller, so they must be filled together.
std::vector<qzWideString> g_controllerTexts;
std::vector<int32_t> g_controllerDevices{0};

class qzControllerValue : public qzWidgetValue<int32_t> {
 public:
  // The position is clamped in place before it is applied: with three controllers, 5 becomes 2 and
  // -1 becomes 0.
  void OnChange(int32_t& changed) override {
    const int32_t count = static_cast<int32_t>(g_controllerDevices.size());
    changed = std::max(0, std::min(changed, count - 1));
    ApplyControllerSelection(changed);
  }
};

qzControllerValue g_controllerValue;
qzWidgetValue<int32_t> g_optionFlag;
qzWidgetValue<float> g_optionValue;
qzWidgetValue<bool> g_controlsBack;

// The page holds these rows; the pointers are null before it is built and after
// ForgetControlsRows, so users of them test for null.
qzOptionList* g_controllerRow = nullptr;
qzOptionList* g_flagRow = nullptr;
qzSlider* g_sliderRow = nullptr;

bool IsKnownModel(int32_t key) {
  const uint32_t k = static_cast<uint32_t>(key);
  return k == 0x17D650DBu || k == 0x334D7D82u || k == 0x4E4CDA83u || k == 0xC4D0252Bu;
}

// Stored joystick codes are joystick 0's; a code the shift would carry past
// the code space is no binding.
int32_t Shifted(int32_t code, int32_t joystick) {
  // Codes below the first joystick code, -1 for no binding among them, don't depend on the
  // joystick and stay as they are.
  if (code < kInputJoystick0) return code;
  const int64_t moved = static_cast<int64_t>(code) + static_cast<int64_t>(kInputJoystickStride) * joystick;
  return moved > INT_MAX ? -1 : static_cast<int32_t>(moved);
}

}  // namespace

const std::vector<int32_t>& ControllerDevices() { return g_controllerDevices; }

int32_t MatchControllerProfiles() {
  std::vector<qzControllerProfile>& profiles = g_settings.profiles;
  int32_t sel = g_settings.currentProfile;
  // With no current profile, the next ApplyControllerSelection skips StoreCurrentProfile, which
  // would otherwise write old page values over a freshly loaded profile.
  g_settings.currentProfile = -1;
  g_controllerTexts = {EngineLanguageText(170)};
  g_controllerDevices = {0};
  if (profiles.empty()) return 0;
  // A stored selection outside the profiles counts as the keyboard.
  if (sel < 0 || sel >= static_cast<int32_t>(profiles.size())) sel = 0;
  // Profile 0 is the keyboard by position. The others start as not attached, and the loop below
  // uses that -1 to tell whether a pad has claimed them.
  for (size_t i = 0; i < profiles.size(); ++i) {
    profiles[i].isJoystick = i != 0;
    profiles[i].deviceNumber = i == 0 ? 0 : -1;
  }
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  const int32_t pads = input ? input->JoystickCount() : 0;
  for (int32_t j = 0; j < pads; ++j) {
    qzWideString name;
    uint32_t product = 0, instance = 0;
    if (!input->GetJoystickInfo(j, name, product, instance)) continue;
    const int32_t key = static_cast<int32_t>(product);
    // The search starts after the keyboard profile; the early return on an empty list keeps
    // begin() + 1 valid.
    auto found = std::find_if(profiles.begin() + 1, profiles.end(),
                              [key](const qzControllerProfile& p) { return p.deviceKey == key; });
    if (found != profiles.end()) {
      // A second pad of a model already claimed would shift that profile's
      // codes twice; it stays out of the list.
      if (found->deviceNumber != -1) continue;
      found->deviceNumber = j + 1;
      for (qzBindingPair& pair : found->pairs) {
        pair.first = Shifted(pair.first, j);
        pair.second = Shifted(pair.second, j);
      }
    } else {
      // The default pairs are requested for joystick j itself, so they don't go through Shifted as
      // stored ones do.
      qzControllerProfile profile;
      profile.deviceKey = key;
      profile.optionFlag = true;
      profile.optionValue = 1.0f;
      profile.isJoystick = true;
      profile.deviceNumber = j + 1;
      profile.pairs = DefaultJoystickPairs(key, j);
      profiles.push_back(profile);
      // A new profile of one of these models on joystick 0 takes the selection from the stored
      // one.
      if (IsKnownModel(key) && j == 0) sel = static_cast<int32_t>(profiles.size()) - 1;
    }
    g_controllerTexts.push_back(name);
    g_controllerDevices.push_back(j + 1);
  }
  // Setting sel to 0 also ends the loop. Profile 0 always has device number 0, so the keyboard
  // never fails this test.
  for (int32_t i = 0; i <= sel; ++i)
    if (profiles[static_cast<size_t>(i)].deviceNumber == -1) sel = 0;
  // The row holds list positions: the position of the selected profile's pad.
  const int32_t device = profiles[static_cast<size_t>(sel)].deviceNumber;
  // Position and device number can differ: if joystick 0 can't be read and joystick 1 can, the
  // devices are {0, 2} and device 2 sits at position 1.
  const auto at = std::find(g_controllerDevices.begin(), g_controllerDevices.end(), device);
  return at == g_controllerDevices.end() ? 0 : static_cast<int32_t>(at - g_controllerDevices.begin());
}

qzMenuScreen* BuildControlsPage() {
  auto* page = new qzMenuScreen(u"Controls", u"Options.QZT");
  // The selection is applied once the page is complete.
  g_controllerRow = new qzOptionList(EngineLanguageText(140), g_controllerTexts, nullptr, nullptr);
  // Row and value point at each other, so the value must outlive the row; it is a global for that
  // reason.
  g_controllerRow->model = &g_controllerValue;
  g_controllerValue.widget = g_controllerRow;
  g_controllerRow->shownWhileDisabled = 0;
  page->AddWidget(g_controllerRow);
  page->AddWidget(new qzLabel(u"", false, nullptr));
  for (int32_t k = 0; k < kBindableActions; ++k)
    page->AddWidget(new qzKeyBindWidget(EngineLanguageText(kBindingLabels[k]), &g_keyBindings[static_cast<size_t>(k)]));
  page->AddWidget(new qzLabel(u"", false, nullptr));
  g_flagRow = new qzOptionList(EngineLanguageText(153), TwoWayTexts(), &g_optionFlag, nullptr);
  g_flagRow->shownWhileDisabled = 0;
  page->AddWidget(g_flagRow);
  g_sliderRow = new qzSlider(EngineLanguageText(154), &g_optionValue);
  page->AddWidget(g_sliderRow);
  page->AddWidget(new qzLabel(u"", false, nullptr));
  page->AddWidget(new qzBackButton(EngineLanguageText(160), &g_controlsBack));
  LayoutMenuRows(page);
  return page;
}

// The row keeps its own texts from when it was built, so a later match must hand them over again,
// with one enabled mark for each.
void RefreshControllerRow() {
  if (!g_controllerRow) return;
  g_controllerRow->options = g_controllerTexts;
  g_controllerRow->optionEnabled.assign(g_controllerTexts.size(), true);
}

void ForgetControlsRows() {
  g_controllerRow = nullptr;
  g_flagRow = nullptr;
  g_sliderRow = nullptr;
}

// Safe order matters here: the old profile is stored while currentProfile still points to it, then
// the index changes, then the settings are saved with both, and last the page values are
// overwritten.
void ApplyControllerSelection(int32_t position) {
  std::vector<qzControllerProfile>& profiles = g_settings.profiles;
  if (profiles.empty()) return;
  if (g_settings.currentProfile != -1) StoreCurrentProfile();
  const int32_t count = static_cast<int32_t>(g_controllerDevices.size());
  position = std::max(0, std::min(position, count - 1));
  const int32_t device = g_controllerDevices[static_cast<size_t>(position)];
  // Index 0, the keyboard, stands if no profile has this device number.
  size_t index = 0;
  for (size_t i = 0; i < profiles.size(); ++i) {
    if (profiles[i].deviceNumber == device) {
      index = i;
      break;
    }
  }
  g_settings.currentProfile = static_cast<int32_t>(index);
  g_settings.Save();
  g_controllerValue.value = position;
  const qzControllerProfile& profile = profiles[index];
  for (size_t k = 0; k < g_keyBindings.size(); ++k) {
    qzKeyBinding& binding = g_keyBindings[k].value;
    // Anything below -1 read from a file is no binding either.
    binding.firstCode = std::max(profile.pairs[k].first, -1);
    binding.secondCode = std::max(profile.pairs[k].second, -1);
    binding.firstName = InputCodeName(binding.firstCode);
    binding.secondName = InputCodeName(binding.secondCode);
  }
  g_optionFlag.value = profile.optionFlag ? 1 : 0;
  g_optionValue.value = profile.optionValue;
  // The flag and the slider belong to joysticks, so both rows are disabled for the keyboard.
  if (g_flagRow) g_flagRow->SetEnabled(profile.isJoystick);
  if (g_sliderRow) g_sliderRow->SetEnabled(profile.isJoystick);
}

void StoreCurrentProfile() {
  std::vector<qzControllerProfile>& profiles = g_settings.profiles;
  const int32_t current = g_settings.currentProfile;
  // The index can be -1 after a match, or lie outside the list; nothing is stored then.
  if (current < 0 || current >= static_cast<int32_t>(profiles.size())) return;
  qzControllerProfile& profile = profiles[static_cast<size_t>(current)];
  for (size_t k = 0; k < g_keyBindings.size(); ++k)
    profile.pairs[k] = qzBindingPair{g_keyBindings[k].value.firstCode, g_keyBindings[k].value.secondCode};
  profile.optionFlag = g_optionFlag.value != 0;
  profile.optionValue = g_optionValue.value;
}
