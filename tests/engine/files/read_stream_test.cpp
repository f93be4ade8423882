/*
 * Checks the binary readers: typed little-endian reads, counted strings, seeking, and the text
 * that explains a refusal. The parameterized tests run over a memory stream and a file stream,
 * which must behave alike; the plain tests cover missing and empty files, the round trip through
 * the write stream, and the file stream's read-ahead. Typed reads past the end deliver zeroes and
 * set Overrun, so a reader may check once after several reads, while a plain Read just returns how
 * many bytes it got.
 */
#include "engine/files/read_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/files/write_stream.h"
#include "tests/support/temp_dir.h"

namespace {

// Every kind of stream over the same bytes must read the same.
class StreamKinds : public ::testing::TestWithParam<const char*> {
 protected:
  // A parameter other than memory gives a file stream, so a new kind needs its own branch here.
  std::unique_ptr<qzReadStream> Over(const std::string& bytes) {
    if (std::string(GetParam()) == "memory")
      return std::make_unique<qzMemoryReadStream>(u"bytes", bytes.data(), static_cast<int32_t>(bytes.size()));
    const std::string path = dir_.File("data" + std::to_string(files_++) + ".bin");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is opened for reading.
    std::ofstream(path, std::ios::binary) << bytes;
    return std::make_unique<qzFileReadStream>(qzWideFromUtf8(path));
  }
  TempDir dir_;
  // Numbers the files, so that a second stream in the same test gets data1.bin and does not
  // overwrite the first one's data0.bin.
  int files_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Streams, StreamKinds, ::testing::Values("memory", "file"));

TEST_P(StreamKinds, TypedReadsAreLittleEndian) {
  // One literal per field: a byte, two shorts, an int, a float and an int, 1 + 2 + 2 + 4 + 4 + 4 =
  // 17 bytes. The length is passed because the bytes contain zeroes.
  const std::string bytes(
      "\xfe"
      "\x34\x12"
      "\xff\xff"
      "\xfe\xff\xff\xff"
      "\x00\x00\x80\x3f"
      "\x78\x56\x34\x12",
      17);
  auto in = Over(bytes);
  EXPECT_EQ(in->Size(), 17);
  // Bytes are unsigned, so 0xFE is 254, while shorts and ints carry a sign.
  EXPECT_EQ(in->ReadByte(), 0xFE);
  EXPECT_EQ(in->ReadShort(), 0x1234);
  EXPECT_EQ(in->ReadShort(), -1);
  EXPECT_EQ(in->ReadInt(), -2);
  // The bytes 00 00 80 3f make 0x3F800000, which is 1.0 as an IEEE float.
  EXPECT_EQ(in->ReadFloat(), 1.0f);
  int32_t value = 0;
  EXPECT_EQ(in->ReadIntTo(&value), &value);
  EXPECT_EQ(value, 0x12345678);
  EXPECT_EQ(in->Tell(), 17);
  // Ending exactly at the last byte is not an overrun.
  EXPECT_FALSE(in->Overrun());
}

struct StringCase {
  const char* label;
  std::string bytes;
  // Chooses ReadWideString, whose count is in two-byte units, instead of ReadString.
  bool wide;
  qzWideString text;
  bool overrun;
};

TEST_P(StreamKinds, StringsAreBoundedByWhatRemains) {
  // A count that does not fit gives an empty text, not the part that is there. In the row past 2
  // GB the count 0x40000000 doubles to 0x80000000, which is negative as a 32-bit int, so a bounds
  // check on that product would let it pass. Some literals are split before abc because a hex
  // escape would take a, b and c as further digits.
  const StringCase cases[] = {
      {"empty", std::string("\0\0\0\0", 4), false, u"", false},
      {"ascii", std::string("\3\0\0\0abc", 7), false, u"abc", false},
      // Each byte is the character of the same value.
      {"high byte", std::string("\2\0\0\0\xe9\x80", 6), false, u"\u00e9\u0080", false},
      {"wide empty", std::string("\0\0\0\0", 4), true, u"", false},
      {"wide", std::string("\2\0\0\0a\0\xac\x20", 8), true, u"a\u20ac", false},
      {"count past the end", std::string("\5\0\0\0abc", 7), false, u"", true},
      {"count one past the end", std::string("\4\0\0\0abc", 7), false, u"", true},
      {"negative count",
       std::string("\xff\xff\xff\xff"
                   "abc",
                   7),
       false, u"", true},
      {"huge count",
       std::string("\xff\xff\xff\x7f"
                   "abc",
                   7),
       false, u"", true},
      {"wide count past the end", std::string("\2\0\0\0a\0b", 7), true, u"", true},
      {"wide count doubling past 2 GB",
       std::string("\0\0\0\x40"
                   "abcd",
                   8),
       true, u"", true},
      {"count cut short", std::string("\3\0", 2), false, u"", true},
  };
  for (const StringCase& c : cases) {
    auto in = Over(c.bytes);
    const qzWideString text = c.wide ? in->ReadWideString() : in->ReadString();
    EXPECT_EQ(text, c.text) << c.label;
    EXPECT_EQ(in->Overrun(), c.overrun) << c.label;
  }
}

TEST_P(StreamKinds, ReadingPastTheEndDeliversWhatIsLeftAndZeroes) {
  auto in = Over(std::string("\x11\x22\x33", 3));
  EXPECT_EQ(in->ReadInt(), 0x332211) << "the missing byte reads as zero";
  EXPECT_TRUE(in->Overrun());
  EXPECT_EQ(in->ReadShort(), 0);
  EXPECT_EQ(in->Remaining(), 0);

  auto raw = Over("abc");
  char buffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(raw->Read(buffer, 6), 3);
  EXPECT_EQ(std::string(buffer, 6), "abcxxx") << "a plain Read leaves the rest alone";
  // A short plain Read reports itself by its count and leaves the overrun flag unset.
  EXPECT_FALSE(raw->Overrun());
  EXPECT_EQ(raw->Read(buffer, 6), 0);
}

TEST_P(StreamKinds, SeekFromEachOrigin) {
  auto in = Over("0123456789");
  struct Step {
    int32_t offset;
    int origin;
    int32_t position;
  };
  // The steps build on each other, with origin 0 for the start, 1 for the current place and 2 for
  // the end of the ten bytes: 4, then 4 + 2 = 6, 10 - 3 = 7, 7 - 7 = 0, and 10.
  const Step steps[] = {{4, 0, 4}, {2, 1, 6}, {-3, 2, 7}, {-7, 1, 0}, {0, 2, 10}};
  for (const Step& s : steps) {
    EXPECT_EQ(in->Seek(s.offset, s.origin), 0);
    EXPECT_EQ(in->Tell(), s.position) << s.offset << " from " << s.origin;
  }
  in->Seek(0, 0);
  in->Skip(8);
  EXPECT_EQ(in->ReadByte(), '8');
  EXPECT_NE(in->Seek(-1, 0), 0) << "no position before the start";
}

TEST_P(StreamKinds, ReadBufferFillsAByteBlock) {
  auto in = Over("abcd");
  // An unnamed local type: ReadBuffer needs nothing of this block but its data and size members.
  struct {
    uint8_t* data;
    int32_t size;
  } block;
  uint8_t storage[6];
  block.data = storage;
  block.size = 6;
  // Four bytes arrive and the last two are zeroed, as with typed reads and unlike a plain Read.
  in->ReadBuffer(block);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), 6), std::string("abcd\0\0", 6));
  EXPECT_TRUE(in->Overrun());
}

