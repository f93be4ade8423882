/*
 * Checks the menus that BuildFrontEnd makes, then works their option values and commands to see
 * what reaches the video, the volumes and the pending save. Apart from the display mode test, each
 * test builds the front end first, because it looks at the finished screens. Rows are found by
 * their position in a page's widgets, so adding or moving a row changes what these tests look at.
 * The option values are globals that outlive a test; the fixture resets the settings before and
 * after each one.
 */
#include <climits>
#include <cmath>
#include <limits>

#include "engine/core/command_line.h"
#include "framework/gui/option_list.h"
#include "frontend/front_end_sounds.h"
#include "frontend/load_screen.h"
#include "frontend/option_pages.h"
#include "frontend/option_values.h"
#include "tests/frontend/front_end_fixture.h"

namespace {

// A mode counts as a repeat only if width, height and colour depth all match: 800 x 600 stays at
// both 16 and 32 bits, while its second 32-bit entry is dropped. The list is made straight from
// the video, so no menu has to exist.
TEST_F(FrontEndTest, DisplayModesOfAtLeast800x600ComeOnceEachInTheVideosOrder) {
  struct Case {
    std::vector<qzDisplayMode> modes;
    std::vector<qzWideString> texts;
  };
  const Case cases[] = {
      {{{640, 480, 32}, {800, 600, 16}, {800, 600, 32}, {1024, 768, 32}, {800, 600, 32}},
       {u"800*600@16", u"800*600@32", u"1024*768@32"}},
      // With none large enough the list still offers the menus' own mode.
      {{{640, 480, 32}}, {u"800*600@32"}},
      {{}, {u"800*600@32"}},
  };
  for (const Case& c : cases) {
    scripted->SetModes(c.modes);
    EXPECT_EQ(MakeDisplayModeTexts(*scripted), c.texts);
  }
}

TEST_F(FrontEndTest, PagesStackTheirRowsAboutTheMiddleAndBindTheBackKeysToTheLast) {
  BuildFrontEnd();
  struct Case {
    qzMenuScreen* page;
    size_t rows;
    int32_t firstY, lastY;
  };
  // Rows are 18 apart, so the last top is the first plus 18 for each further row: 169 + 11 * 18 =
  // 367. The first and last tops average 268 on all three pages, which is how a page with more
  // rows starts higher.
  const Case cases[] = {
      {GetVideoMenu(), 12, 169, 367}, {GetAudioMenu(), 4, 241, 295}, {GetControlsMenu(), 19, 106, 430}};
  for (const Case& c : cases) {
    ASSERT_EQ(c.page->widgets.size(), c.rows);
    EXPECT_EQ(c.page->widgets.front()->rect.top, c.firstY);
    EXPECT_EQ(c.page->widgets.back()->rect.top, c.lastY);
    EXPECT_EQ(c.page->widgets[1]->rect.top - c.page->widgets[0]->rect.top, 18);
    EXPECT_EQ(c.page->widgets.front()->rect.left, 135);
    ASSERT_EQ(c.page->hotKeys.size(), 2u);
    // Code 1 is Escape, as in the fixture's kEscape.
    EXPECT_EQ(c.page->hotKeys[0].code, 1);
    EXPECT_EQ(c.page->hotKeys[1].code, 14);
    EXPECT_EQ(c.page->hotKeys[0].widget, c.page->widgets.back());
  }
}

TEST_F(FrontEndTest, TheVideoPageKeepsItsGammaRowsFromWrappingAndShowsTheAdapterDisabled) {
  BuildFrontEnd();
  const auto& rows = GetVideoMenu()->widgets;
  // Positions count from zero, while the failure messages count rows from one. The positions left
  // out are not checked as option lists here.
  for (size_t i : {0, 1, 2, 3, 4, 5, 6, 8, 9}) {
    auto* choice = dynamic_cast<qzOptionList*>(rows[i]);
    ASSERT_NE(choice, nullptr) << "row " << i + 1;
    EXPECT_EQ(choice->wrap, i != 8 && i != 9) << "row " << i + 1;
  }
  EXPECT_FALSE(static_cast<qzWidget*>(rows[0])->IsEnabled());
  // 100 is the last choice, so a wrapping list would go round to 0 here, and from 0 back to 100
  // below.
  gammaFloor.Change(100);
  static_cast<qzOptionList*>(rows[8])->Next();
  EXPECT_EQ(gammaFloor.value, 100) << "stops at 100 percent";
  gammaFloor.Change(0);
  static_cast<qzOptionList*>(rows[8])->Previous();
  EXPECT_EQ(gammaFloor.value, 0);
}

TEST_F(FrontEndTest, ShaderRowsFollowThePixelShaderVersionAndTheShaderDetail) {
  struct Case {
    int32_t version, shaderDetailValue;
    bool shaderRow, reflectionRow;
  };
  // The shader row needs only a pixel shader version above 0 in these cases. The reflection row
  // asks for more: version 20 with detail 0 leaves it off, and so does version 14 even with detail
  // 2.
  const Case cases[] = {{0, 2, false, false}, {20, 0, true, false}, {20, 1, true, true}, {14, 2, true, false}};
  // Built once, before the loop, so the rows have to follow later changes of version and detail
  // without a rebuild.
  BuildFrontEnd();
  for (const Case& c : cases) {
    scripted->SetPixelShaderVersion(c.version);
    shaderDetail.Change(c.shaderDetailValue);
    const auto& rows = GetVideoMenu()->widgets;
    EXPECT_EQ(static_cast<qzWidget*>(rows[3])->IsEnabled(), c.shaderRow) << c.version << " " << c.shaderDetailValue;
    EXPECT_EQ(static_cast<qzWidget*>(rows[6])->IsEnabled(), c.reflectionRow) << c.version << " " << c.shaderDetailValue;
    // Disabling a row must not reset its option: at version 0 the detail stays 2.
    EXPECT_EQ(shaderDetail.value, c.shaderDetailValue) << "the stored value is kept";
  }
}

// A settings file is outside input: an index past its list used to be stored
// as it came (texture detail 7 set mip level -5, a percent of 101 showed no
// choice), and a volume of NaN or 2 went to the mixer. Each value now comes
// to the nearer end of its list or range, NaN to the default volume.
TEST_F(FrontEndTest, StoredOptionsOutsideTheirListsOrRangesAreBroughtBack) {
  BuildFrontEnd();
  struct IntCase {
    qzIntOptionValue* option;
    int32_t stored, kept;
  };
  const IntCase ints[] = {{&textureDetail, 7, 2},    {&textureDetail, -1, 0}, {&gammaFloor, 101, 100},
                          {&gammaFloor, INT_MIN, 0}, {&carReflections, 4, 3}, {&shaderDetail, INT_MAX, 2},
                          {&motionBlur, -7, 0}};
  for (const IntCase& c : ints) {
    // Cleared for each case, so the 0.1 below can only come from this change.
    g_settings.saveCountdown = 0.0f;
    c.option->Change(c.stored);
    EXPECT_EQ(c.option->value, c.kept) << c.stored;
    EXPECT_EQ(g_settings.saveCountdown, 0.1f) << "the change arms the save";
  }
  // This list's length depends on the video's modes, so the upper end is taken from the texts and
  // not written as a number.
  displayMode.Change(9);
  EXPECT_EQ(displayMode.value, static_cast<int32_t>(DisplayModeTexts().size()) - 1);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct FloatCase {
    float stored, kept;
  };
  // NaN is neither below nor above any limit, so it has no nearer end and takes the default 0.6;
  // the infinities do have one.
  for (const FloatCase& c : {FloatCase{nan, 0.6f}, FloatCase{-1.0f, 0.0f}, FloatCase{2.0f, 1.0f}, FloatCase{inf, 1.0f},
                             FloatCase{-inf, 0.0f}, FloatCase{0.25f, 0.25f}}) {
    effectsVolume.Change(c.stored);
    EXPECT_EQ(effectsVolume.value, c.kept) << c.stored;
    EXPECT_EQ(engine.EffectsVolume().OwnVolume(), c.kept) << "the menus' sounds";
    EXPECT_EQ(engine.ConsoleVolume().OwnVolume(), c.kept) << "the console's sounds";
    musicVolume.Change(c.stored);
    EXPECT_EQ(musicVolume.value, c.kept) << c.stored;
  }

  // Through the file record, as a loaded file brings them.
  qzSettingsFileRecord record = g_settings.MakeRecord();
  // The record starts from the current values, so only the four fields set here are out of range.
  record.textureDetail = 7;
  record.gammaContrast = 101;
  record.effectsVolume = nan;
  record.musicVolume = -1.0f;
  g_settings.Apply(record);
  // Before Apply the texture detail was 0 and both volumes were 0.25, so these results must come
  // from the record.
  EXPECT_EQ(textureDetail.value, 2);
  EXPECT_EQ(gammaContrast.value, 100);
  EXPECT_EQ(effectsVolume.value, 0.6f);
  EXPECT_EQ(musicVolume.value, 0.0f);
}

TEST_F(FrontEndTest, LoadScriptIsACommandOfTheMainMenuInTestModeOnly) {
  const bool before = qzTestMode;
  for (bool testMode : {false, true}) {
    qzTestMode = testMode;
    // The menu is built anew after the flag changes, so each pass sees the commands registered
    // under its own mode.
    ReleaseFrontEnd();
    BuildFrontEnd();
    EXPECT_EQ(GetMainMenu()->Commands().count(u"LOADSCRIPT"), testMode ? 1u : 0u);
  }
  // The loop ended with test mode on, so the menu standing now has the command.
  engine.SetMLP(GetMainMenu(), true);
  ASSERT_TRUE(GetMainMenu()->TryCommand(u"LOADSCRIPT", u"RACE1"));
  auto* loading = dynamic_cast<qzLoadScreen*>(engine.CurrentMLP());
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->scriptPath, u"Scripts\\RACE1.qzScript");
  EXPECT_EQ(loading->worldPath, u"Maps\\World.QZW");
  // The stack holds the screens underneath; the load screen itself is the current one.
  EXPECT_EQ(engine.MLPStack().back(), GetMainMenu()) << "pushed over the menu";
  // The menu is made current before the load screen is deleted, so the engine is not left pointing
  // at a deleted screen.
  engine.SetMLP(GetMainMenu(), true);
  delete loading;
  qzTestMode = before;
}

TEST_F(FrontEndTest, BuildingLeavesTheContinueEntryOffAndTheHubGroupUnderTheMenus) {
  BuildFrontEnd();
  // Entry 0 is the continue entry, which EnableContinueEntry switches; the other five can be
  // chosen from the start.
  EXPECT_FALSE(GetMainMenu()->entries[0].enabled);
  for (size_t i = 1; i < 6; ++i) EXPECT_TRUE(GetMainMenu()->entries[i].enabled);
  EXPECT_EQ(HubSoundGroup.Parent(), &engine.EffectsVolume());
  EXPECT_NE(g_gameSession, nullptr);
  EXPECT_EQ(GetMainMenu()->Name(), u"Main");
  EXPECT_EQ(GetOptionsMenu()->Name(), u"Options");
  EXPECT_EQ(GetVideoMenu()->Name(), u"Video");
  EXPECT_EQ(GetAudioMenu()->Name(), u"Audio");
  EXPECT_EQ(GetControlsMenu()->Name(), u"Controls");
  EXPECT_EQ(GetCreditsScreen()->Name(), u"Credits");
}

}  // namespace
