#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/input/di8_input.h"
#include "framework/gui/key_bind_widget.h"
#include "framework/gui/option_list.h"
#include "frontend/controls_page.h"
#include "frontend/input_bindings.h"
#include "sys/event_injection.h"
#include "tests/frontend/front_end_fixture.h"

namespace {

constexpr uint32_t kModelC = 0x4E4CDA83u;  // a model whose defaults use H and L
constexpr uint32_t kKnown = 0xC4D0252Bu;
constexpr uint32_t kUnknown = 0x12345678u;
constexpr int32_t kJoy0 = 269, kStride = 138;

class ControlsTest : public FrontEndTest {
 protected:
  GuiInput::Pad Pad(const char16_t* name, uint32_t key, bool readable = true) {
    GuiInput::Pad pad;
    pad.name = name;
    pad.productKey = key;
    pad.readable = readable;
    return pad;
  }
  qzControllerProfile JoystickProfile(uint32_t key, int32_t firstCode) {
    qzControllerProfile profile;
    profile.deviceKey = static_cast<int32_t>(key);
    for (auto& pair : profile.pairs) pair = qzBindingPair{firstCode, -1};
    return profile;
  }
  // Stored settings: the keyboard's profile and those given, selection sel.
  void Store(std::vector<qzControllerProfile> joysticks, int32_t sel) {
    g_settings.SetDefaults();
    for (const auto& p : joysticks) g_settings.profiles.push_back(p);
    g_settings.currentProfile = sel;
    ASSERT_TRUE(g_settings.Save());
  }
};

TEST_F(ControlsTest, TheControlsPageHasItsNineteenRowsAndTheKeyboardsBindings) {
  BuildFrontEnd();
  ASSERT_EQ(GetControlsMenu()->widgets.size(), 19u);
  EXPECT_EQ(g_settings.currentProfile, 0);
  EXPECT_EQ(g_keyBindings[4].value.firstCode, 57);
  EXPECT_EQ(g_keyBindings[4].value.secondCode, 56);
  EXPECT_EQ(g_keyBindings[4].value.secondName, u"Key 56");
  EXPECT_FALSE(static_cast<qzWidget*>(GetControlsMenu()->widgets[15])->IsEnabled()) << "the keyboard has no options";
  EXPECT_FALSE(static_cast<qzWidget*>(GetControlsMenu()->widgets[16])->IsEnabled());
}

// The game folder's English table names every row of the Controls page for
// what the local player's driver does with its input. Rows that read "Fire"
// on the boost keys, "Special weapon" and "Change weapon" on the gears, or
// "Force feedback" on the direct-steering switch sent a new player pressing
// keys for something else.
TEST_F(ControlsTest, TheSampleCaptionsNameWhatTheDriverDoesWithEachRow) {
  const char* gameDir = std::getenv("CORVANTIS_GAME_DIR");
  ASSERT_NE(gameDir, nullptr);
  std::filesystem::create_directories("Misc");
  std::filesystem::copy_file(std::filesystem::path(gameDir) / "Misc" / "English.QZL", "Misc/English.QZL");
  engine.Language() = qzLanguage::Load(u"Misc\\English.QZL", engine.Language().Table());
  BuildFrontEnd();
  // By the binding a row edits, in the order the driver numbers its actions.
  const char16_t* const actions[kBindableActions] = {
      u"Accelerate", u"Brake / reverse", u"Steer left",   u"Steer right", u"Handbrake",     u"Boost",
      u"Gear up",    u"Gear down",       u"Horn / siren", u"Lights",      u"Change camera", u"Look back"};
  std::map<const qzWidgetValue<qzKeyBinding>*, qzWideString> captions;
  for (qzMenuItem* item : GetControlsMenu()->widgets)
    if (auto* row = dynamic_cast<qzKeyBindWidget*>(item)) captions[row->model] = row->text;
  for (int32_t k = 0; k < kBindableActions; ++k)
    EXPECT_EQ(captions[&g_keyBindings[static_cast<size_t>(k)]], actions[k]) << "action " << k;
  // A pad's two options: the flag the driver reads as direct steering, the
  // value it scales the force feedback by.
  EXPECT_EQ(dynamic_cast<qzTextWidget*>(GetControlsMenu()->widgets[15])->text, u"Direct steering");
  EXPECT_EQ(dynamic_cast<qzTextWidget*>(GetControlsMenu()->widgets[16])->text, u"Force feedback strength");
}

TEST_F(ControlsTest, AnInputIsBoundToOneActionAndColumnAtMost) {
  BuildFrontEnd();
  struct Case {
    int32_t action, column, code;
    int32_t clearedAction, clearedColumn;  // the binding that held the code
  };
  // A (30) is action 6's first binding by default; Up (200) action 0's.
  const Case cases[] = {{9, 0, 30, 6, 0}, {3, 1, 200, 0, 0}, {5, 0, 56, 4, 1}};
  for (const Case& c : cases) {
    qzKeyBindWidget::SetEditedColumn(c.column);
    qzKeyBinding edited = g_keyBindings[static_cast<size_t>(c.action)].value;
    (c.column == 0 ? edited.firstCode : edited.secondCode) = c.code;
    g_settings.saveCountdown = 0.0f;
    g_keyBindings[static_cast<size_t>(c.action)].Change(edited);
    const qzKeyBinding& cleared = g_keyBindings[static_cast<size_t>(c.clearedAction)].value;
    EXPECT_EQ(c.clearedColumn == 0 ? cleared.firstCode : cleared.secondCode, -1) << c.code;
    EXPECT_EQ(c.clearedColumn == 0 ? cleared.firstName : cleared.secondName, u"None");
    const qzBindingPair stored = g_settings.profiles[0].pairs[static_cast<size_t>(c.action)];
    EXPECT_EQ(c.column == 0 ? stored.first : stored.second, c.code) << "kept in the current profile";
    EXPECT_EQ(g_settings.saveCountdown, 0.1f);
  }
  qzKeyBindWidget::SetEditedColumn(0);
}

TEST_F(ControlsTest, NewJoysticksGetProfilesAndOnlyAKnownFirstOneIsSelected) {
  struct Case {
    uint32_t key;
    bool selected;
  };
  for (const Case& c : {Case{kUnknown, false}, Case{kKnown, true}, Case{kModelC, true}}) {
    ResetSettings();
    ReleaseFrontEnd();
    std::filesystem::remove("Misc/Config.OVS");
    input.pads = {Pad(u"Pad", c.key)};
    BuildFrontEnd();
    ASSERT_EQ(g_settings.profiles.size(), 2u) << std::hex << c.key;
    const qzControllerProfile& added = g_settings.profiles[1];
    EXPECT_EQ(added.deviceNumber, 1);
    EXPECT_TRUE(added.optionFlag);
    EXPECT_EQ(added.optionValue, 1.0f);
    EXPECT_EQ(g_settings.currentProfile, c.selected ? 1 : 0) << std::hex << c.key;
    EXPECT_EQ(ControllerDevices(), (std::vector<int32_t>{0, 1}));
  }
  // The last model: actions 8 and 9 stay on the keyboard's H and L.
  EXPECT_EQ(g_settings.profiles[1].pairs[8].first, 35);
  EXPECT_EQ(g_settings.profiles[1].pairs[9].first, 38);
  EXPECT_EQ(g_settings.profiles[1].pairs[0].first, kJoy0 + 134);
  EXPECT_TRUE(static_cast<qzWidget*>(GetControlsMenu()->widgets[15])->IsEnabled()) << "a joystick has options";
}

TEST_F(ControlsTest, StoredSelectionsFallBackToTheKeyboardWhenTheyNameNoAttachedPad) {
  struct Case {
    int32_t stored;
    int32_t current;
    const char* why;
  };
  // Profiles: keyboard, model A (attached as joystick 0), model B (not attached).
  const Case cases[] = {{1, 1, "attached"},
                        {2, 0, "past a profile whose pad is missing"},
                        {-2, 0, "below the list"},
                        {-1, 0, "none"},
                        {3, 0, "past the list"}};
  for (const Case& c : cases) {
    ResetSettings();
    ReleaseFrontEnd();
    Store({JoystickProfile(kUnknown, kJoy0 + 3), JoystickProfile(kModelC, kJoy0 + 4)}, c.stored);
    ResetSettings();
    input.pads = {Pad(u"A", kUnknown)};
    BuildFrontEnd();
    EXPECT_EQ(g_settings.currentProfile, c.current) << c.why;
  }
}

// The controller row holds list positions, and profiles are found by their
// pad's device number. Start-up used to hand the stored profile index over
// as if it were a device number, so pads attached in a new order got the
// wrong profile under another pad's name.
TEST_F(ControlsTest, PadsAttachedInANewOrderKeepTheirOwnProfilesAndCodes) {
  Store({JoystickProfile(0x1111u, kJoy0 + 5), JoystickProfile(0x2222u, kJoy0 + 6)}, 2);
  ResetSettings();
  input.pads = {Pad(u"Second model", 0x2222u), Pad(u"First model", 0x1111u)};
  BuildFrontEnd();
  EXPECT_EQ(g_settings.currentProfile, 2) << "the stored profile, not the pad at its number";
  EXPECT_EQ(g_keyBindings[0].value.firstCode, kJoy0 + 6) << "joystick 0's codes";
  EXPECT_EQ(g_settings.profiles[1].pairs[0].first, kJoy0 + kStride + 5) << "joystick 1's codes";
  auto* row = static_cast<qzOptionList*>(GetControlsMenu()->widgets[0]);
  EXPECT_EQ(row->options[static_cast<size_t>(row->Value())], u"Second model");
  // Choosing the other pad on the row selects its profile.
  row->model->Change(2);
  EXPECT_EQ(g_settings.currentProfile, 1);
  EXPECT_EQ(g_keyBindings[0].value.firstCode, kJoy0 + kStride + 5);
}

// Two pads of one model used to find the same profile: its codes shifted
// twice and the first pad's entry had none. The second pad stays out of the
// list; an unreadable pad has no entry either.
TEST_F(ControlsTest, ASecondPadOfOneModelAndAnUnreadablePadStayOutOfTheList) {
  Store({JoystickProfile(0x1111u, kJoy0 + 5)}, 1);
  ResetSettings();
  input.pads = {Pad(u"Broken", 0x9999u, false), Pad(u"One", 0x1111u), Pad(u"Two", 0x1111u)};
  BuildFrontEnd();
  EXPECT_EQ(ControllerDevices(), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(g_settings.profiles.size(), 2u);
  EXPECT_EQ(g_settings.profiles[1].deviceNumber, 2);
  EXPECT_EQ(g_settings.profiles[1].pairs[0].first, kJoy0 + kStride + 5) << "shifted once";
  EXPECT_EQ(g_settings.currentProfile, 1);
}

// The file keeps joystick codes as joystick 0's, so these come from a record
// in memory: a code the shift to joystick 1 would carry past INT_MAX, and
// codes below -1.
TEST_F(ControlsTest, CodesOutsideTheCodeSpaceAreNoBindings) {
  BuildFrontEnd();
  qzControllerProfile pad = JoystickProfile(0x1111u, kJoy0 + 1);
  pad.pairs[0] = {INT_MAX, -2};
  pad.pairs[1] = {INT_MIN, kJoy0};
  g_settings.profiles.push_back(pad);
  g_settings.currentProfile = 1;
  input.pads = {Pad(u"Zero", 0x7777u), Pad(u"One", 0x1111u)};
  ApplyControllerSelection(MatchControllerProfiles());
  EXPECT_EQ(g_settings.currentProfile, 1);
  EXPECT_EQ(g_keyBindings[0].value.firstCode, -1) << "the shift would pass INT_MAX";
  EXPECT_EQ(g_keyBindings[0].value.secondCode, -1);
  EXPECT_EQ(g_keyBindings[1].value.firstCode, -1);
  EXPECT_EQ(g_keyBindings[1].value.secondCode, kJoy0 + kStride);
}

TEST_F(ControlsTest, InputCodesGiveValuesFromKeysMouseAndJoystickAxes) {
  BuildFrontEnd();
  input.pads = {Pad(u"Pad", kUnknown)};
  input.pads[0].axes = qzVector3{-0.5f, 0.049f, 0.05f};
  input.pads[0].further[1] = 0.7f;
  input.motion = qzVector3{-12.0f, 3.0f, 0.0f};
  input.held = {30};
  struct Case {
    int32_t code;
    float value;
    bool down;
  };
  const Case cases[] = {{-1, 0.0f, false},
                        {30, 1.0f, true},
                        {31, 0.0f, false},
                        {263, 1.0f, true},
                        {264, 0.0f, false},
                        {266, 0.3f, true},
                        {kJoy0 + 128, 0.5f, true},
                        {kJoy0 + 129, 0.0f, false},
                        {kJoy0 + 131, 0.049f, false},
                        {kJoy0 + 133, 0.05f, true},
                        {kJoy0 + 137, 0.7f, true},
                        {kJoy0 + 5, 0.0f, false},
                        {kJoy0 + kStride + 128, 0.0f, false}};
  for (const Case& c : cases) {
    EXPECT_NEAR(InputCodeValue(c.code), c.value, 1e-6f) << c.code;
    EXPECT_EQ(InputCodeDown(c.code), c.down) << c.code;
  }
  input.held.clear();
  input.motion = qzVector3();
}

// A pad that comes through the platform's controller path, as a real one
// would (a virtual controller): it gets a profile of its own with the
// default bindings of an unknown model, and once chosen, its button drives
// the action bound to it.
class ControlsOnPlatformInput : public ControlsTest {
 protected:
  qzInput* MakeInput() override {
    pad = sysAttachVirtualJoystick(5, 16);
    platformInput = std::make_unique<DI8Input>(&EngineLanguageText);
    platformInput->Init(window, false);
    return platformInput.get();
  }
  void TearDown() override {
    ControlsTest::TearDown();
    platformInput.reset();
    sysDetachVirtualJoysticks();
  }
  int pad = -1;
  std::unique_ptr<DI8Input> platformInput;
};

TEST_F(ControlsOnPlatformInput, AVirtualPadGetsItsProfileAndItsButtonDrivesTheBoundAction) {
  ASSERT_GE(pad, 0);
  BuildFrontEnd();
  ASSERT_EQ(ControllerDevices(), (std::vector<int32_t>{0, 1}));
  ASSERT_EQ(g_settings.profiles.size(), 2u);
  EXPECT_EQ(g_settings.currentProfile, 0) << "an unknown model is not chosen by itself";
  ApplyControllerSelection(1);
  EXPECT_EQ(g_settings.currentProfile, 1);

  // The first action bound to one of the pad's sixteen buttons.
  size_t action = kBindableActions;
  int32_t button = -1;
  for (size_t a = 0; a < kBindableActions && button < 0; ++a) {
    const int32_t code = g_keyBindings[a].value.firstCode;
    if (code >= kJoy0 && code < kJoy0 + 16) action = a, button = code - kJoy0;
  }
  ASSERT_GE(button, 0) << "the default bindings use the pad's buttons";
  sysSetVirtualJoystickButton(pad, button, true);
  Frame();
  EXPECT_TRUE(g_keyBindings[action].Pressed()) << "action " << action << ", button " << button;
  EXPECT_TRUE(g_keyBindings[action].Down());
  sysSetVirtualJoystickButton(pad, button, false);
  Frame();
  EXPECT_FALSE(g_keyBindings[action].Down());
}

}  // namespace
