/*
 * Follows a language table from text to lookup: ParseLanguageSource turns lines of key, tab and
 * text into a map, WriteLanguageFile stores such a map as a binary file, and qzLanguage::Load
 * fills an id map from it and gathers characters. The parser is tested on strings in memory, the
 * writer and loader on files in a test folder, and the last test on the built game folder. That
 * last one changes the working directory and the file sources, both shared by the whole process,
 * so it puts the directory back and clears the sources at its end.
 */
#include "tools/language/language_source.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/files/folder_source.h"
#include "engine/files/language.h"
#include "tests/engine/files/files_fixture.h"

namespace {

TEST(LanguageSource, LinesBecomeEntries) {
  // Besides plain entries this covers a CRLF ending, a trailing space that must survive, an empty
  // text, UTF-8 of two to four bytes and a last line without a newline.
  const std::string source =
      "# comment\n"
      "\n"
      "7\tSeven\r\n"
      "-2\tTwo lines\\nand a \\\\ and a\\ttab\n"
      "555662\tDejaVu Sans \n"
      "8\t\n"
      "9\tCaf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x9a\x97";
  std::map<int32_t, qzWideString> texts;
  std::string error;
  ASSERT_TRUE(ParseLanguageSource(source, "english.txt", texts, error)) << error;
  const std::map<int32_t, qzWideString> expected = {
      {7, u"Seven"}, {-2, u"Two lines\nand a \\ and a\ttab"}, {555662, u"DejaVu Sans "},
      {8, u""},      {9, u"Caf\u00e9 \u4e2d \U0001F697"},
  };
  EXPECT_EQ(texts, expected);
}

TEST(LanguageSource, FaultsNameTheLine) {
  const struct {
    std::string source;
    const char* error;
  } cases[] = {
      {"1\tA\n2 B\n", "english.txt:2: expected a key, a tab and a text"},
      {"12a\tA\n", "english.txt:1: the key is not a 32-bit number"},
      {"2147483648\tA\n", "english.txt:1: the key is not a 32-bit number"},
      {"\tA\n", "english.txt:1: the key is not a 32-bit number"},
      {"1\tA\\q\n", "english.txt:1: unknown escape (use \\n, \\t or \\\\)"},
      {"1\tA\\", "english.txt:1: unknown escape (use \\n, \\t or \\\\)"},
      {"# x\n1\tA\n1\tB\n", "english.txt:3: key 1 appears twice"},
      {"1\t\xe9t\xe9\n", "english.txt:1: the text is not UTF-8"},
  };
  for (const auto& c : cases) {
    std::map<int32_t, qzWideString> texts;
    std::string error;
    EXPECT_FALSE(ParseLanguageSource(c.source, "english.txt", texts, error)) << c.source;
    EXPECT_EQ(error, c.error);
  }
}

using LanguageFile = GameFolderTest;

TEST_F(LanguageFile, TheBytesOfASmallTable) {
  ASSERT_TRUE(WriteLanguageFile(u"Small.QZL", {{5, u"A"}}));
  // The length is given because the bytes contain zeros: without it the string would end after its
  // first four bytes.
  const std::string expected(
      "QZ2"
      "\1\0\0\0"
      "\0\0\0\0"
      "\1\0\0\0"
      "\1\0\0\0"
      "\5\0\0\0"
      "\2\0\0\0"
      "\x7d\xff\x41\x00",
      31);
  EXPECT_EQ(ReadFileBytes(Path("Small.QZL")), expected);
}

TEST_F(LanguageFile, WrittenTablesLoadBack) {
  std::map<int32_t, qzWideString> texts = {
      {0, u""},
      {1, u"A"},
      {2, u"Hi"},
      {-7, u"Three"},
      {8, u"Caf\u00e9 \u00ff"},
      {9, u"\u4e2d\u6587 \u20ac \U0001F697"},
      {10, u"\uffff\u0001\u8000"},
      {11, qzWideString(3000, u'x') + u"!"},
  };
  Write("Misc/Notes.txt", "");
  ASSERT_TRUE(WriteLanguageFile(u"Misc\\Test.QZL", texts));
  qzFileSystem::AddSource(new qzFolderSource);
  qzIdNameMap table;
  LogCapture log;
  qzLanguage language = qzLanguage::Load(u"Misc\\Test.QZL", &table);
  for (const auto& entry : texts) {
    const qzWideString* text = table.Find(entry.first);
    ASSERT_NE(text, nullptr) << entry.first;
    EXPECT_EQ(*text, entry.second) << entry.first;
  }
  // Characters come in order of first appearance by ascending key, so U+FFFF stands before U+8000.
  // Those up to U+00FF, such as é, are absent, and U+1F697 counts as its two surrogates.
  EXPECT_EQ(qzWideString(language.Characters().begin(), language.Characters().end()),
            u"\u4e2d\u6587\u20ac"
            u"\U0001F697"
            u"\uffff\u8000")
      << "surrogates count one by one";
  EXPECT_TRUE(log.lines.empty()) << log.All();
}

// The build writes the sample game folder's English table from content/.
TEST(SampleContent, TheGameFolderHoldsTheEnglishTable) {
  const char* gameDir = std::getenv("CORVANTIS_GAME_DIR");
  ASSERT_NE(gameDir, nullptr);
  char previous[PATH_MAX];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(gameDir), 0);
  // Sources left by an earlier test would otherwise be searched too.
  qzFileSystem::RemoveAllSources();
  qzFileSystem::AddSource(new qzFolderSource);
  const qzStringArray files = qzFileSystem::FindFiles(u"Misc\\*.QZL");
  EXPECT_EQ(std::vector<qzWideString>(files.begin(), files.end()), std::vector<qzWideString>{u"English.QZL"});
  qzIdNameMap table;
  qzLanguage english = qzLanguage::Load(u"Misc\\English.QZL", &table);
  EXPECT_EQ(qzWideString(english.GetString(555662)), u"DejaVu Sans");
  for (int32_t key = 32768; key <= 32791; ++key) EXPECT_NE(table.Find(key), nullptr) << key;
  EXPECT_EQ(qzWideString(english.GetString(32768)), u"None");
  qzFileSystem::RemoveAllSources();
  ASSERT_EQ(chdir(previous), 0);
}

}  // namespace