// A refused file says why and where: the first reason with the offset of
// the field that lies, so a person can find it in a hex view.
TEST_P(StreamKinds, RefusalsKeepTheFirstReasonAndWhereTheField) {
  struct Case {
    const char* label;
    std::string bytes;
    std::function<bool(qzReadStream&)> read;  // false when the reader refused
    // The text Why has to return; empty means that the reader must accept the bytes.
    std::string tail;
  };
  const std::string eight("\1\0\0\0\7\0\0\0", 8);
  // Refuse returns false, so a reader can end with a condition or else a refusal. It points at the
  // start of the field read last: after two ints the count 7 is reported at byte 4, although the
  // stream already stands at 8.
  const Case cases[] = {
      {"nothing refused", eight, [](qzReadStream& s) { return s.ReadInt() + s.ReadInt() == 8; }, ""},
      {"an int cut short", std::string("\1\0\0\0\7\0", 6),
       [](qzReadStream& s) {
         // The second int finds two of its four bytes and is reported at 4, where it starts, not
         // at 6, where the data ends.
         s.ReadInt();
         s.ReadInt();
         return !s.Overrun();
       },
       ": the file ends early (at byte 4)"},
      {"a lying string count", std::string("\1\0\0\0\x09\0\0\0abc", 11),
       [](qzReadStream& s) {
         s.ReadInt();
         // The place is that of the count and not of the characters. Of the 11 bytes 8 are read by
         // then, which leaves 3.
         s.ReadString();
         return !s.Overrun();
       },
       ": a string of 9 characters does not fit in the 3 bytes left (at byte 4)"},
      {"a negative wide count", std::string("\xfe\xff\xff\xff", 4),
       [](qzReadStream& s) {
         s.ReadWideString();
         return !s.Overrun();
       },
       ": a string of -2 characters does not fit in the 0 bytes left (at byte 0)"},
      {"a field the reader refuses", eight,
       [](qzReadStream& s) {
         s.ReadInt();
         const int32_t count = s.ReadInt();
         return count < 5 || s.Refuse("the count %d is more than %d", count, 4);
       },
       ": the count 7 is more than 4 (at byte 4)"},
      {"a record refused where it starts", eight,
       [](qzReadStream& s) {
         // The fault lies in both ints together, so the place is passed in; Refuse would have
         // pointed at byte 4.
         s.ReadInt();
         s.ReadInt();
         return s.RefuseAt(0, "the pair does not add up");
       },
       ": the pair does not add up (at byte 0)"},
      {"the first reason stays", std::string("\1\0\0\0\7\0", 6),
       [](qzReadStream& s) {
         s.ReadInt();
         // Comes out as 7, as the missing bytes read as zero. The refusal that follows must not
         // replace the first reason.
         const int32_t count = s.ReadInt();
         return s.Overrun() ? s.Refuse("the count %d is wrong", count) : true;
       },
       ": the file ends early (at byte 4)"},
      {"a plain read moves the place on", std::string("abcd\1\0\0\0\xff", 9),
       [](qzReadStream& s) {
         char skipped[4];
         // Four raw bytes and an int put the flag at byte 8.
         s.Read(skipped, 4);
         s.ReadInt();
         return s.ReadByte() == 0 || s.Refuse("a flag is %d", 255);
       },
       ": a flag is 255 (at byte 8)"},
      {"a tag", std::string("QZ2\0\0\0\0\0\0\0", 10), [](qzReadStream& s) { return s.ReadTag("QZ2", 10); }, ""},
      {"another tag", std::string("QZ3\0\0\0\0\0\0\0", 10), [](qzReadStream& s) { return s.ReadTag("QZ2", 10); },
       ": it does not start with \"QZ2\" (at byte 0)"},
      {"a file shorter than a header", std::string("QZ2\0", 4),
       [](qzReadStream& s) { return s.ReadTag("QZ2", 10) || s.Tell() != 0; },
       ": it holds 4 bytes, fewer than a header (at byte 0)"},
  };
  // The reader's own result, the text and the refusal flag have to agree. In the short header row
  // the reader would also return true if the place had moved, so the row passes only when a
  // refused tag leaves the stream at 0.
  for (const Case& c : cases) {
    auto in = Over(c.bytes);
    EXPECT_EQ(c.read(*in), c.tail.empty()) << c.label;
    EXPECT_EQ(qzWideToUtf8(in->Why()), c.tail) << c.label;
    EXPECT_EQ(in->Refusal().Refused(), !c.tail.empty()) << c.label;
  }
}

