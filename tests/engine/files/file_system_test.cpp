/*
 * Checks how the file system finds a game file when loose files and an archive are both
 * registered. The fixture packs a small tree into Data.QZP and then deletes the tree, so whatever
 * a test does not write again can only come from the archive. Most tests call Register and then go
 * through qzFileSystem, while one asks an archive source directly. Sources are tried in the order
 * they were added, and the base fixture removes them before and after each test.
 */
#include "engine/files/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/files/archive_source.h"
#include "engine/files/folder_source.h"
#include "sys/font_files.h"
#include "tests/engine/files/files_fixture.h"

namespace {

// The start-up order: loose files first, then the archive.
class FileSystem : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    Write("zip/Misc/English.QZL", "archived english");
    Write("zip/Misc/German.QZL", "archived german");
    Write("zip/Misc/Old/French.QZL", "archived french");
    Write("zip/Misc/Readme.QZLX", "not a table");
    Write("zip/Textures/Road.QZT", "archived road");
    // The length is given because the bytes begin with a zero, at which a plain C string would
    // end.
    Write("zip/Fonts/Archived.TTF", std::string("\0\1\0\0", 4));
    // Zipping from inside the folder stores the members as Misc/English.QZL, so game paths need no
    // zip prefix.
    Run("cd zip && zip -q -r ../Data.QZP Misc Textures Fonts");
    std::filesystem::remove_all(Path("zip"));
  }
  void Register() {
    qzFileSystem::AddSource(new qzFolderSource);
    qzFileSystem::AddSource(new qzArchiveSource(u"Data.QZP"));
  }
  // Open hands back a stream even for a missing file, so the negative size tells that case apart
  // from a file of zero bytes, which would give an empty text.
  std::string Read(const qzWideString& path) {
    std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(path));
    return stream->Size() < 0 ? "<empty>" : ReadAll(*stream);
  }
  static std::vector<qzWideString> Names(const qzStringArray& files) {
    return std::vector<qzWideString>(files.begin(), files.end());
  }
};

TEST_F(FileSystem, LooseFilesWinOverArchiveMembers) {
  Write("Textures/Road.QZT", "loose road");
  Register();
  EXPECT_EQ(Read(u"Textures\\Road.QZT"), "loose road");
  EXPECT_EQ(Read(u"textures\\road.qzt"), "loose road");
  EXPECT_EQ(Read(u"MISC\\ENGLISH.QZL"), "archived english");
  EXPECT_EQ(Read(u"Misc/English.QZL"), "<empty>") << "the archive knows no / paths";
  EXPECT_TRUE(qzFileSystem::Exists(u"misc\\german.qzl"));
  EXPECT_TRUE(qzFileSystem::CanRead(u"Textures\\Road.QZT"));
  EXPECT_FALSE(qzFileSystem::CanRead(u"Textures\\Grass.QZT"));
}

TEST_F(FileSystem, AMissingFileIsAnEmptyStreamNamedWithThePath) {
  Register();
  std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(u"Maps\\Nowhere.QZW"));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Size(), -1);
  EXPECT_EQ(stream->Name(), u"Maps\\Nowhere.QZW");
  EXPECT_EQ(stream->ReadInt(), 0);
  qzFileSystem::RemoveAllSources();
  std::unique_ptr<qzReadStream> none(qzFileSystem::Open(u"Misc\\English.QZL"));
  EXPECT_EQ(none->Size(), -1) << "without sources nothing is found";
}

TEST_F(FileSystem, FindFilesTakesTheFirstSourceThatHasMatches) {
  Register();
  // Only the archive has matches: upper-cased names, without folder, and
  // QZLX is not QZL.
  EXPECT_EQ(Names(qzFileSystem::FindFiles(u"Misc\\*.QZL")), (std::vector<qzWideString>{u"ENGLISH.QZL", u"GERMAN.QZL"}));
  Write("Misc/b.QZL", "");
  Write("Misc/A.QZL", "");
  // Loose matches hide every archive name.
  EXPECT_EQ(Names(qzFileSystem::FindFiles(u"Misc\\*.QZL")), (std::vector<qzWideString>{u"A.QZL", u"b.QZL"}));
  EXPECT_EQ(qzFileSystem::FindFiles(u"Sounds\\*.WAV").count, 0);
}

