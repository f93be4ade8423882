// The keyboard codes are stored in the settings file, so the table from SDL
// scancodes must give exactly the DirectInput offsets.
#include <SDL.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <map>
#include <utility>

#include "sys/input.h"

namespace {

// The codes expected for one scancode: code is the DirectInput offset, in decimal here, and
// virtualKey is the Windows virtual key. Zero in both means that the key has no mapping.
struct KeyFact {
  SDL_Scancode scancode;
  int code;
  int virtualKey;
};

// Names a failing row by SDL's key name and the expected offset. GoogleTest finds it through the
// namespace of KeyFact, so the two must stay together.
void PrintTo(const KeyFact& c, std::ostream* os) { *os << SDL_GetScancodeName(c.scancode) << " " << c.code; }

class KeyCodeTable : public testing::TestWithParam<KeyFact> {};

// Checks both lookups from the same scancode. No other test here looks at virtual keys, so a
// change to those is caught only if its key has a row below.
TEST_P(KeyCodeTable, MapsScancodeToOffsetAndVirtualKey) {
  EXPECT_EQ(sysScancodeToKeyCode(GetParam().scancode), GetParam().code);
  EXPECT_EQ(sysScancodeToVirtualKey(GetParam().scancode), GetParam().virtualKey);
}

// The two numberings do not run in step. Return and keypad Enter have separate offsets, 28 and 156
// (28 + 128), but share virtual key 13; the two Ctrl keys do the same with 29, 157 and 17. Letters
// and digits use their own character as virtual key. The last two rows are keys without a mapping:
// F24, which SDL knows, and the unknown scancode.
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

// Walks the scancodes upwards and records the first one that gives each code, then asks the
// reverse lookup for that same scancode. A second key with the same code would be lost on the way
// back from a stored code, so sharing is allowed for two named pairs only.
TEST(KeyCodes, EveryCodeBelongsToOneKeyExceptTheKnownTwins) {
  std::map<int, int> firstScancode;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    const int code = sysScancodeToKeyCode(s);
    // Zero is the answer for a key without a code, and many scancodes share it, so it must not
    // count as a duplicate.
    if (code == 0) continue;
    EXPECT_GT(code, 0);
    EXPECT_LT(code, 255);
    // emplace leaves an existing entry as it is, so the map keeps the lowest scancode for a code,
    // and inserted.first points at that earlier entry for the message below.
    auto inserted = firstScancode.emplace(code, s);
    if (!inserted.second) {
      // Only the higher scancode of each pair gets here. For 0x2B that is the non-US hash key,
      // after backslash; for 0xA0 it is the audio mute key, after mute. Another shared code needs
      // its own exception here.
      const bool twin = (code == 0x2B && s == SDL_SCANCODE_NONUSHASH) || (code == 0xA0 && s == SDL_SCANCODE_AUDIOMUTE);
      EXPECT_TRUE(twin) << "code " << code << " from scancodes " << inserted.first->second << " and " << s;
    }
  }
  // For a shared code this settles which key wins: 0x2B must lead back to backslash and 0xA0 to
  // mute, the first of each pair.
  for (const auto& entry : firstScancode) EXPECT_EQ(sysKeyCodeToScancode(entry.first), entry.second);
  // Codes outside the range checked above, on either side, must give 0, which is
  // SDL_SCANCODE_UNKNOWN.
  EXPECT_EQ(sysKeyCodeToScancode(-1), 0);
  EXPECT_EQ(sysKeyCodeToScancode(300), 0);
  EXPECT_EQ(sysScancodeToKeyCode(-5), 0);
  // SDL_NUM_SCANCODES is one past the last valid scancode, so this is the nearest value that has
  // to be turned away.
  EXPECT_EQ(sysScancodeToKeyCode(SDL_NUM_SCANCODES), 0);
}

