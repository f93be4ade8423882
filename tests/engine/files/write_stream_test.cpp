/*
 * Checks byte for byte what the file and memory write streams produce, and how qzSaveFile replaces
 * a file on disk. A string goes out as a 32-bit little-endian character count followed by its
 * characters, and Seek allows bytes already written to be patched. The save tests lay out files
 * with a shell command, save over them and read the result back.
 */
#include "engine/files/write_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

TEST(FileWriteStream, TypedWritesHaveTheirExactBytes) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  {
    // The inner scope destroys the stream before the file is read back below.
    qzFileWriteStream out(qzWideFromUtf8(path));
    ASSERT_TRUE(out.IsOpen());
    out.WriteString(u"abc");
    out.WriteWideString(u"abc");
    out.WriteString(u"");
    out.WriteString(u"\u20ac\u00e9", -1);  // only the low bytes
    out.WriteByte(0xFE);
    out.WriteShort(0x1234);
    out.WriteInt(-2);
    out.WriteUInt(0xA0B0C0D0u);
    out.WriteFloat(1.0f);
    // The explicit length cuts the text: a count of 2 and then "ab", 6 bytes in all.
    out.WriteString(u"abcdef", 2);
    // The writes add up as 7 + 10 + 4 + 6 + 1 + 2 + 4 + 4 + 4 + 6 = 48.
    EXPECT_EQ(out.Tell(), 48u);
    out.Seek(0);
    out.WriteByte(4);
    // After the byte at 0 this moves from 1 to 4 and leaves the count's upper bytes alone, so the
    // next write turns 'a' into 'A'.
    out.Skip(3);
    out.WriteByte('A');
    out.Flush();
  }
  // The length is given because the text holds zero bytes. The literals are split so that a hex
  // escape does not swallow a following letter such as the A of "Abc".
  const std::string expected(
      "\x04\x00\x00\x00"
      "Abc"
      "\x03\x00\x00\x00"
      "a\0b\0c\0"
      "\x00\x00\x00\x00"
      "\x02\x00\x00\x00"
      "\xac\xe9"
      "\xfe"
      "\x34\x12"
      "\xfe\xff\xff\xff"
      "\xd0\xc0\xb0\xa0"
      "\x00\x00\x80\x3f"
      "\x02\x00\x00\x00"
      "ab",
      48);
  EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST(FileWriteStream, AFileThatCannotBeCreatedIgnoresWrites) {
  TempDir dir;
  // The stream does not create missing parent folders, whereas qzSaveFile does.
  qzFileWriteStream out(qzWideFromUtf8(dir.File("missing/folder/out.bin")));
  EXPECT_FALSE(out.IsOpen());
  out.WriteInt(5);
  out.WriteString(u"text");
  out.Flush();
  EXPECT_EQ(out.Tell(), 0u);
}

TEST(MemoryWriteStream, HoldsTheSameBytesAFileWouldAndZeroFillsSeekGaps) {
  qzMemoryWriteStream out;
  out.WriteString(u"ab");
  out.WriteShort(0x1234);
  // The writes so far end at 8, so bytes 8 and 9 are the gap that must read as zero.
  out.Seek(10);
  out.WriteByte(7);
  out.Seek(0);
  out.WriteByte(3);  // overwrites in place, keeps the length
  const std::vector<uint8_t> expected = {3, 0, 0, 0, 'a', 'b', 0x34, 0x12, 0, 0, 7};
  EXPECT_EQ(out.Bytes(), expected);
  EXPECT_EQ(out.Tell(), 1u);
}

// A save must never leave half a file: the old one stays until the new one is
// whole on the disk, and a failed save says why and changes nothing.
TEST(SaveFile, ReplacesTheFileWholeWhateverItsLetterCaseAndMakesMissingFolders) {
  TempDir dir;
  ASSERT_EQ(std::system(("mkdir -p '" + dir.File("Misc") + "' && printf old > '" + dir.File("Misc/Config.OVS") +
                         "' && printf stale > '" + dir.File("Misc/Config.OVS.tmp") + "'")
                            .c_str()),
            0);
  const std::vector<uint8_t> bytes = {'n', 'e', 'w', 0, 1};
  // Starts non-empty to prove that a successful save clears the reason.
  std::string reason = "unset";
  EXPECT_TRUE(qzSaveFile(qzWideFromUtf8(dir.File("MISC\\config.ovs")), bytes, &reason));
  EXPECT_EQ(reason, "");
  EXPECT_EQ(ReadFileBytes(dir.File("Misc/Config.OVS")), std::string("new\0\1", 5));
  EXPECT_EQ(ReadFileBytes(dir.File("Misc/Config.OVS.tmp")), "");  // the leftover copy became the file

  EXPECT_TRUE(qzSaveFile(qzWideFromUtf8(dir.File("Players\\Deep\\Profile.OVS")), bytes));
  EXPECT_EQ(ReadFileBytes(dir.File("Players/Deep/Profile.OVS")), std::string("new\0\1", 5));
}

TEST(SaveFile, AFailedSaveKeepsTheOldFileAndSaysWhy) {
  TempDir dir;
  ASSERT_EQ(
      std::system(("mkdir -p '" + dir.File("Folder.OVS") + "' && printf old > '" + dir.File("File") + "'").c_str()), 0);
  struct Case {
    const char* path;
    const char* reasonHas;
  };
  const Case cases[] = {
      {"Folder.OVS", "is not a regular file"},  // a folder in the way is never replaced
      {"File/Inside.OVS", "cannot"},            // a file where a folder should be
      {"", "no file name"},
  };
  for (const Case& c : cases) {
    std::string reason;
    // The empty case bypasses dir.File so that the name arrives empty, not joined to the temporary
    // folder.
    EXPECT_FALSE(qzSaveFile(qzWideFromUtf8(*c.path ? dir.File(c.path) : ""), {1, 2, 3}, &reason)) << c.path;
    EXPECT_NE(reason.find(c.reasonHas), std::string::npos) << c.path << ": " << reason;
  }
  EXPECT_EQ(ReadFileBytes(dir.File("File")), "old");
}