// Without a file there is no offset, so the text ends without one. An empty stream and a file
// stream on a missing path give the same words.
TEST(ReadStream, AMissingFileHasNoPlaceToPointAt) {
  qzEmptyReadStream none(u"Models\\None.QZM");
  EXPECT_FALSE(none.ReadTag("QZ2", 10));
  EXPECT_EQ(qzWideToUtf8(none.Why()), ": the file is missing");
  TempDir dir;
  qzFileReadStream missing(qzWideFromUtf8(dir.File("none.bin")));
  EXPECT_FALSE(missing.ReadTag("QZ2", 10));
  EXPECT_EQ(qzWideToUtf8(missing.Why()), ": the file is missing");
}

TEST(ReadStream, StringsWrittenByTheWriteStreamReadBack) {
  TempDir dir;
  const std::string path = dir.File("strings.bin");
  // None of these characters is above U+00FF, so they survive being stored as one byte each; the
  // euro sign, U+20AC, keeps only 0xAC.
  const qzWideString latin = u"caf\u00e9 \u00ff\u0080";
  {
    qzFileWriteStream out(qzWideFromUtf8(path));
    out.WriteString(latin);
    out.WriteWideString(u"\u4e2d\u6587");
    out.WriteString(u"\u20ac");  // only the low byte is stored
  }
  qzFileReadStream in(qzWideFromUtf8(path));
  EXPECT_EQ(in.ReadString(), latin);
  EXPECT_EQ(in.ReadWideString(), u"\u4e2d\u6587");
  EXPECT_EQ(in.ReadString(), u"\u00ac");
  // Nothing left over shows that writer and reader agree on the length of each string.
  EXPECT_EQ(in.Remaining(), 0);
}

