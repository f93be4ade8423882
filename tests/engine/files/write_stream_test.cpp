#include "engine/files/write_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

TEST(FileWriteStream, TypedWritesHaveTheirExactBytes) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  {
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
    out.WriteString(u"abcdef", 2);
    EXPECT_EQ(out.Tell(), 48u);
    out.Seek(0);
    out.WriteByte(4);
    out.Skip(3);
    out.WriteByte('A');
    out.Flush();
  }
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
  qzFileWriteStream out(qzWideFromUtf8(dir.File("missing/folder/out.bin")));
  EXPECT_FALSE(out.IsOpen());
  out.WriteInt(5);
  out.WriteString(u"text");
  out.Flush();
  EXPECT_EQ(out.Tell(), 0u);
}
