/*
 * Checks how a language file becomes a table of texts by key. The first test runs the two
 * unscrambling functions on known units; the others work on table_, mostly by writing QZL files
 * with QzlBytes and loading them through the registered folder source, and then look at the table,
 * the collected characters and the log. A load drops what the table held before, even when the
 * file is refused. GetString puts placeholders into the same table for keys it lacks.
 */
#include "engine/files/language.h"

#include <gtest/gtest.h>

#include "engine/files/folder_source.h"
#include "tests/engine/files/files_fixture.h"
#include "tests/support/qzl_bytes.h"

namespace {

// Stored (scrambled) forms worked out by hand from the unscrambling rule.
const qzWideString kStoredEuro = {0xBEA7, 0x20AC};    // "\u20ac"
const qzWideString kStoredEAcute = {0xFE2D, 0x00E9};  // "\u00e9"
const qzWideString kStoredEmpty = {0x0000};           // ""

TEST(Language, UnscramblingKnownTexts) {
  const struct {
    qzWideString stored;
    qzWideString wide;
    qzWideString narrow;  // the same units' low bytes, 8-bit arithmetic
  } cases[] = {
      {kStoredA, u"A", u"A"},
      {kStoredHi, u"Hi", u"Hi"},
      {kStoredEuro, u"\u20ac", u"\u00ac"},
      // An 8-bit result byte widens to the character of the same value.
      {kStoredEAcute, u"\u00e9", u"\u00e9"},
      {kStoredEmpty, u"", u""},
      {u"", u"", u""},
      // The chain starts from the last unit, complemented when its index is even.
      {{0xFF7D, 0x0041, 0x1234},
       u"\u12b7\ued8a"
       u"A",
       u"\u00b7\u008a"
       u"A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qzLanguage::UnscrambleWide(c.stored), c.wide);
    qzWideString low;
    // The 8-bit form is made from the same units by keeping their low bytes. The narrow column
    // shows that nothing from a high byte reaches a low one: 0x20AC comes out as 0xAC and 0xED8A
    // as 0x8A.
    for (char16_t unit : c.stored) low.push_back(unit & 0xFF);
    EXPECT_EQ(qzLanguage::UnscrambleNarrow(low), c.narrow);
  }
}

class LanguageFiles : public GameFolderTest {
 protected:
  // The base comes first because it removes all sources; one added before it would be lost again.
  void SetUp() override {
    GameFolderTest::SetUp();
    qzFileSystem::AddSource(new qzFolderSource);
  }
  // Uses Find and not GetString, which would answer a missing key with a placeholder. Missing keys
  // stay out of the result, so the comparison shows them.
  static std::map<int32_t, qzWideString> Contents(qzIdNameMap& table, std::initializer_list<int32_t> keys) {
    std::map<int32_t, qzWideString> found;
    for (int32_t key : keys)
      if (const qzWideString* text = table.Find(key)) found[key] = *text;
    return found;
  }
  qzIdNameMap table_;
};

TEST_F(LanguageFiles, LoadingFillsTheTableAndCollectsWideCharacters) {
  // Four entries but three keys: the second 7 must not replace Hi by A, and it is no error either,
  // as the log stays empty.
  Write("Misc/English.QZL", QzlBytes(1, 4, {{7, kStoredHi}, {-3, kStoredEuro}, {7, kStoredA}, {9, kStoredEmpty}}));
  Write("Misc/Narrow.QZL", QzlBytes(0, 2, {{1, kStoredEAcute}, {2, kStoredA}}));
  Write("Misc/Latin.QZL", QzlBytes(1, 1, {{1, kStoredEAcute}}));
  LogCapture log;
  qzLanguage english = qzLanguage::Load(u"misc\\english.qzl", &table_);
  EXPECT_EQ(table_.Size(), 3u);
  EXPECT_EQ(Contents(table_, {7, -3, 9}), (std::map<int32_t, qzWideString>{{7, u"Hi"}, {-3, u"\u20ac"}, {9, u""}}))
      << "the first entry of a key wins";
  // Only the euro sign is collected. The plain letters are not, and neither is the wide U+00E9 of
  // Latin.QZL below.
  EXPECT_EQ(std::u16string(english.Characters().begin(), english.Characters().end()), u"\u20ac");
  EXPECT_EQ(english.Name(), u"");
  EXPECT_EQ(qzWideString(english.GetString(-3)), u"\u20ac");

  qzLanguage narrow = qzLanguage::Load(u"Misc\\Narrow.QZL", &table_);
  // Key 7 is asked for as well, to show that the English entry is gone.
  EXPECT_EQ(Contents(table_, {1, 2, 7}), (std::map<int32_t, qzWideString>{{1, u"\u00e9"}, {2, u"A"}}))
      << "a new load replaces every text";
  EXPECT_EQ(narrow.Characters().count, 0);
  EXPECT_EQ(qzLanguage::Load(u"Misc\\Latin.QZL", &table_).Characters().count, 0);
  EXPECT_TRUE(log.lines.empty()) << log.All();
}

TEST_F(LanguageFiles, ForeignShortAndLyingFilesAreRefused) {
  const struct {
    const char* file;
    std::string bytes;
    // Entries in the table after the load: those read before the damage are kept. Count.QZL claims
    // 2147483647 entries but holds two, and both stay.
    size_t entries;
    // An empty string means that the load has to be silent.
    const char* logged;
  } cases[] = {
      {"Magic.QZL", QzlBytes(1, 1, {{1, kStoredA}}, "QZ3"), 0, "Misc\\Magic.QZL is NOT a QZL File"},
      {"Tiny.QZL", "QZ", 0, "Misc\\Tiny.QZL is NOT a QZL File"},
      {"Encoding.QZL", QzlBytes(2, 1, {{1, kStoredA}}), 0, ""},
      {"NoCount.QZL", QzlBytes(1, 0, {{1, kStoredA}}), 0, ""},
      {"Negative.QZL", QzlBytes(1, -5, {{1, kStoredA}}), 0, ""},
      // Cut inside the header: damaged, not silently empty.
      {"Header.QZL", QzlBytes(1, 1, {}).substr(0, 13), 0,
       "Misc\\Header.QZL is a damaged QZL File: 0 of 0 entries read"},
      {"CutCount.QZL", QzlBytes(1, 5, {}).substr(0, 17), 0,
       "Misc\\CutCount.QZL is a damaged QZL File: 0 of 5 entries read"},
      {"Count.QZL", QzlBytes(1, 0x7FFFFFFF, {{1, kStoredA}, {2, kStoredHi}}), 2,
       "Misc\\Count.QZL is a damaged QZL File: 2 of 2147483647 entries read"},
      {"Length.QZL", QzlBytes(1, 2, {{1, kStoredA}, {2, kStoredHi}}).substr(0, 37), 1,
       "Misc\\Length.QZL is a damaged QZL File: 1 of 2 entries read"},
  };
  for (const auto& c : cases) {
    Write(std::string("Misc/") + c.file, c.bytes);
    // An old entry for the load to drop: were it left, the size would be one more than expected.
    table_.Add(99, u"from before");
    LogCapture log;
    qzLanguage::Load(qzWideFromUtf8(std::string("Misc\\") + c.file), &table_);
    EXPECT_EQ(table_.Size(), c.entries) << c.file;
    if (*c.logged) {
      EXPECT_EQ(log.lines, std::vector<std::string>{c.logged}) << c.file;
    } else {
      EXPECT_TRUE(log.lines.empty()) << c.file << ": " << log.All();
    }
  }
  // A missing file is reported in the same words as one with a wrong tag.
  LogCapture log;
  qzLanguage::Load(u"Misc\\Missing.QZL", &table_);
  EXPECT_EQ(log.lines, std::vector<std::string>{"Misc\\Missing.QZL is NOT a QZL File"});
}

TEST_F(LanguageFiles, AMissingKeyGetsAPlaceholderAndOneNotice) {
  qzLanguage language(&table_);
  EXPECT_EQ(language.Name(), u"None");
  {
    LogCapture quiet;
    // At this level the notice is filtered out, while the placeholder is still returned.
    quiet.SetLevel(1);
    // The key stands between ^1 and ^7, so 41 reads as ^141^7.
    EXPECT_EQ(qzWideString(language.GetString(41)), u"Undefined key ^141^7");
    EXPECT_TRUE(quiet.lines.empty()) << "a notice, not a warning";
  }
  LogCapture log;
  // Key 42 has not been asked for yet, so its notice is still due; the second request must not add
  // another.
  EXPECT_EQ(qzWideString(language.GetString(42)), u"Undefined key ^142^7");
  EXPECT_EQ(qzWideString(language.GetString(42)), u"Undefined key ^142^7");
  EXPECT_EQ(log.lines, std::vector<std::string>{"qzEngine: Requested key 42 is not in language"});

  Write("Misc/English.QZL", QzlBytes(1, 1, {{7, kStoredHi}}));
  qzLanguage::Load(u"Misc\\English.QZL", &table_);
  EXPECT_EQ(table_.Find(42), nullptr) << "a load drops earlier placeholders";
}

}  // namespace