// The names are looked up by DirectInput offset, not by scancode: 1 is Escape and 30 is A, as in
// the table of keys above.
TEST(KeyCodes, NamesComeFromTheSystemAndUnknownCodesHaveNone) {
  EXPECT_EQ(sysKeyName(1), "Escape");
  EXPECT_EQ(sysKeyName(30), "A");
  EXPECT_EQ(sysKeyName(0), "");
  // 0x54 lies within the valid range but in a gap: keypad period is 0x53 and the extra non-US
  // backslash key is 0x56. It therefore tests an unused code, where the 0 above tests the value
  // for no key.
  EXPECT_EQ(sysKeyName(0x54), "");
}

// The keys of the basic set carry their PC set-1 scan code, which is also
// the Linux input layer's key number: <linux/input-event-codes.h> is the
// oracle, paired with SDL's scancodes by name.
const std::pair<SDL_Scancode, int> kSetOneKeys[] = {
    {SDL_SCANCODE_ESCAPE, KEY_ESC},
    {SDL_SCANCODE_1, KEY_1},
    {SDL_SCANCODE_2, KEY_2},
    {SDL_SCANCODE_3, KEY_3},
    {SDL_SCANCODE_4, KEY_4},
    {SDL_SCANCODE_5, KEY_5},
    {SDL_SCANCODE_6, KEY_6},
    {SDL_SCANCODE_7, KEY_7},
    {SDL_SCANCODE_8, KEY_8},
    {SDL_SCANCODE_9, KEY_9},
    {SDL_SCANCODE_0, KEY_0},
    {SDL_SCANCODE_MINUS, KEY_MINUS},
    {SDL_SCANCODE_EQUALS, KEY_EQUAL},
    {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
    {SDL_SCANCODE_TAB, KEY_TAB},
    {SDL_SCANCODE_Q, KEY_Q},
    {SDL_SCANCODE_W, KEY_W},
    {SDL_SCANCODE_E, KEY_E},
    {SDL_SCANCODE_R, KEY_R},
    {SDL_SCANCODE_T, KEY_T},
    {SDL_SCANCODE_Y, KEY_Y},
    {SDL_SCANCODE_U, KEY_U},
    {SDL_SCANCODE_I, KEY_I},
    {SDL_SCANCODE_O, KEY_O},
    {SDL_SCANCODE_P, KEY_P},
    {SDL_SCANCODE_LEFTBRACKET, KEY_LEFTBRACE},
    {SDL_SCANCODE_RIGHTBRACKET, KEY_RIGHTBRACE},
    {SDL_SCANCODE_RETURN, KEY_ENTER},
    {SDL_SCANCODE_LCTRL, KEY_LEFTCTRL},
    {SDL_SCANCODE_A, KEY_A},
    {SDL_SCANCODE_S, KEY_S},
    {SDL_SCANCODE_D, KEY_D},
    {SDL_SCANCODE_F, KEY_F},
    {SDL_SCANCODE_G, KEY_G},
    {SDL_SCANCODE_H, KEY_H},
    {SDL_SCANCODE_J, KEY_J},
    {SDL_SCANCODE_K, KEY_K},
    {SDL_SCANCODE_L, KEY_L},
    {SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, KEY_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, KEY_GRAVE},
    {SDL_SCANCODE_LSHIFT, KEY_LEFTSHIFT},
    {SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, KEY_BACKSLASH},
    {SDL_SCANCODE_Z, KEY_Z},
    {SDL_SCANCODE_X, KEY_X},
    {SDL_SCANCODE_C, KEY_C},
    {SDL_SCANCODE_V, KEY_V},
    {SDL_SCANCODE_B, KEY_B},
    {SDL_SCANCODE_N, KEY_N},
    {SDL_SCANCODE_M, KEY_M},
    {SDL_SCANCODE_COMMA, KEY_COMMA},
    {SDL_SCANCODE_PERIOD, KEY_DOT},
    {SDL_SCANCODE_SLASH, KEY_SLASH},
    {SDL_SCANCODE_RSHIFT, KEY_RIGHTSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, KEY_KPASTERISK},
    {SDL_SCANCODE_LALT, KEY_LEFTALT},
    {SDL_SCANCODE_SPACE, KEY_SPACE},
    {SDL_SCANCODE_CAPSLOCK, KEY_CAPSLOCK},
    {SDL_SCANCODE_F1, KEY_F1},
    {SDL_SCANCODE_F2, KEY_F2},
    {SDL_SCANCODE_F3, KEY_F3},
    {SDL_SCANCODE_F4, KEY_F4},
    {SDL_SCANCODE_F5, KEY_F5},
    {SDL_SCANCODE_F6, KEY_F6},
    {SDL_SCANCODE_F7, KEY_F7},
    {SDL_SCANCODE_F8, KEY_F8},
    {SDL_SCANCODE_F9, KEY_F9},
    {SDL_SCANCODE_F10, KEY_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, KEY_SCROLLLOCK},
    {SDL_SCANCODE_KP_7, KEY_KP7},
    {SDL_SCANCODE_KP_8, KEY_KP8},
    {SDL_SCANCODE_KP_9, KEY_KP9},
    {SDL_SCANCODE_KP_MINUS, KEY_KPMINUS},
    {SDL_SCANCODE_KP_4, KEY_KP4},
    {SDL_SCANCODE_KP_5, KEY_KP5},
    {SDL_SCANCODE_KP_6, KEY_KP6},
    {SDL_SCANCODE_KP_PLUS, KEY_KPPLUS},
    {SDL_SCANCODE_KP_1, KEY_KP1},
    {SDL_SCANCODE_KP_2, KEY_KP2},
    {SDL_SCANCODE_KP_3, KEY_KP3},
    {SDL_SCANCODE_KP_0, KEY_KP0},
    {SDL_SCANCODE_KP_PERIOD, KEY_KPDOT},
    {SDL_SCANCODE_NONUSBACKSLASH, KEY_102ND},
    {SDL_SCANCODE_F11, KEY_F11},
    {SDL_SCANCODE_F12, KEY_F12},
};

// The rest: keys whose DirectInput code is an extended scan code plus 0x80,
// and the few whose set-1 code the Linux numbering does not keep.
const std::pair<SDL_Scancode, int> kOtherKeys[] = {
    {SDL_SCANCODE_F13, 0x64},             // DIK_F13
    {SDL_SCANCODE_F14, 0x65},             // DIK_F14
    {SDL_SCANCODE_F15, 0x66},             // DIK_F15
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},  // DIK_KANA
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},  // DIK_ABNT_C1
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},  // DIK_CONVERT
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},  // DIK_NOCONVERT
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},  // DIK_YEN
    {SDL_SCANCODE_KP_EQUALS, 0x8D},       // DIK_NUMPADEQUALS
    {SDL_SCANCODE_AUDIOPREV, 0x90},       // DIK_PREVTRACK
    {SDL_SCANCODE_AUDIONEXT, 0x99},       // DIK_NEXTTRACK
    {SDL_SCANCODE_KP_ENTER, 0x9C},        // DIK_NUMPADENTER
    {SDL_SCANCODE_RCTRL, 0x9D},           // DIK_RCONTROL
    {SDL_SCANCODE_MUTE, 0xA0},            // DIK_MUTE
    {SDL_SCANCODE_AUDIOMUTE, 0xA0},       // DIK_MUTE
    {SDL_SCANCODE_CALCULATOR, 0xA1},      // DIK_CALCULATOR
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},       // DIK_PLAYPAUSE
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},       // DIK_MEDIASTOP
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},      // DIK_VOLUMEDOWN
    {SDL_SCANCODE_VOLUMEUP, 0xB0},        // DIK_VOLUMEUP
    {SDL_SCANCODE_AC_HOME, 0xB2},         // DIK_WEBHOME
    {SDL_SCANCODE_KP_COMMA, 0xB3},        // DIK_NUMPADCOMMA
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},       // DIK_DIVIDE
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},     // DIK_SYSRQ
    {SDL_SCANCODE_RALT, 0xB8},            // DIK_RMENU
    {SDL_SCANCODE_PAUSE, 0xC5},           // DIK_PAUSE
    {SDL_SCANCODE_HOME, 0xC7},            // DIK_HOME
    {SDL_SCANCODE_UP, 0xC8},              // DIK_UP
    {SDL_SCANCODE_PAGEUP, 0xC9},          // DIK_PRIOR
    {SDL_SCANCODE_LEFT, 0xCB},            // DIK_LEFT
    {SDL_SCANCODE_RIGHT, 0xCD},           // DIK_RIGHT
    {SDL_SCANCODE_END, 0xCF},             // DIK_END
    {SDL_SCANCODE_DOWN, 0xD0},            // DIK_DOWN
    {SDL_SCANCODE_PAGEDOWN, 0xD1},        // DIK_NEXT
    {SDL_SCANCODE_INSERT, 0xD2},          // DIK_INSERT
    {SDL_SCANCODE_DELETE, 0xD3},          // DIK_DELETE
    {SDL_SCANCODE_LGUI, 0xDB},            // DIK_LWIN
    {SDL_SCANCODE_RGUI, 0xDC},            // DIK_RWIN
    {SDL_SCANCODE_APPLICATION, 0xDD},     // DIK_APPS
    {SDL_SCANCODE_POWER, 0xDE},           // DIK_POWER
    {SDL_SCANCODE_SLEEP, 0xDF},           // DIK_SLEEP
    {SDL_SCANCODE_AC_SEARCH, 0xE5},       // DIK_WEBSEARCH
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},    // DIK_WEBFAVORITES
    {SDL_SCANCODE_AC_REFRESH, 0xE7},      // DIK_WEBREFRESH
    {SDL_SCANCODE_AC_STOP, 0xE8},         // DIK_WEBSTOP
    {SDL_SCANCODE_AC_FORWARD, 0xE9},      // DIK_WEBFORWARD
    {SDL_SCANCODE_AC_BACK, 0xEA},         // DIK_WEBBACK
    {SDL_SCANCODE_COMPUTER, 0xEB},        // DIK_MYCOMPUTER
    {SDL_SCANCODE_MAIL, 0xEC},            // DIK_MAIL
    {SDL_SCANCODE_MEDIASELECT, 0xED},     // DIK_MEDIASELECT
};

