#include <cmath>

#include "engine/input/di8_input.h"
#include "frontend/credits_screen.h"
#include "frontend/load_screen.h"
#include "sys/event_injection.h"
#include "tests/frontend/front_end_fixture.h"

namespace {

TEST_F(FrontEndTest, OnAFreshProfileBothPlayEntriesStartThePrologueAndOnlyTheChoiceDiffers) {
  ShowMainMenu();
  struct Case {
    int32_t entry;
    uint8_t chosen;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 0}}) {
    engine.SetMLP(GetMainMenu(), true);
    SinglePlayerChosen = 7;
    GetMainMenu()->Select(c.entry, true);
    GetMainMenu()->OnSelect();
    auto* loading = dynamic_cast<qzLoadScreen*>(engine.CurrentMLP());
    ASSERT_NE(loading, nullptr) << c.entry;
    EXPECT_EQ(loading->scriptPath, u"Scripts\\Prologue.qzScript");
    EXPECT_EQ(loading->worldPath, u"Maps\\World.QZW");
    EXPECT_EQ(SinglePlayerChosen, c.chosen);
    engine.SetMLP(GetMainMenu(), true);
    delete loading;
  }
}

TEST_F(FrontEndTest, WithTheContinueEntryOffEscapeDoesNothingAndTheKeysAndMouseSkipIt) {
  ShowMainMenu();
  qzMainMenu& menu = *GetMainMenu();
  Frame();
  EXPECT_EQ(menu.Selected(), 1) << "the selection leaves the disabled entry";
  Press({kEscape});
  EXPECT_EQ(engine.CurrentMLP(), &menu);
  EXPECT_EQ(menu.Selected(), 1);
  Press({kUp});
  EXPECT_EQ(menu.Selected(), 5) << "wraps past the disabled entry";
  Press({kDown});
  EXPECT_EQ(menu.Selected(), 1);
  // Where entry 0's caption would be, once it has slid in.
  for (int i = 0; i < 100; ++i) Frame();
  const qzRect box = menu.EntryBox(0);
  input.mouse = qzIntPoint{static_cast<int32_t>(box.left + 5), static_cast<int32_t>(box.top + 5)};
  input.motion = qzVector3{1.0f, 0.0f, 0.0f};
  Press({kLeftButton});
  input.motion = qzVector3();
  EXPECT_EQ(menu.Selected(), 1);
  EXPECT_EQ(engine.CurrentMLP(), &menu);
  // The mouse does select an enabled entry, and a click chooses it.
  const qzRect options = menu.EntryBox(3);
  input.mouse = qzIntPoint{static_cast<int32_t>(options.left + 5), static_cast<int32_t>(options.top + 5)};
  input.motion = qzVector3{1.0f, 0.0f, 0.0f};
  Press({kLeftButton});
  EXPECT_EQ(engine.CurrentMLP(), GetOptionsMenu());
}

// The menus on the platform's own input: a click whose press and release
// both come between two frames, with the mouse already resting on an entry,
// leaves the button up and the mouse still in the frame that reads it. It is
// still a click: the main menu and the Options menu take it, as the widgets
// of the option pages do, instead of waiting for the mouse to move.
class MenusOnPlatformInput : public OnPlatformInput<FrontEndTest> {
 protected:
  // Rests the mouse on the entry, frames pass, then the click.
  void QuickClick(qzFrontEndMenu& menu, int32_t entry) {
    for (int i = 0; i < 100; ++i) Frame();  // the captions have slid in
    const qzRect box = menu.EntryBox(entry);
    sysInjectMouseMotion(static_cast<int>(box.left) + 5, static_cast<int>(box.top) + 5, 1, 1);
    Frame();
    Frame();
    ASSERT_EQ(menu.Selected(), entry) << "the resting mouse selects the entry";
    sysInjectMouseButton(0, true);
    sysInjectMouseButton(0, false);
    Frame();
  }
};

TEST_F(MenusOnPlatformInput, AClickBetweenTwoFramesChoosesTheEntryUnderTheMouse) {
  window->clientRect = qzIntRect{0, 0, window->width, window->height};
  ShowMainMenu();
  QuickClick(*GetMainMenu(), 3);
  ASSERT_EQ(engine.CurrentMLP(), GetOptionsMenu()) << "the main menu's Options entry";
  QuickClick(*GetOptionsMenu(), 3);
  EXPECT_EQ(engine.CurrentMLP(), GetMainMenu()) << "the Options menu's Back entry";
}

