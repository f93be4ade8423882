/*
 * Checks the source that serves loose files: it turns game paths, with backslashes and in any
 * letter case, into real files on a file system that tells case apart. The tests open, probe,
 * overwrite and list files in a temporary current folder, and several change that folder between
 * calls on one source, because a remembered lookup or listing must not give a stale answer. The
 * last test does this for kept listings, and its steps depend on their order: fill the folders,
 * wait, list once, change, list again.
 */
#include "engine/files/folder_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "engine/files/write_stream.h"
#include "tests/engine/files/files_fixture.h"

namespace {

using FolderSource = GameFolderTest;

// Open returns null here when there is no file, unlike qzFileSystem::Open, which gives an empty
// stream. The marker keeps that case apart from a file without bytes.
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
    // CanRead has to agree with Open. The expected text is wrapped in a std::string so that the
    // comparison looks at characters and not at pointers.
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
  // Neither name matches exactly, so either file will do; only finding none would be wrong.
  EXPECT_NE(OpenAndRead(source, u"road.QZT"), "<none>");
}

TEST_F(FolderSource, FilesAddedAfterALookupAreFound) {
  std::filesystem::create_directory(Path("audio"));
  qzFolderSource source;
  // This miss must not be remembered, or the file written next would stay invisible.
  EXPECT_FALSE(source.CanRead(u"AUDIO\\BOOM.WAV"));
  Write("audio/boom.wav", "boom");
  EXPECT_EQ(OpenAndRead(source, u"AUDIO\\BOOM.WAV"), "boom");
  // The same goes for a hit: the name found before, boom.wav, is gone, and the path now has to
  // resolve to Boom.Wav.
  std::filesystem::remove(Path("audio/boom.wav"));
  Write("audio/Boom.Wav", "again");
  EXPECT_EQ(OpenAndRead(source, u"AUDIO\\BOOM.WAV"), "again");
}

TEST_F(FolderSource, WritingAGamePathReplacesTheFileWhateverItsCase) {
  Write("misc/config.ovs", "old settings");
  {
    // The stream lives in its own block so that it is closed before the file is read back.
    qzFileWriteStream out(u"Misc\\Config.OVS");
    ASSERT_TRUE(out.IsOpen());
    // Three bytes replace twelve. Without truncation the file would now read "new settings".
    out.Write("new", 3);
  }
  EXPECT_EQ(ReadFileBytes(Path("misc/config.ovs")), "new");
  EXPECT_FALSE(std::filesystem::exists(Path("Misc"))) << "no second folder in other case";
}

