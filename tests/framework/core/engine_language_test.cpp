/*
 * Checks how the engine finds language files and switches between them. The fixture writes two
 * small files into a temporary folder and replaces the global file sources; each test then runs
 * Setup before it selects a language and looks up texts by key.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/files/file_system.h"
#include "engine/files/folder_source.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/qzl_bytes.h"

namespace {

class EngineLanguageTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::filesystem::create_directories(folder_.File("Misc"));
    // English holds only key 1 and German only key 2, so a text that is found tells which file is
    // loaded.
    std::ofstream(folder_.File("Misc/English.QZL"), std::ios::binary) << QzlBytes(1, 1, {{1, kStoredA}});
    std::ofstream(folder_.File("Misc/German.QZL"), std::ios::binary) << QzlBytes(1, 1, {{2, kStoredHi}});
    qzFileSystem::RemoveAllSources();
    qzFileSystem::AddSource(new qzFolderSource);
  }
  void TearDown() override {
    qzFileSystem::RemoveAllSources();
    g_logHub->SetLevel(0);
    EngineTest::TearDown();
  }
  qzWideString Text(int32_t key) { return engine.Language().GetString(key); }
};

TEST_F(EngineLanguageTest, SetUpListsTheLanguageFilesAndSelectsTheFirst) {
  LogCapture lines;
  engine.Setup(3);
  EXPECT_EQ(engine.LanguageFiles(), (std::vector<qzWideString>{u"Misc\\English.QZL", u"Misc\\German.QZL"}));
  EXPECT_EQ(Text(1), u"A");
  EXPECT_TRUE(lines.Saw("ENGINE: Language = Misc\\English.QZL"));
}

TEST_F(EngineLanguageTest, NameMatchesTheFileNameWithoutFolderExtensionOrCase) {
  engine.Setup(3);
  // Capturing starts after Setup, whose own choice of English would otherwise add to the count
  // below.
  LogCapture lines;
  EXPECT_TRUE(engine.SetLanguage(u"gErMaN"));
  EXPECT_EQ(Text(2), u"Hi");
  EXPECT_EQ(lines.Count("ENGINE: Language = Misc\\German.QZL"), 1);

  // Names that are not a file's bare name leave the table as it is.
  for (const char16_t* name : {u"French", u"Misc\\German", u"German.QZL", u""})
    EXPECT_FALSE(engine.SetLanguage(name)) << qzWideToUtf8(name);
  // With two files the valid indexes are 0 and 1; both calls fall just outside and must change and
  // log nothing.
  engine.SelectLanguage(2);
  engine.SelectLanguage(-1);
  EXPECT_EQ(Text(2), u"Hi");
  EXPECT_EQ(lines.Count("ENGINE: Language ="), 1);
}

}  // namespace