TEST_F(FrontEndTest, EscapeOnTheOptionsMenuIsTheBackEntryWithoutTheSelectionSound) {
  ShowMainMenu();
  engine.PushMLP(GetOptionsMenu(), true);
  Frame();
  const int overBefore = audio->Count("MenuOver.WAV");
  Press({kEscape});
  EXPECT_EQ(engine.CurrentMLP(), GetMainMenu());
  EXPECT_EQ(GetOptionsMenu()->Selected(), 3);
  EXPECT_EQ(audio->Count("MenuOver.WAV"), overBefore);
  EXPECT_GE(audio->Count("Menu.WAV"), 1) << "leaving the menu";
  // A move on a menu is heard.
  Press({kDown});
  EXPECT_EQ(audio->Count("MenuOver.WAV"), overBefore + 1);
}

TEST_F(FrontEndTest, EntriesSlideInFromTheLeftAndSoundWhenTheyArrive) {
  ShowMainMenu();
  qzMainMenu& menu = *GetMainMenu();
  EXPECT_FLOAT_EQ(menu.entries[0].slide, -200.0f);
  EXPECT_NEAR(menu.entries[3].slide, -415.0f, 0.1f);
  int frames = 0;
  while (menu.entries[3].slide < -30.0f && frames < 200) {
    Frame(0.01);
    ++frames;
  }
  EXPECT_NEAR(frames * 0.01, 0.96, 0.015);
  EXPECT_EQ(audio->Count("MenuBar.WAV"), 4) << "entries 0 to 3, once each";
}

TEST_F(FrontEndTest, AfterABurstOfChangesOldPairsGoOneAFrameUntilFiveRemainOrTheNewestIsOpaque) {
  ShowMainMenu();
  qzMainMenu& menu = *GetMainMenu();
  Frame();
  struct Case {
    double frameTime;
    std::vector<size_t> sizes;  // after each frame
  };
  const Case cases[] = {{0.001, {7, 6, 5, 5}}, {0.5, {1, 1}}};
  for (const Case& c : cases) {
    menu.history.clear();
    for (int32_t i = 0; i < 8; ++i) menu.Select(1 + i % 5, true);
    for (size_t expected : c.sizes) {
      Frame(c.frameTime);
      EXPECT_EQ(menu.history.size(), expected) << c.frameTime;
    }
  }
}

TEST_F(FrontEndTest, TheMenuRendersItsPictureCaptionsAndStripIntoItsTarget) {
  ShowMainMenu();
  Frame();
  qzMainMenu& menu = *GetMainMenu();
  ASSERT_NE(menu.RenderTarget(), nullptr);
  EXPECT_EQ(menu.EnterCount(), 1);
  engine.PushMLP(GetOptionsMenu(), true);
  EXPECT_EQ(menu.entries[1].caption, nullptr) << "left: captions released";
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(menu.RenderTarget(), nullptr) << "removed as often as entered: the target went back";
}

TEST_F(FrontEndTest, TheCreditsLeaveOnConfirmOrEscapeButNotOnArrows) {
  BuildFrontEnd();
  struct Case {
    int32_t key;
    bool leaves;
  };
  for (const Case& c : {Case{kSpace, true}, Case{kReturn, true}, Case{156, true}, Case{kEscape, true},
                        Case{kDown, false}, Case{205, false}}) {
    engine.SetMLP(GetCreditsScreen(), true);
    Press({c.key});
    EXPECT_EQ(engine.CurrentMLP() == GetMainMenu(), c.leaves) << c.key;
    EXPECT_EQ(engine.CurrentMLP() == GetCreditsScreen(), !c.leaves) << c.key;
  }
}

}  // namespace

namespace {

TEST_F(FrontEndTest, TheLoadingPictureIsOneOfTheMenusLoadingPicturesElseTheDefault) {
  EXPECT_EQ(qzLoadScreen::ChoosePicture(), u"Loading.QZT") << "none in Menu";
  std::filesystem::create_directories("Menu");
  for (const char* name : {"Menu/Loading1.QZT", "Menu/Loading2.QZT", "Menu/Loading10.QZT"}) std::ofstream(name) << "x";
  std::set<std::u16string> seen;
  for (int i = 0; i < 40; ++i) seen.insert(qzLoadScreen::ChoosePicture());
  EXPECT_EQ(seen, (std::set<std::u16string>{u"Menu\\Loading1.QZT", u"Menu\\Loading2.QZT"}))
      << "one character after \"Loading\", chosen among all";
}

}  // namespace
