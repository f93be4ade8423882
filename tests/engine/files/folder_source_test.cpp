#include "engine/files/folder_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "engine/files/write_stream.h"
#include "tests/engine/files/files_fixture.h"

namespace {

using FolderSource = GameFolderTest;

std::string OpenAndRead(const qzFolderSource& source, const qzWideString& path) {
  std::unique_ptr<qzReadStream> stream(source.Open(path));
  return stream ? ReadAll(*stream) : "<none>";
}

TEST_F(FolderSource, GamePathsResolveWithBackslashesInAnyCase) {
  Write("Misc/English.QZL", "english");
  Write("textures/road.qzt", "road");
  Write("Models/Cars/Van.QZM", "van");
  qzFolderSource source;
  const struct {
    const char16_t* path;
    const char* bytes;
  } cases[] = {
      {u"Misc\\English.QZL", "english"},
      {u"MISC\\english.qzl", "english"},
      {u"Textures\\Road.QZT", "road"},
      {u"textures/road.qzt", "road"},
      {u"models\\CARS\\van.qzm", "van"},
      {u"Misc\\Missing.QZL", "<none>"},
      {u"Nowhere\\Road.QZT", "<none>"},
      {u"Misc", "<none>"},
      {u"", "<none>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenAndRead(source, c.path), c.bytes) << qzWideToUtf8(c.path);
    EXPECT_EQ(source.CanRead(c.path), std::string(c.bytes) != "<none>") << qzWideToUtf8(c.path);
  }
  std::unique_ptr<qzReadStream> stream(source.Open(u"MISC\\english.qzl"));
  EXPECT_EQ(stream->Name(), u"MISC\\english.qzl") << "the stream keeps the caller's path";
}

TEST_F(FolderSource, AnExactNameWinsOverOneThatDiffersInCase) {
  Write("Road.qzt", "lower");
  Write("ROAD.QZT", "upper");
  qzFolderSource source;
  EXPECT_EQ(OpenAndRead(source, u"Road.qzt"), "lower");
  EXPECT_EQ(OpenAndRead(source, u"ROAD.QZT"), "upper");
  EXPECT_NE(OpenAndRead(source, u"road.QZT"), "<none>");
}

TEST_F(FolderSource, FilesAddedAfterALookupAreFound) {
  std::filesystem::create_directory(Path("audio"));
  qzFolderSource source;
  EXPECT_FALSE(source.CanRead(u"AUDIO\\BOOM.WAV"));
  Write("audio/boom.wav", "boom");
  EXPECT_EQ(OpenAndRead(source, u"AUDIO\\BOOM.WAV"), "boom");
  std::filesystem::remove(Path("audio/boom.wav"));
  Write("audio/Boom.Wav", "again");
  EXPECT_EQ(OpenAndRead(source, u"AUDIO\\BOOM.WAV"), "again");
}

TEST_F(FolderSource, WritingAGamePathReplacesTheFileWhateverItsCase) {
  Write("misc/config.ovs", "old settings");
  {
    qzFileWriteStream out(u"Misc\\Config.OVS");
    ASSERT_TRUE(out.IsOpen());
    out.Write("new", 3);
  }
  EXPECT_EQ(ReadFileBytes(Path("misc/config.ovs")), "new");
  EXPECT_FALSE(std::filesystem::exists(Path("Misc"))) << "no second folder in other case";
}

TEST_F(FolderSource, CanWriteChangesNothing) {
  Write("Misc/Config.OVS", "settings");
  Write("ReadOnly.OVS", "fixed");
  chmod(Path("ReadOnly.OVS").c_str(), 0444);
  qzFolderSource source;
  EXPECT_TRUE(source.CanWrite(u"MISC\\CONFIG.OVS"));
  EXPECT_EQ(ReadFileBytes(Path("Misc/Config.OVS")), "settings");
  EXPECT_TRUE(source.CanWrite(u"Misc\\New.OVS"));
  EXPECT_FALSE(std::filesystem::exists(Path("Misc/New.OVS")));
  EXPECT_FALSE(source.CanWrite(u"Nowhere\\New.OVS"));
  EXPECT_FALSE(source.CanWrite(u"Misc"));
  EXPECT_FALSE(source.CanWrite(u""));
  if (geteuid() != 0) {  // root may write anything
    EXPECT_FALSE(source.CanWrite(u"ReadOnly.OVS"));
  }
}

TEST_F(FolderSource, ListMatchesWildcardsWithoutRegardToCase) {
  Write("Misc/b.QZL", "");
  Write("Misc/A.QZL", "");
  Write("Misc/C.qzl", "");
  Write("Misc/Notes.txt", "");
  Write("Misc/Old.QZLX", "");
  Write("Misc/Sub/D.QZL", "");
  qzFolderSource source;
  const struct {
    const char16_t* pattern;
    bool withFolder;
    bool sorted;
    std::vector<qzWideString> names;
  } cases[] = {
      // Sorted by code unit: upper-case letters before lower-case ones.
      {u"Misc\\*.QZL", false, true, {u"A.QZL", u"C.qzl", u"b.QZL"}},
      // Unsorted comes in the folder's own (case-insensitive) order.
      {u"misc\\*.qzl", false, false, {u"A.QZL", u"b.QZL", u"C.qzl"}},
      {u"Misc\\*.QZL", true, true, {u"Misc\\A.QZL", u"Misc\\C.qzl", u"Misc\\b.QZL"}},
      {u"MISC\\?.QZL", true, true, {u"MISC\\A.QZL", u"MISC\\C.qzl", u"MISC\\b.QZL"}},
      {u"Misc\\*.QZ", false, true, {}},
      {u"Misc\\N*", false, true, {u"Notes.txt"}},
      {u"Misc\\S*.*", false, true, {u"Sub"}},
      {u"Misc\\Sub\\*", false, true, {u"D.QZL"}},
      {u"Nowhere\\*", false, true, {}},
  };
  for (const auto& c : cases) {
    std::vector<qzWideString> names;
    EXPECT_EQ(source.List(names, c.pattern, c.withFolder, c.sorted), !c.names.empty()) << qzWideToUtf8(c.pattern);
    EXPECT_EQ(names, c.names) << qzWideToUtf8(c.pattern);
  }
}

}  // namespace
