/*
 * Writes settings files to a game folder, by hand from little-endian pieces or with config_ovs.py,
 * and checks what g_settings takes from them and what Save puts back. Int, Float, Str8 and Str16
 * build the fields, Profile and SmallFile join them into a file, and the tests damage or vary
 * chosen bytes of it. Load, Save and the option values are global state, so the table tests call
 * ResetSettings before each case, which also empties the list of display modes. Saved files are
 * read back either as raw bytes or through config_ovs.py's JSON, a second reading that does not
 * depend on the C++ reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "engine/files/archive_source.h"
#include "framework/core/engine.h"
#include "tests/frontend/settings_fixture.h"

namespace {

// Little-endian pieces of a settings file written by hand.
std::string Int(int32_t v) {
  // Shifting the unsigned value keeps negative numbers well defined: -1 gives four 0xFF bytes, and
  // 0x10000002 gives 02 00 00 10. The top byte needs no mask, as nothing is left above it after
  // the shift by 24.
  const uint32_t u = static_cast<uint32_t>(v);
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                     static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
}
std::string Float(float f) {
  int32_t bits;
  // Copies the bit pattern, not the number: 0.5f is 0x3F000000 and so stands in the file as 00 00
  // 00 3F.
  std::memcpy(&bits, &f, 4);
  return Int(bits);
}
// The length counts bytes and no terminator follows, so an empty string is just four zero bytes.
std::string Str8(const std::string& s) { return Int(static_cast<int32_t>(s.size())) + s; }
// The length counts characters, not bytes: "Ann" is Int(3) followed by six bytes. Each character
// gets a zero high byte, which is right for ASCII only.
std::string Str16(const std::string& ascii) {
  std::string out = Int(static_cast<int32_t>(ascii.size()));
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}
// Seven bytes: the magic at byte 0, the version at byte 3, and the first field at byte 7. The
// places named in the refusal messages are counted from here.
const std::string kHeader = std::string("QZ2") + Int(0x10000002);

// A version-2 file with the given profile records and nothing in the lists.
std::string SmallFile(int32_t profileCount, const std::string& profiles, int32_t currentProfile) {
  // The count and the records are given separately so that a test can make them disagree.
  // Everything before the count has a fixed size, which puts the count at byte 57, the first
  // record at byte 61 and that record's pair count at byte 65.
  std::string f = kHeader + Str8("800*600@32");
  for (int i = 0; i < 7; ++i) f += Int(i + 1);
  f += Float(0.5f) + Float(0.5f);
  f += Int(profileCount) + profiles + Int(currentProfile);
  f += Str16("Ann") + Int(1) + Int(2) + Int(0) + Int(3);
  // The braces make a string of two bytes, 1 and 0, not one repeated character. From the car count
  // at the start of this line to the end there are 4 + 4 + 4 + 2 + 16 bytes here and 12 + 8 on the
  // next line, 50 in all. The refusal test cuts the file by that distance, so a field added here
  // moves its offsets.
  f += Int(0) + Str8("") + Int(0) + std::string{1, 0} + Int(0) + Int(0) + Int(0) + Int(0);
  f += Str16("Game") + Int(4) + Int(1);
  return f;
}
// Pair k gets firstCodeBase + k as its first code and -1, unbound, as its second, so by default
// pair 11 holds 111. A record of twelve pairs takes 8 + 96 + 1 + 4 = 109 bytes.
std::string Profile(int32_t key, int32_t pairCount, int32_t firstCodeBase = 100, float optionValue = 0.25f) {
  std::string p = Int(key) + Int(pairCount);
  for (int32_t k = 0; k < pairCount; ++k) p += Int(firstCodeBase + k) + Int(-1);
  // With parentheses this is one byte of value 1, the option flag; braces would make two bytes and
  // shift all that follows.
  return p + std::string(1, 1) + Float(optionValue);
}

// The fixture gives nearly every field a value other than the one ResetSettings leaves, so a field
// that is skipped or read out of order shows up here. The names hold characters outside ASCII to
// tell the 16-bit text from the 8-bit text.
TEST_F(SettingsTest, LoadsTheFixtureWholeAndSavesItBackByteForByte) {
  MakeFixture("v2", "Misc/Config.OVS");
  const std::string original = Bytes("Misc/Config.OVS");
  g_settings.Load();

  EXPECT_EQ(displayMode.value, 2) << "1024*768@32 is the third listed mode";
  EXPECT_EQ(textureDetail.value, 1);
  EXPECT_EQ(carReflections.value, 3);
  EXPECT_EQ(gammaContrast.value, 40);
  EXPECT_FLOAT_EQ(effectsVolume.value, 0.25f);
  EXPECT_FLOAT_EQ(musicVolume.value, 0.75f);
  ASSERT_EQ(g_settings.profiles.size(), 2u);
  const qzControllerProfile& joystick = g_settings.profiles[1];
  EXPECT_EQ(static_cast<uint32_t>(joystick.deviceKey), 0x334D7D82u);
  EXPECT_EQ(joystick.pairs[4].first, 272);
  EXPECT_EQ(joystick.pairs[4].second, 17);
  EXPECT_TRUE(joystick.optionFlag);
  EXPECT_FLOAT_EQ(joystick.optionValue, 0.5f);
  EXPECT_TRUE(joystick.isJoystick) << "loaded profiles wait for their device";
  EXPECT_EQ(joystick.deviceNumber, -1);
  EXPECT_EQ(g_settings.currentProfile, 1);
  EXPECT_EQ(g_settings.playerName, u"Zo\u00eb \u0141ukasz");
  EXPECT_EQ(g_settings.money, -20);
  EXPECT_EQ(g_settings.progress, 7);
  EXPECT_EQ(g_settings.ownedCars, (std::vector<qzWideString>{u"Scooter1", u"Caf\u00e9 Racer"}));
  EXPECT_EQ(g_settings.currentCar, u"Caf\u00e9 Racer");
  EXPECT_FALSE(g_settings.carOption);
  EXPECT_TRUE(g_settings.careerStarted);
  EXPECT_EQ(g_settings.lastMission, 4);
  ASSERT_EQ(g_settings.raceResults.size(), 2u);
  EXPECT_EQ(g_settings.raceResults[1].won, 0);
  ASSERT_EQ(g_settings.trackRecords.size(), 2u);
  ASSERT_EQ(g_settings.trackRecords[0].raceTimes.size(), 2u);
  EXPECT_EQ(g_settings.trackRecords[0].raceTimes[1].car, u"Caf\u00e9 Racer");
  EXPECT_FLOAT_EQ(g_settings.trackRecords[0].raceTimes[1].time, 75.25f);
  EXPECT_EQ(g_settings.trackRecords[0].lapTimes.size(), 1u);
  EXPECT_TRUE(g_settings.trackRecords[1].raceTimes.empty());
  EXPECT_EQ(g_settings.gameName, u"Friday \u2013 game");
  EXPECT_EQ(g_settings.localBrowser, 0);
  EXPECT_FLOAT_EQ(g_settings.saveCountdown, 0.1f) << "loading goes through the options, which arm the save";

  // With the old file gone, the bytes compared next can only come from what Load put in memory.
  std::filesystem::remove(Path("Misc/Config.OVS"));
  ASSERT_TRUE(g_settings.Save());
  EXPECT_EQ(Bytes("Misc/Config.OVS"), original);
}

TEST_F(SettingsTest, EdgeCases) {
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"a version-1 file loads and is saved as version 2 with UTF-16 names",
       [&] {
         MakeFixture("v1", "v1.OVS");
         std::string v1 = Parse("v1.OVS");
         // An ASSERT leaves only the lambda it stands in, so a failed case ends early and the loop
         // goes on with the next one.
         ASSERT_FALSE(v1.empty());
         std::filesystem::create_directory(Path("Misc"));
         std::filesystem::copy_file(Path("v1.OVS"), Path("Misc/Config.OVS"));
         g_settings.Load();
         EXPECT_EQ(g_settings.playerName, u"Zo\u00eb");
         ASSERT_TRUE(g_settings.Save());
         const std::string saved = Bytes("Misc/Config.OVS");
         EXPECT_EQ(saved.substr(3, 4), Int(0x10000002));
         // The explicit length of 6 is needed because the text holds zero bytes, which would
         // otherwise end it after "Z". Int(3) before it counts characters.
         EXPECT_NE(saved.find(Int(3) + std::string("Z\0o\0\xEB\0", 6)), std::string::npos) << "the name in UTF-16";
         const std::string v1Version = "\"version\": 268435457";
         // The two numbers are 0x10000001 and 0x10000002 in decimal. Once the version is changed,
         // the JSON of both files must match to the last character.
         v1.replace(v1.find(v1Version), v1Version.size(), "\"version\": 268435458");
         EXPECT_EQ(Parse("Misc/Config.OVS"), v1) << "nothing else changes";
       }},
      {"a stored mode the video does not list selects the first listed mode",
       [&] {
         MakeFixture("v2", "Misc/Config.OVS");
         SetDisplayModeTexts({u"1280*1024@32", u"800*600@32"});
         g_settings.Load();
         EXPECT_EQ(displayMode.value, 0);
       }},
      {"bindings of the third joystick are stored as the first joystick's; the first profile's unchanged",
       [&] {
         g_settings.SetDefaults();
         // Joystick codes start at 269 with 138 to a joystick, so this is code 5 of the third one:
         // 269 + 276 + 5 = 550. In the second profile it is stored as 269 + 5 = 274, and code 130
         // as 399 instead of 675. Code 56 lies below 269, belongs to no joystick and stays as it
         // is.
         g_settings.profiles[0].pairs[0].first = 269 + 2 * 138 + 5;
         qzControllerProfile third;
         third.deviceKey = 77;
         third.pairs[0].first = 269 + 2 * 138 + 5;
         third.pairs[1].second = 269 + 2 * 138 + 130;
         third.pairs[2].first = 56;
         g_settings.profiles.push_back(third);
         ASSERT_TRUE(g_settings.Save());
         const std::string json = Parse("Misc/Config.OVS");
         EXPECT_NE(json.find("{\"first\": 550, \"second\": -1}, {\"first\": 208"), std::string::npos) << json;
         EXPECT_NE(json.find("\"deviceKey\": 77, \"optionFlag\": 0, \"optionValue\": 0.0, \"pairs\": [{\"first\": "
                             "274, \"second\": -1}, {\"first\": -1, \"second\": 399}, {\"first\": 56"),
                   std::string::npos)
             << json;
         EXPECT_EQ(g_settings.profiles[1].pairs[0].first, 550) << "the profile in memory is not changed";
       }},
      {"a file of 9 bytes is refused as too short; one of 10 with a valid header passes the header test",
       [&] {
         LogCapture log;
         // Seven bytes of header and two more make 9. With three more the header is accepted, and
         // the reader stops at the next field, which needs four bytes for its length.
         Write("Misc/Config.OVS", kHeader + std::string(2, '\0'));
         g_settings.Load();
         EXPECT_TRUE(log.Saw("refused (too short)")) << log.All();
         Write("Misc/Config.OVS", kHeader + std::string(3, '\0'));
         g_settings.Load();
         EXPECT_TRUE(log.Saw("refused (ends early)")) << log.All();
       }},
      {"a car name with the character 0xE9 is written as the byte 0xE9 and read back as 0xE9",
       [&] {
         g_settings.SetDefaults();
         g_settings.currentCar = u"Caf\u00e9";
         ASSERT_TRUE(g_settings.Save());
         // Str8 puts a length of 4 before the text; a name written as UTF-8 would have length 5
         // and two bytes for the last character.
         EXPECT_NE(Bytes("Misc/Config.OVS").find(Str8("Caf\xE9")), std::string::npos);
         g_settings.currentCar.clear();
         g_settings.Load();
         EXPECT_EQ(g_settings.currentCar, u"Caf\u00e9");
       }},
  };
  for (const auto& [name, check] : cases) {
    SCOPED_TRACE(name);
    ResetSettings();
    // ResetSettings has emptied the mode list, and an earlier case may have set its own, so the
    // usual three modes are listed again for each case.
    SetDisplayModeTexts({u"800*600@16", u"800*600@32", u"1024*768@32"});
    std::filesystem::remove_all(Path("Misc"));
    check();
  }
}

TEST_F(SettingsTest, ARefusedFileIsKeptAsideUnderANewNameAndTheDefaultsApply) {
  const std::string good = SmallFile(1, Profile(-1, 12), 0);
  // The profile count stands at byte 7 + 14 + 7 x 4 + 8 = 57; the car count 50 bytes before the end.
  const int32_t carCountAt = static_cast<int32_t>(good.size()) - 50;
  // Each case spoils one thing in an otherwise good file. The replaced pieces are four bytes long,
  // so the later fields keep their places and the expected offsets hold. The huge pair count is
  // 0x20000000 because, at 8 bytes a pair, it comes to 2^32, which is 0 in 32-bit arithmetic: a
  // size test done in 32 bits would let it pass.
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
    std::string detail;  // how the line ends: the first fault and its place
  } cases[] = {
      {"9 bytes", kHeader + std::string(2, '\0'), "too short", ": 9 bytes (at byte 0)"},
      {"empty", "", "too short", ": 0 bytes (at byte 0)"},
      {"10 bytes", kHeader + std::string(3, '\0'), "ends early", ": 4 bytes wanted, 3 left (at byte 7)"},
      {"bad magic", "QZ3" + good.substr(3), "not a QZ2 file", " (at byte 0)"},
      {"version below", "QZ2" + Int(0x10000000) + good.substr(7), "version 0x10000000", " (at byte 3)"},
      {"version above", "QZ2" + Int(0x10000003) + good.substr(7), "version 0x10000003", " (at byte 3)"},
      {"negative profile count", SmallFile(-1, "", 0), "ends early", "the count -1 does not fit"},
      {"huge profile count", SmallFile(0x7FFFFFFF, Profile(-1, 12), 0), "ends early",
       "the count 2147483647 does not fit in the " + std::to_string(good.size() - 61) + " bytes left (at byte 57)"},
      {"huge pair count", SmallFile(1, Int(-1) + Int(0x20000000), 0), "ends early", "(at byte 65)"},
      {"negative pair count", SmallFile(1, Int(-1) + Int(-5), 0), "ends early", "the count -5 does not fit"},
      {"lying car count", good.substr(0, good.size() - 50) + Int(1000) + good.substr(good.size() - 46), "ends early",
       "the count 1000 does not fit in the 46 bytes left (at byte " + std::to_string(carCountAt) + ")"},
      {"lying name length", good.substr(0, good.size() - 46) + Int(1000) + good.substr(good.size() - 42), "ends early",
       "(at byte " + std::to_string(carCountAt + 4) + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    std::filesystem::remove_all(Path("Misc"));
    Write("Misc/Config.OVS", c.bytes);
    // A mark that must outlive the load: it would be lost if the file's empty car list were
    // applied, and the defaults leave the owned cars alone.
    g_settings.ownedCars = {u"Mine"};
    LogCapture log;
    g_settings.Load();
    EXPECT_TRUE(
        log.Saw(std::string("qzSettings: Misc\\Config.OVS refused (") + c.reason + "), kept as Misc\\Config.OVS.bad"))
        << log.All();
    EXPECT_TRUE(log.Saw(c.detail)) << log.All();
    EXPECT_FALSE(Exists("Misc/Config.OVS"));
    EXPECT_EQ(Bytes("Misc/Config.OVS.bad"), c.bytes) << "kept as it was";
    // ResetSettings left this at 0, so 2 shows that the defaults were set after the refusal.
    EXPECT_EQ(textureDetail.value, 2) << "the defaults apply";
    ASSERT_EQ(g_settings.profiles.size(), 1u);
    EXPECT_EQ(g_settings.profiles[0].pairs[4].second, 56);
    EXPECT_EQ(g_settings.ownedCars, std::vector<qzWideString>{u"Mine"}) << "nothing of the file was applied";
    EXPECT_FLOAT_EQ(g_settings.saveCountdown, 0.1f);
  }
  // The next refusal never overwrites the first one kept.
  ResetSettings();
  std::filesystem::remove_all(Path("Misc"));
  Write("Misc/Config.OVS", "first");
  g_settings.Load();
  Write("Misc/Config.OVS", "second one");
  LogCapture log;
  g_settings.Load();
  EXPECT_TRUE(log.Saw("kept as Misc\\Config.OVS.bad2")) << log.All();
  EXPECT_EQ(Bytes("Misc/Config.OVS.bad"), "first");
  EXPECT_EQ(Bytes("Misc/Config.OVS.bad2"), "second one");
}

TEST_F(SettingsTest, AFileCutInsideAnyFieldIsRefusedWhole) {
  MakeFixture("v2", "whole.OVS");
  const std::string whole = Bytes("whole.OVS");
  // Starts at 10 because shorter files are refused for another reason, "too short". Each length up
  // to one byte short of the whole must fail, so no field at the end may be treated as optional.
  for (size_t length = 10; length < whole.size(); ++length) {
    qzMemoryReadStream stream(u"cut", whole.data(), static_cast<int32_t>(length));
    qzSettingsFileRecord record;
    std::string reason;
    ASSERT_FALSE(ReadSettingsFile(stream, record, reason)) << length;
    ASSERT_EQ(reason, "ends early") << length;
  }
  // Through Load, a cut file leaves nothing of itself behind.
  for (size_t length : {size_t{20}, size_t{120}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(length);
    ResetSettings();
    std::filesystem::remove_all(Path("Misc"));
    Write("Misc/Config.OVS", whole.substr(0, length));
    g_settings.ownedCars = {u"Mine"};
    g_settings.Load();
    EXPECT_EQ(g_settings.ownedCars, std::vector<qzWideString>{u"Mine"});
    EXPECT_EQ(g_settings.playerName, EngineLanguageText(50310));
    EXPECT_EQ(Bytes("Misc/Config.OVS.bad"), whole.substr(0, length));
  }
}

TEST_F(SettingsTest, ProfilesKeepTwelvePairsAndTheSelectionNamesAProfile) {
  // The surplus pair of the 13-pair file still has to be read past: its 8 bytes stand before the
  // option flag, and the player name checked below would be misread if they were left. A selection
  // of 5 with two profiles falls back to 0.
  const struct {
    const char* name;
    std::string file;
    size_t profiles;
    int32_t lastFirstCode;  // pair 11's first code
    int32_t currentProfile;
  } cases[] = {
      {"11 pairs: the twelfth is unbound", SmallFile(1, Profile(-1, 11), 0), 1, -1, 0},
      {"13 pairs: the extra one is dropped", SmallFile(1, Profile(-1, 13), 0), 1, 111, 0},
      {"no profile: the keyboard's", SmallFile(0, "", 0), 1, 48, 0},
      {"selection past the profiles: the keyboard", SmallFile(2, Profile(-1, 12) + Profile(9, 12), 5), 2, 111, 0},
      {"selection inside", SmallFile(2, Profile(-1, 12) + Profile(9, 12), 1), 2, 111, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    Write("Misc/Config.OVS", c.file);
    LogCapture log;
    g_settings.Load();
    EXPECT_FALSE(log.Saw("refused")) << log.All();
    ASSERT_EQ(g_settings.profiles.size(), c.profiles);
    EXPECT_EQ(g_settings.profiles[0].pairs[11].first, c.lastFirstCode);
    EXPECT_EQ(g_settings.profiles[0].pairs[0].second, -1);
    EXPECT_EQ(g_settings.currentProfile, c.currentProfile);
    EXPECT_EQ(g_settings.playerName, u"Ann") << "the fields after the profiles are in place";
    EXPECT_EQ(g_settings.localBrowser, 1);
    // Leaves out the file without profiles, whose one profile is the default keyboard's (pair 11
    // is 48) and does not carry the 0.25 that Profile writes.
    if (c.profiles > 0 && c.lastFirstCode != 48) {
      EXPECT_FLOAT_EQ(g_settings.profiles[0].optionValue, 0.25f);
    }
  }
}

// The option value is the force-feedback strength the driver scales its
// effects by: from the file it is held to 0..1 as the volumes are, and one
// that is not a number plays no force.
TEST_F(SettingsTest, AStoredOptionValueIsHeldToZeroToOne) {
  // The not-a-number case needs its own rule, since such a value compares false with both limits.
  // The results are exact floats, so they are compared without tolerance.
  const struct {
    float stored, taken;
  } cases[] = {{std::nanf(""), 0.0f}, {INFINITY, 1.0f}, {5.0f, 1.0f}, {-1.0f, 0.0f}, {0.75f, 0.75f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ResetSettings();
    // The value under test goes into the second profile, and the first keeps 0.25, which shows
    // that each profile is held to the range by its own value.
    Write("Misc/Config.OVS", SmallFile(2, Profile(-1, 12) + Profile(9, 12, 100, c.stored), 1));
    g_settings.Load();
    ASSERT_EQ(g_settings.profiles.size(), 2u);
    EXPECT_EQ(g_settings.profiles[1].optionValue, c.taken);
    EXPECT_EQ(g_settings.profiles[0].optionValue, 0.25f);
  }
}

TEST_F(SettingsTest, DefaultsTakeTheMenusModeAndTheKeyboardPairs) {
  g_settings.SetDefaults();
  EXPECT_EQ(displayMode.value, 1) << "800*600@32";
  // In the order of the pointers below; the two arrays must be changed together.
  const int32_t expected[8] = {1, 2, 2, 1, 0, 2, 10, 25};
  const qzIntOptionValue* values[8] = {
      &displayMode,    &textureDetail, &shaderDetail, &motionBlur, &environmentMapEveryFrame,
      &carReflections, &gammaFloor,    &gammaContrast};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(values[i]->value, expected[i]) << i;
  EXPECT_FLOAT_EQ(effectsVolume.value, 0.6f);
  EXPECT_FLOAT_EQ(musicVolume.value, 0.6f);
  ASSERT_EQ(g_settings.profiles.size(), 1u);
  const int32_t keys[12][2] = {{200, -1}, {208, -1}, {203, -1}, {205, -1}, {57, 56}, {29, 157},
                               {30, -1},  {44, -1},  {35, -1},  {38, -1},  {46, -1}, {48, -1}};
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(g_settings.profiles[0].pairs[k].first, keys[k][0]) << k;
    EXPECT_EQ(g_settings.profiles[0].pairs[k].second, keys[k][1]) << k;
  }
  EXPECT_EQ(g_settings.profiles[0].deviceKey, -1);
  EXPECT_FALSE(g_settings.profiles[0].optionFlag);
  EXPECT_TRUE(g_settings.carOption);
  EXPECT_EQ(g_settings.reserved, 4);
  EXPECT_EQ(g_settings.localBrowser, 1);

  // Without the mode in the list, the first mode; with no list at all the
  // file still names the menus' mode.
  ResetSettings();
  SetDisplayModeTexts({u"1024*768@32"});
  g_settings.SetDefaults();
  EXPECT_EQ(displayMode.value, 0);
  ResetSettings();
  g_settings.SetDefaults();
  ASSERT_TRUE(g_settings.Save());
  EXPECT_NE(Parse("Misc/Config.OVS").find("\"displayMode\": \"800*600@32\""), std::string::npos);
}

TEST_F(SettingsTest, SaveReplacesTheFileWholeOrKeepsTheOldOne) {
  g_settings.SetDefaults();
  // The folder is made when it is missing.
  ASSERT_TRUE(g_settings.Save());
  EXPECT_FALSE(Parse("Misc/Config.OVS").empty());

  // The file is found whatever its letter case, and replaced, not doubled.
  std::filesystem::remove_all(Path("Misc"));
  Write("misc/CONFIG.ovs", "old");
  ASSERT_TRUE(g_settings.Save());
  // Counts the folder's entries, with {} as the end iterator. One entry means that no second file
  // under the other spelling and no ".tmp" copy is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("misc")), {}), 1);
  EXPECT_FALSE(Parse("misc/CONFIG.ovs").empty());

  // A copy left by an interrupted save is ignored by Load and overwritten.
  g_settings.money = 99;
  ASSERT_TRUE(g_settings.Save());
  Write("misc/CONFIG.ovs.tmp", "half a file");
  g_settings.money = 0;
  g_settings.Load();
  EXPECT_EQ(g_settings.money, 99);
  ASSERT_TRUE(g_settings.Save());
  // The save wrote over the leftover copy and then renamed it to the real name, so the copy is
  // gone.
  EXPECT_FALSE(Exists("misc/CONFIG.ovs.tmp"));

  // A save that cannot write says so, reports false and keeps the old file.
  const std::string before = Bytes("misc/CONFIG.ovs");
  // A folder under the copy's name makes opening it for writing fail, even for root, whom file
  // permissions would not stop. It stays there, so any later save in this test would fail too.
  std::filesystem::create_directory(Path("misc/CONFIG.ovs.tmp"));
  g_settings.money = 1;
  LogCapture log;
  EXPECT_FALSE(g_settings.Save());
  EXPECT_TRUE(log.Saw("qzSettings: cannot write Misc\\Config.OVS")) << log.All();
  EXPECT_EQ(Bytes("misc/CONFIG.ovs"), before);
}

TEST_F(SettingsTest, ARefusedArchiveMemberStaysInTheArchive) {
  Write("Misc/Config.OVS", "not a settings file");
  // Removing the folder leaves the archive as the only place where the settings file can be found.
  Run("zip -q Data.QZP Misc/Config.OVS && rm -r Misc");
  qzFileSystem::AddSource(new qzArchiveSource(u"Data.QZP"));
  const std::string archive = Bytes("Data.QZP");
  LogCapture log;
  g_settings.LoadOrDefault();
  EXPECT_TRUE(log.Saw("qzSettings: Misc\\Config.OVS refused (not a QZ2 file), kept in the archive")) << log.All();
  EXPECT_EQ(Bytes("Data.QZP"), archive);
  // No ".bad" file was put on disk either, as that would have made the folder again.
  EXPECT_FALSE(Exists("Misc"));
  EXPECT_EQ(textureDetail.value, 2) << "the defaults apply";
}

}  // namespace