// A probe that opened the file with truncation would empty it, and one that created files would
// leave New.OVS behind, so the disk is looked at after the calls.
TEST_F(FolderSource, CanWriteChangesNothing) {
  Write("Misc/Config.OVS", "settings");
  Write("ReadOnly.OVS", "fixed");
  chmod(Path("ReadOnly.OVS").c_str(), 0444);
  qzFolderSource source;
  EXPECT_TRUE(source.CanWrite(u"MISC\\CONFIG.OVS"));
  EXPECT_EQ(ReadFileBytes(Path("Misc/Config.OVS")), "settings");
  // A new file counts as writable when its folder exists; a path into a missing folder is refused
  // below.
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
  // With withFolder set, names carry the folder as the pattern spells it, so MISC\?.QZL gives
  // MISC\A.QZL although the folder is Misc. An extension has to match to its end, so *.QZ finds
  // nothing. A name without a dot still matches S*.*, as the folder Sub does.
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

// Listings are kept per folder between searches, and one read within two
// seconds of the folder's last change is never kept (timestamps are coarse),
// so the folders settle first: every change below meets a kept listing.
struct ListingRow {
  // Printed with a failed comparison to tell which row it was.
  const char* change;
  std::vector<std::string> files;  // written into the row's folder S<row>
  // Makes the change; folder is the row's name, such as S3, relative to the game folder.
  std::function<void(const std::string& folder)> apply;
  std::vector<std::string> after;  // names listed by "S<row>\*" afterwards
};

// The result of List is ignored because a removed folder shows as an empty vector. Names become
// UTF-8 so that they compare with the plain strings of the rows.
std::vector<std::string> ListFolder(const qzFolderSource& source, const std::string& folder) {
  std::vector<qzWideString> names;
  source.List(names, qzWideFromUtf8(folder + "\\*"), false, true);
  std::vector<std::string> out;
  for (const qzWideString& name : names) out.push_back(qzWideToUtf8(name));
  return out;
}

TEST_F(FolderSource, ListingsFollowEveryChangeOfTheFolder) {
  const auto touch = [this](const std::string& path) { Write(path, ""); };
  const std::vector<ListingRow> rows = {
      {"a file added",
       {"C1.qzScript"},
       [&](const std::string& d) { touch(d + "/B1.qzScript"); },
       {"B1.qzScript", "C1.qzScript"}},
      {"a file removed",
       {"B1.qzScript", "C1.qzScript"},
       [&](const std::string& d) { std::filesystem::remove(Path(d + "/B1.qzScript")); },
       {"C1.qzScript"}},
      {"a file renamed in other case",
       {"b1.qzScript"},
       [&](const std::string& d) { std::filesystem::rename(Path(d + "/b1.qzScript"), Path(d + "/B1.QZSCRIPT")); },
       {"B1.QZSCRIPT"}},
      // A copy tool may put the folder's modification time back; its status
      // time still moves.
      {"a file added, the folder's time put back",
       {"C1.qzScript"},
       [&](const std::string& d) {
         // An ASSERT in here leaves only the lambda, which therefore has to return void; the
         // listing afterwards is still checked.
         struct stat before;
         ASSERT_EQ(stat(Path(d).c_str(), &before), 0);
         touch(d + "/B1.qzScript");
         const timespec times[2] = {before.st_atim, before.st_mtim};
         // Setting the times is itself a status change, so the folder's status time moves on even
         // as its modification time goes back to the old value.
         ASSERT_EQ(utimensat(AT_FDCWD, Path(d).c_str(), times, 0), 0);
       },
       {"B1.qzScript", "C1.qzScript"}},
      // Both names are listed, even after a case-blind lookup chose one.
      {"a path looked up",
       {"c1.qzScript", "C1.qzScript"},
       [&](const std::string& d) { EXPECT_TRUE(qzFolderSource().CanRead(qzWideFromUtf8(d + "\\C1.QZSCRIPT"))); },
       {"C1.qzScript", "c1.qzScript"}},
      {"the folder replaced",
       {"C1.qzScript"},
       [&](const std::string& d) {
         // touch makes the folder anew, so the name stays but the folder behind it is another one.
         std::filesystem::remove_all(Path(d));
         touch(d + "/BCAB1.qzScript");
       },
       {"BCAB1.qzScript"}},
      {"the folder removed", {"C1.qzScript"}, [&](const std::string& d) { std::filesystem::remove_all(Path(d)); }, {}},
  };
  auto folder = [](size_t row) { return "S" + std::to_string(row); };
  // The folders are filled before the wait, so a single pause settles every row.
  for (size_t row = 0; row < rows.size(); ++row)
    for (const std::string& file : rows[row].files) touch(folder(row) + "/" + file);
  // The same folder name below another current folder is another folder.
  touch("Same/Here.qzScript");
  touch("Other/Same/There.qzScript");
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));

  qzFolderSource source;
  // Listed now so that Same has a kept listing when the current folder changes at the end.
  EXPECT_EQ(ListFolder(source, "Same"), std::vector<std::string>{"Here.qzScript"});
  for (size_t row = 0; row < rows.size(); ++row) {
    // The rows list their files in no fixed order. Code unit order puts C1.qzScript before
    // c1.qzScript, as a sorted List does.
    std::vector<std::string> sorted = rows[row].files;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(ListFolder(source, folder(row)), sorted) << rows[row].change << ", before";
  }
  for (size_t row = 0; row < rows.size(); ++row) {
    rows[row].apply(folder(row));
    // The names in after are compared as written, so they must already stand in code unit order.
    EXPECT_EQ(ListFolder(source, folder(row)), rows[row].after) << rows[row].change;
  }
  // A change right after a listing, when the folder has not settled.
  touch("S0/A1.qzScript");
  EXPECT_EQ(ListFolder(source, "S0"), (std::vector<std::string>{"A1.qzScript", "B1.qzScript", "C1.qzScript"}));
  // TearDown goes back to the folder saved in SetUp, so the test need not return from here.
  ASSERT_EQ(chdir(Path("Other").c_str()), 0);
  // A listing kept under the relative name alone would still answer Here.qzScript.
  EXPECT_EQ(ListFolder(source, "Same"), std::vector<std::string>{"There.qzScript"});
}

}  // namespace
