// The keyboard codes are stored in the settings file, so the table from SDL
// scancodes must give exactly the DirectInput offsets.
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>

#include "sys/input.h"

namespace {

struct KeyFact {
  SDL_Scancode scancode;
  int code;
  int virtualKey;
};

void PrintTo(const KeyFact& c, std::ostream* os) { *os << SDL_GetScancodeName(c.scancode) << " " << c.code; }

class KeyCodeTable : public testing::TestWithParam<KeyFact> {};

TEST_P(KeyCodeTable, MapsScancodeToOffsetAndVirtualKey) {
  EXPECT_EQ(sysScancodeToKeyCode(GetParam().scancode), GetParam().code);
  EXPECT_EQ(sysScancodeToVirtualKey(GetParam().scancode), GetParam().virtualKey);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCodeTable,
    testing::Values(
        KeyFact{SDL_SCANCODE_ESCAPE, 1, 27}, KeyFact{SDL_SCANCODE_1, 2, '1'}, KeyFact{SDL_SCANCODE_0, 11, '0'},
        KeyFact{SDL_SCANCODE_BACKSPACE, 14, 8}, KeyFact{SDL_SCANCODE_Q, 16, 'Q'}, KeyFact{SDL_SCANCODE_RETURN, 28, 13},
        KeyFact{SDL_SCANCODE_LCTRL, 29, 17}, KeyFact{SDL_SCANCODE_A, 30, 'A'}, KeyFact{SDL_SCANCODE_GRAVE, 41, 0xC0},
        KeyFact{SDL_SCANCODE_LSHIFT, 42, 16}, KeyFact{SDL_SCANCODE_Z, 44, 'Z'}, KeyFact{SDL_SCANCODE_M, 50, 'M'},
        KeyFact{SDL_SCANCODE_SPACE, 57, 32}, KeyFact{SDL_SCANCODE_F1, 59, 0x70}, KeyFact{SDL_SCANCODE_F10, 68, 0x79},
        KeyFact{SDL_SCANCODE_KP_7, 71, 0x67}, KeyFact{SDL_SCANCODE_KP_0, 82, 0x60},
        KeyFact{SDL_SCANCODE_KP_PERIOD, 83, 0x6E}, KeyFact{SDL_SCANCODE_NONUSBACKSLASH, 86, 0xE2},
        KeyFact{SDL_SCANCODE_F11, 87, 0x7A}, KeyFact{SDL_SCANCODE_F12, 88, 0x7B},
        KeyFact{SDL_SCANCODE_KP_ENTER, 156, 13}, KeyFact{SDL_SCANCODE_RCTRL, 157, 17},
        KeyFact{SDL_SCANCODE_KP_DIVIDE, 181, 0x6F}, KeyFact{SDL_SCANCODE_PRINTSCREEN, 183, 0x2C},
        KeyFact{SDL_SCANCODE_RALT, 184, 18}, KeyFact{SDL_SCANCODE_PAUSE, 197, 0x13},
        KeyFact{SDL_SCANCODE_HOME, 199, 0x24}, KeyFact{SDL_SCANCODE_UP, 200, 0x26},
        KeyFact{SDL_SCANCODE_PAGEUP, 201, 0x21}, KeyFact{SDL_SCANCODE_LEFT, 203, 0x25},
        KeyFact{SDL_SCANCODE_RIGHT, 205, 0x27}, KeyFact{SDL_SCANCODE_END, 207, 0x23},
        KeyFact{SDL_SCANCODE_DOWN, 208, 0x28}, KeyFact{SDL_SCANCODE_PAGEDOWN, 209, 0x22},
        KeyFact{SDL_SCANCODE_INSERT, 210, 0x2D}, KeyFact{SDL_SCANCODE_DELETE, 211, 0x2E},
        KeyFact{SDL_SCANCODE_LGUI, 219, 0x5B}, KeyFact{SDL_SCANCODE_APPLICATION, 221, 0x5D},
        KeyFact{SDL_SCANCODE_F24, 0, 0}, KeyFact{SDL_SCANCODE_UNKNOWN, 0, 0}));

TEST(KeyCodes, EveryCodeBelongsToOneKeyExceptTheKnownTwins) {
  std::map<int, int> firstScancode;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    const int code = sysScancodeToKeyCode(s);
    if (code == 0) continue;
    EXPECT_GT(code, 0);
    EXPECT_LT(code, 255);
    auto inserted = firstScancode.emplace(code, s);
    if (!inserted.second) {
      const bool twin = (code == 0x2B && s == SDL_SCANCODE_NONUSHASH) || (code == 0xA0 && s == SDL_SCANCODE_AUDIOMUTE);
      EXPECT_TRUE(twin) << "code " << code << " from scancodes " << inserted.first->second << " and " << s;
    }
  }
  for (const auto& entry : firstScancode) EXPECT_EQ(sysKeyCodeToScancode(entry.first), entry.second);
  EXPECT_EQ(sysKeyCodeToScancode(-1), 0);
  EXPECT_EQ(sysKeyCodeToScancode(300), 0);
  EXPECT_EQ(sysScancodeToKeyCode(-5), 0);
  EXPECT_EQ(sysScancodeToKeyCode(SDL_NUM_SCANCODES), 0);
}

TEST(KeyCodes, NamesComeFromTheSystemAndUnknownCodesHaveNone) {
  EXPECT_EQ(sysKeyName(1), "Escape");
  EXPECT_EQ(sysKeyName(30), "A");
  EXPECT_EQ(sysKeyName(0), "");
  EXPECT_EQ(sysKeyName(0x54), "");
}

}  // namespace
