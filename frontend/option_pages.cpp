/*
 * Builds the Video and Audio option pages from rows bound to the global option values, and keeps
 * the text lists the rows choose from. BuildValueLists fills those lists and has to run before
 * BuildVideoPage, which passes them to its rows. Two of the Video rows are also remembered in
 * globals, so that UpdateVideoRowStates can switch them on and off when the shader detail changes.
 * ForgetOptionRows drops these pointers before the rows are deleted.
 */
#include "frontend/option_pages.h"

#include "engine/core/format.h"
#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "framework/gui/menu_screen.h"
#include "framework/gui/option_list.h"
#include "framework/gui/slider.h"
#include "frontend/front_end.h"
#include "frontend/option_values.h"
#include "frontend/settings.h"
#include "render/video/video.h"

namespace {

std::vector<qzWideString> g_twoWay, g_percent, g_adapter, g_threeLevel, g_pair, g_fourLevel;

// The Video page's shader-detail and car-reflection rows.
qzOptionList* g_shaderRow = nullptr;
qzOptionList* g_reflectionRow = nullptr;

std::vector<qzWideString> Texts(std::initializer_list<int32_t> keys) {
  std::vector<qzWideString> texts;
  for (int32_t key : keys) texts.push_back(EngineLanguageText(key));
  return texts;
}

// Changes arm the save like any other; the button itself stores nothing.
class qzSaveOnBack : public qzWidgetValue<bool> {
 public:
  // With arm false, OnChange does nothing at all.
  explicit qzSaveOnBack(bool arm) : arm_(arm) {}
  void OnChange(bool&) override {
    if (arm_) g_settings.ArmDeferredSave();
  }

 private:
  bool arm_;
};

// The back button arms the save on the Video page only; the Audio sliders arm it themselves
// through their values' OnChange.
qzSaveOnBack g_videoBack(true);
qzSaveOnBack g_audioBack(false);

// Adds a row to the page and returns it, so the caller can adjust or remember it.
qzOptionList* Choice(qzMenuScreen* page, int32_t label, const std::vector<qzWideString>& list,
                     qzWidgetValue<int32_t>* value) {
  auto* row = new qzOptionList(EngineLanguageText(label), list, value, nullptr);
  row->shownWhileDisabled = 0;
  page->AddWidget(row);
  return row;
}

// The empty label is a widget like the others, so it takes up a full row in LayoutMenuRows.
void Spacer(qzMenuScreen* page) { page->AddWidget(new qzLabel(u"", false, nullptr)); }

}  // namespace

const std::vector<qzWideString>& TwoWayTexts() { return g_twoWay; }

void BuildValueLists() {
  g_twoWay = Texts({520, 521});
  g_percent.clear();
  // The index is the percentage, 0 to 100, which makes 101 texts. PercentCount in
  // option_values.cpp must agree with this.
  for (int32_t i = 0; i <= 100; ++i) {
    qzWideString text;
    qzFormat(text, "%d%%", i);
    g_percent.push_back(text);
  }
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  g_adapter = {video ? video->AdapterDescription() : qzWideString()};
  // Without a video the display mode texts stay as they were, so the list still has something to
  // show.
  if (video) SetDisplayModeTexts(MakeDisplayModeTexts(*video));
  g_threeLevel = Texts({66400, 66401, 66402});
  g_pair = Texts({640, 641});
  g_fourLevel = Texts({650, 651, 652, 653});
}

qzMenuScreen* BuildVideoPage() {
  auto* page = new qzMenuScreen(u"Video", u"Options.QZT");
  // Not a setting: the adapter is only shown.
  static qzWidgetValue<int32_t> adapterValue;
  qzOptionList* adapter = Choice(page, 66405, g_adapter, &adapterValue);
  Choice(page, 66406, DisplayModeTexts(), &displayMode);
  Choice(page, 66407, g_threeLevel, &textureDetail);
  g_shaderRow = Choice(page, 66408, g_threeLevel, &shaderDetail);
  Choice(page, 66414, g_twoWay, &motionBlur);
  Choice(page, 66409, g_pair, &environmentMapEveryFrame);
  g_reflectionRow = Choice(page, 66413, g_fourLevel, &carReflections);
  Spacer(page);
  qzOptionList* floor = Choice(page, 66410, g_percent, &gammaFloor);
  qzOptionList* contrast = Choice(page, 66411, g_percent, &gammaContrast);
  Spacer(page);
  // The back button has to be added last, because LayoutMenuRows ties Escape and Backspace to the
  // last widget.
  page->AddWidget(new qzBackButton(EngineLanguageText(66412), &g_videoBack));
  floor->wrap = false;
  contrast->wrap = false;
  adapter->SetEnabled(false);
  LayoutMenuRows(page);
  return page;
}

qzMenuScreen* BuildAudioPage() {
  auto* page = new qzMenuScreen(u"Audio", u"Options.QZT");
  page->AddWidget(new qzSlider(EngineLanguageText(130), &effectsVolume));
  page->AddWidget(new qzSlider(EngineLanguageText(131), &musicVolume));
  Spacer(page);
  page->AddWidget(new qzBackButton(EngineLanguageText(132), &g_audioBack));
  LayoutMenuRows(page);
  return page;
}

// With both pointers null, UpdateVideoRowStates returns early instead of touching deleted rows.
void ForgetOptionRows() {
  g_shaderRow = nullptr;
  g_reflectionRow = nullptr;
}

// Spaces the rows 18 apart and centres the block, so a page grows equally up and down. The 12
// widgets of the Video page run from y 169 to 367, the 4 of the Audio page from 241 to 295. Call
// it after the last AddWidget, since the count sets both the positions and the hot keys.
void LayoutMenuRows(qzMenuScreen* page) {
  const int32_t n = static_cast<int32_t>(page->widgets.size());
  for (int32_t i = 0; i < n; ++i) {
    const float y = 277.0f - 9.0f * static_cast<float>(n) + 18.0f * static_cast<float>(i);
    page->widgets[static_cast<size_t>(i)]->SetPosition(qzIntPoint{135, static_cast<int32_t>(y)}, false);
  }
  page->AddHotKey(kKeyEscape, n - 1);
  page->AddHotKey(kKeyBackspace, n - 1);
}

// Without a video the version counts as 0 and both rows are disabled. Reflections need version 20
// or higher and a shader detail above 0, so lowering the detail to 0 switches that row off too.
void UpdateVideoRowStates() {
  if (!g_shaderRow || !g_reflectionRow) return;
  qzVideo* video = g_engine ? g_engine->Video() : nullptr;
  const int32_t version = video ? video->PixelShaderVersion() : 0;
  g_shaderRow->SetEnabled(version != 0);
  g_reflectionRow->SetEnabled(version >= 20 && shaderDetail.value != 0);
}