// Holds the scancode table to the two lists above in both directions: each listed key must give
// its code, and no other scancode may give one. A key added to the table therefore needs a row in
// one of the lists as well.
TEST(KeyCodes, EveryBasicKeyHasItsSetOneCode) {
  // Keyed by scancode, not by code, so that keys sharing a code, such as backslash and the non-US
  // hash key, each get an entry. Only the presence of a key is used later, not its value.
  std::map<int, int> listed;
  for (const auto& key : kSetOneKeys) {
    EXPECT_EQ(sysScancodeToKeyCode(key.first), key.second) << SDL_GetScancodeName(key.first);
    listed[key.first] = key.second;
  }
  // Most of these codes can be worked out from a basic key: keypad Enter is Enter's 0x1C + 0x80 =
  // 0x9C, and right Ctrl is left Ctrl's 0x1D + 0x80 = 0x9D. F13 to F15, at 0x64 to 0x66, are among
  // those without the 0x80.
  for (const auto& key : kOtherKeys) {
    EXPECT_EQ(sysScancodeToKeyCode(key.first), key.second) << SDL_GetScancodeName(key.first);
    listed[key.first] = key.second;
  }
  // And the table maps no key that is not listed here.
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    // Scancodes that give 0 are passed over, since being absent from both lists is right for them.
    // This loop must run after both lists have been recorded, or keys from the later one would be
    // reported as unlisted.
    if (sysScancodeToKeyCode(s) != 0)
      EXPECT_EQ(listed.count(s), 1u) << SDL_GetScancodeName(static_cast<SDL_Scancode>(s));
  }
}

}  // namespace