TEST_F(FileSystem, ArchiveListingsStayInTheirFolder) {
  qzArchiveSource source(u"Data.QZP");
  // A question mark may match nothing at the end of a part, so QZL? takes both QZL and QZLX. Six
  // of them before the dot take GERMAN and README but not ENGLISH, which has seven letters. Deeper
  // files stay out: Misc\* names the folder OLD but not FRENCH.QZL.
  const struct {
    const char16_t* pattern;
    bool withFolder;
    std::vector<qzWideString> names;
  } cases[] = {
      {u"Misc\\*", false, {u"ENGLISH.QZL", u"GERMAN.QZL", u"OLD", u"README.QZLX"}},
      {u"misc\\*.qzl", true, {u"MISC\\ENGLISH.QZL", u"MISC\\GERMAN.QZL"}},
      {u"Misc\\*.QZL?", false, {u"ENGLISH.QZL", u"GERMAN.QZL", u"README.QZLX"}},
      {u"Misc\\??????.*", false, {u"GERMAN.QZL", u"README.QZLX"}},
      {u"Misc\\Old\\*", false, {u"FRENCH.QZL"}},
      {u"*", false, {u"FONTS", u"MISC", u"TEXTURES"}},
      {u"Misc\\English", false, {}},
      {u"Misc/*", false, {}},
  };
  for (const auto& c : cases) {
    std::vector<qzWideString> names;
    EXPECT_EQ(source.List(names, c.pattern, c.withFolder, true), !c.names.empty()) << qzWideToUtf8(c.pattern);
    // Both sides are sorted, so the check is about which names come back and not about their
    // order.
    std::sort(names.begin(), names.end());
    std::vector<qzWideString> expected = c.names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << qzWideToUtf8(c.pattern);
  }
}

// A question mark takes one character or, at the end of the name, none: A? matches A and AB but
// not ABC. An empty pattern matches an empty name but not X.
TEST(MatchWildcardPart, ThePartMustMatchToItsEnd) {
  const struct {
    const char16_t* pattern;
    const char16_t* name;
    bool match;
  } cases[] = {
      {u"QZT", u"QZT", true}, {u"QZT", u"QZTX", false}, {u"QZT", u"QZ", false}, {u"QZ?", u"QZ", true},
      {u"A?", u"A", true},    {u"A?", u"AB", true},     {u"A?", u"ABC", false}, {u"A*", u"ABC", true},
      {u"*", u"", true},      {u"", u"", true},         {u"", u"X", false},     {u"?", u"", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchWildcardPart(c.pattern, c.name), c.match)
        << qzWideToUtf8(c.pattern) << " against " << qzWideToUtf8(c.name);
}

TEST_F(FileSystem, AddFontFileTakesLooseFontFilesOnly) {
  Register();
  Write("Fonts/HUD Font.TTF", std::string("\0\1\0\0rest of a font", 18));
  // The extension alone is not enough: this file is refused for its contents.
  Write("Fonts/Notes.TTF", "plain text");
  EXPECT_TRUE(qzFileSystem::AddFontFile(u"Fonts\\HUD Font.TTF"));
  EXPECT_TRUE(qzFileSystem::AddFontFile(u"FONTS\\hud font.ttf")) << "the same file again";
  EXPECT_FALSE(qzFileSystem::AddFontFile(u"Fonts\\Notes.TTF"));
  EXPECT_FALSE(qzFileSystem::AddFontFile(u"Fonts\\Missing.TTF"));
  // This one starts with the same four bytes as the accepted font but exists only in the archive.
  EXPECT_FALSE(qzFileSystem::AddFontFile(u"Fonts\\Archived.TTF"));
  const std::vector<std::string> fonts = sysRegisteredFontFiles();
  // Two successful calls leave one entry, under the spelling the file has on disk.
  EXPECT_EQ(std::count(fonts.begin(), fonts.end(), Path("Fonts/HUD Font.TTF")), 1);
}

}  // namespace