TEST(ReadStream, FileStreamsOfEmptyMissingAndFolderPaths) {
  TempDir dir;
  std::ofstream(dir.File("empty.bin")).close();
  qzFileReadStream empty(qzWideFromUtf8(dir.File("empty.bin")));
  EXPECT_TRUE(empty.IsOpen());
  // An existing file without bytes has size 0; a path that cannot be opened as a file has -1.
  EXPECT_EQ(empty.Size(), 0);

  // Linux lets a folder be opened for reading, so an open that succeeds does not yet prove that
  // there is a file.
  for (const std::string& path : {dir.File("missing.bin"), dir.Path()}) {
    qzFileReadStream none(qzWideFromUtf8(path));
    EXPECT_FALSE(none.IsOpen()) << path;
    EXPECT_EQ(none.Size(), -1) << path;
    EXPECT_EQ(none.ReadInt(), 0) << path;
  }
}

TEST(ReadStream, TheEmptyStreamDeliversZeroes) {
  qzEmptyReadStream in(u"Textures\\None.QZT");
  EXPECT_EQ(in.Name(), u"Textures\\None.QZT");
  EXPECT_EQ(in.Size(), -1);
  EXPECT_EQ(in.ReadInt(), 0);
  EXPECT_EQ(in.ReadString(), u"");
  char buffer[4] = {1, 2, 3, 4};
  // Here even a plain Read clears the buffer while returning 0, unlike the memory and file
  // streams, which leave unread bytes alone.
  EXPECT_EQ(in.Read(buffer, 4), 0);
  EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
  in.Seek(10, 0);
  EXPECT_EQ(in.Tell(), 0);
}

}  // namespace

// File streams read ahead a block at a time: reads and seeks that cross the
// block's edges, land inside or outside it, or outgrow it deliver the file's
// bytes at the right place.
TEST(ReadStream, FileReadsAcrossTheReadAheadBlockDeliverTheFilesBytes) {
  TempDir dir;
  const std::string path = dir.File("blocks.bin");
  // Taken from the stream so that the steps still meet the block's edges when its size changes.
  const int32_t kBlock = qzFileReadStream::kBlockBytes;
  std::string bytes(static_cast<size_t>(3 * kBlock + 123), '\0');
  // The term i * 7 alone repeats after 256 bytes. Adding i / 251 shifts it, so byte 0 is 0 but
  // byte 256 is 1, which helps to show data taken from a wrong place.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  std::ofstream(path, std::ios::binary) << bytes;
  const int32_t size = static_cast<int32_t>(bytes.size());

  struct Step {
    // Ignored when origin is -1.
    int32_t offset;
    int origin;  // -1: no seek
    int32_t read;
    int32_t at;  // where the read starts
  };
  // Each step starts from where the one before ended: 3 bytes and kBlock - 5 more end at kBlock -
  // 2, the next 10 end at kBlock + 8, and -20 from there leads to kBlock - 12. A changed read
  // length therefore shifts the later places up to the next absolute seek.
  const Step steps[] = {
      {0, -1, 3, 0},                    // from a fresh block
      {0, -1, kBlock - 5, 3},           // to just short of its end
      {0, -1, 10, kBlock - 2},          // across into the next block
      {-20, 1, 7, kBlock - 12},         // back before the block
      {0, -1, 2 * kBlock, kBlock - 5},  // larger than a block
      {5, 0, 1, 5},                     // far back
      {5, 0, 2, 5},                     // back inside the block
      {kBlock + 1, 1, 4, kBlock + 8},   // ahead past the block
      {-1, 2, 4, size - 1},             // the last byte only
      {0, -1, 4, size},                 // nothing at the end
  };
  qzFileReadStream in(qzWideFromUtf8(path));
  for (const Step& s : steps) {
    if (s.origin >= 0) ASSERT_EQ(in.Seek(s.offset, s.origin), 0) << s.at;
    // Tell must give the reader's place, not the point up to which the stream has read ahead.
    ASSERT_EQ(in.Tell(), s.at);
    // Filled with a marker so that bytes written beyond the count can be seen.
    std::string got(static_cast<size_t>(s.read), '\x5A');
    const int32_t count = in.Read(got.data(), s.read);
    // From the last byte min(4, 1) = 1 byte can come, and at the end none.
    const int32_t expected = std::min(s.read, size - s.at);
    ASSERT_EQ(count, expected) << "at " << s.at;
    EXPECT_EQ(got.substr(0, static_cast<size_t>(count)),
              bytes.substr(static_cast<size_t>(s.at), static_cast<size_t>(count)))
        << "at " << s.at;
    EXPECT_EQ(got.substr(static_cast<size_t>(count)), std::string(static_cast<size_t>(s.read - count), '\x5A'))
        << "what was not read stays as it was";
    // The place moves by the bytes delivered, not by the bytes asked for.
    EXPECT_EQ(in.Tell(), s.at + count);
  }
}
