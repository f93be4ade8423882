/*
 * Checks that members of zip archives can be found, read and searched through a qzArchiveSource.
 * The tests build their archives in a game folder with the zip tool or Python's zipfile, open them
 * as a source and compare what the streams return with unzip's output or with bytes generated
 * again from the same seed. Later tests patch header fields in finished archives and then check
 * three things: which members still open, how much they return and which log lines appear.
 */
#include "engine/files/archive_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "engine/files/language.h"
#include "tests/engine/files/files_fixture.h"

namespace {

// Bytes that deflate partly: runs of text between stretches of noise.
std::string MemberBytes(size_t size, uint32_t seed) {
  // The result depends on size and seed alone, so a test can produce the expected bytes again
  // instead of reading them from disk.
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Stretches of 512 bytes alternate: 0 to 511 repeat the 14-character text, 512 to 1023 are
    // noise, and so on. The noise comes from bits 16 to 23 because the low bits of such a
    // generator repeat after short periods.
    bytes[i] = (i / 512) % 2 ? static_cast<char>(seed >> 16) : "street racing "[i % 14];
  }
  return bytes;
}

class ArchiveSource : public GameFolderTest {
 protected:
  // A tree zipped by Info-ZIP: deflated members, one stored, mixed-case
  // names and folder entries.
  void ZipTree(const std::string& options = "") {
    Write("src/Textures/Road.QZT", MemberBytes(200000, 1));
    Write("src/Misc/English.QZL", "QZ2 language");
    Write("src/Models/Cars/Van.QZM", MemberBytes(5000, 2));
    Write("src/Audio/Boom.WAV", MemberBytes(70000, 3));
    // An empty folder leaves nothing but its folder entry in the archive, which is how the key
    // MAPS comes about.
    std::filesystem::create_directories(Path("src/Maps"));
    // The second call appends to the same archive and stores its file uncompressed. It names the
    // file itself and not the folder, so Audio gets no folder entry.
    Run("cd src && zip -q -r " + options + " ../Data.QZP Textures Misc Models Maps && zip -q -0 " + options +
        " ../Data.QZP Audio/Boom.WAV");
  }

  std::string Member(const qzArchiveSource& source, const qzWideString& path, int32_t block = 1000) {
    std::unique_ptr<qzReadStream> stream(source.Open(path));
    // The marker sets a member that cannot be opened apart from one that is empty.
    return stream ? ReadAll(*stream, block) : "<none>";
  }

  // Runs a Python script in the game folder (zipfile writes what Info-ZIP cannot).
  void Python(const std::string& script) { Run("/usr/bin/python3 - <<'PYTHON'\n" + script + "\nPYTHON"); }
};

TEST_F(ArchiveSource, InfoZipMembersReadAsUnzipPrintsThem) {
  for (const char* options : {"", "-fz"}) {  // -fz: the zip64 format
    SCOPED_TRACE(options);
    ZipTree(options);
    // The file on disk is Data.QZP, so this also shows that the archive's own name is matched
    // whatever its case.
    qzArchiveSource source(u"data.qzp");
    const struct {
      const char16_t* path;
      const char* member;
    } cases[] = {
        {u"Textures\\Road.QZT", "Textures/Road.QZT"}, {u"textures\\road.qzt", "Textures/Road.QZT"},
        {u"MISC\\ENGLISH.QZL", "Misc/English.QZL"},   {u"Models\\Cars\\Van.QZM", "Models/Cars/Van.QZM"},
        {u"Audio\\Boom.WAV", "Audio/Boom.WAV"},  // stored
    };
    for (const auto& c : cases) {
      const std::string expected = Run(std::string("unzip -p Data.QZP ") + c.member);
      ASSERT_FALSE(expected.empty());
      const std::string got = Member(source, c.path);
      // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not 200000 bytes of
      // content.
      EXPECT_TRUE(got == expected) << c.member << ": " << got.size() << " bytes, not " << expected.size();
      std::unique_ptr<qzReadStream> stream(source.Open(c.path));
      EXPECT_EQ(stream->Size(), static_cast<int32_t>(expected.size()));
      // The name is the path as the caller wrote it, not the spelling stored in the archive.
      EXPECT_EQ(stream->Name(), c.path);
    }
    // zip adds to an archive that exists, so the next round needs a clean start to write its
    // entries with its own options.
    std::filesystem::remove(Path("Data.QZP"));
  }
}

TEST_F(ArchiveSource, KeysAreUpperCaseWithBackslashes) {
  ZipTree();
  qzArchiveSource source(u"Data.QZP");
  std::set<qzWideString> keys;
  for (const auto& entry : source.Index()) keys.insert(entry.first);
  // Folder entries lose their trailing slash, as "Maps/" becomes MAPS. The sets make the
  // comparison independent of the order of the index.
  const std::set<qzWideString> expected = {u"AUDIO\\BOOM.WAV",       u"MAPS",     u"MISC",
                                           u"MISC\\ENGLISH.QZL",     u"MODELS",   u"MODELS\\CARS",
                                           u"MODELS\\CARS\\VAN.QZM", u"TEXTURES", u"TEXTURES\\ROAD.QZT"};
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(source.CanRead(u"Maps")) << "a folder entry is found by its name";
  EXPECT_TRUE(source.CanRead(u"textures\\road.qzt"));
  EXPECT_FALSE(source.CanRead(u"Textures/Road.QZT")) << "a path written with / is not found";
  EXPECT_EQ(source.Open(u"Textures/Road.QZT"), nullptr);
  EXPECT_FALSE(source.CanWrite(u"Textures\\Road.QZT"));
}

TEST_F(ArchiveSource, AnArchiveBelowALongFolderPathIsIndexed) {
  std::string deep = ".";
  // Five names of 60 characters with a slash each, behind the leading dot, make a path of 306
  // characters.
  for (int i = 0; i < 5; ++i) deep += "/" + std::string(60, static_cast<char>('a' + i));
  Write(deep + "/zip/Misc/English.QZL", "english");
  Run("cd '" + deep + "/zip' && zip -q ../Data.QZP Misc/English.QZL");
  // The source is then opened by a bare file name, so the long path comes from the current folder.
  ASSERT_EQ(chdir(deep.c_str()), 0);
  LogCapture log;
  qzArchiveSource source(u"Data.QZP");
  EXPECT_EQ(Member(source, u"Misc\\English.QZL"), "english") << "a folder path of over 300 characters";
  EXPECT_TRUE(log.lines.empty()) << log.All();
}

TEST_F(ArchiveSource, MemberNamesAreUtf8WithTheFlagAndCp437Without) {
  // The raw string leaves the escapes for Python to interpret. The placeholder X is swapped for
  // the byte 0x82 after writing; one byte replaces one byte, so the offsets stored in the archive
  // stay right.
  Python(R"(
import zipfile
with zipfile.ZipFile('Data.QZP', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('Voix/\u00c9t\u00e9/Caf\u00e9.wav', b'utf8 name')   # flag 0x800
    z.writestr('Misc/cafX.txt', b'cp437 name')
data = open('Data.QZP', 'rb').read().replace(b'cafX.txt', b'caf\x82.txt')  # 0x82 is e-acute in CP437
open('Data.QZP', 'wb').write(data)
)");
  qzArchiveSource source(u"Data.QZP");
  // The accented capital and the small accented letters keep their form in the key, so a path must
  // give them exactly as stored.
  EXPECT_TRUE(source.CanRead(u"VOIX\\\u00c9T\u00e9\\CAF\u00e9.WAV")) << "only a-z are upper-cased";
  EXPECT_EQ(Member(source, u"voix\\\u00c9t\u00e9\\caf\u00e9.wav"), "utf8 name");
  EXPECT_EQ(Member(source, u"Misc\\Caf\u00e9.txt"), "cp437 name");
}

TEST_F(ArchiveSource, EveryHighByteOfAnUnflaggedNameIsItsCp437Character) {
  // Python's cp437 codec is the oracle: one member per byte 0x80-0xFF, and
  // the name each byte must become, written as UTF-8 beside the archive.
  Python(R"(
import zipfile
names = ['Misc/%02X.txt' % b for b in range(0x80, 0x100)]
with zipfile.ZipFile('Data.QZP', 'w') as z:
    for name in names:
        z.writestr(name, name[5:7])
data = open('Data.QZP', 'rb').read()
with open('expected.txt', 'w', encoding='utf-8') as expected:
    for b in range(0x80, 0x100):
        data = data.replace(b'Misc/%02X.txt' % b, b'Misc/' + bytes([b]) + b'_.txt')
        expected.write('%02X Misc\\%s_.txt\n' % (b, bytes([b]).decode('cp437')))
open('Data.QZP', 'wb').write(data)
)");
  // In the script the underscore fills the place of the second hex digit: "80" becomes the byte
  // 0x80 and "_", so names keep their length and the archive's offsets stay valid.
  qzArchiveSource source(u"Data.QZP");
  std::istringstream expected(Run("cat expected.txt"));
  std::string line;
  int members = 0;
  while (std::getline(expected, line)) {
    // A line holds two hex digits, a space and the path from position 3. The digits are also the
    // member's content, so a name mapped to the wrong character either fails to open or returns
    // another member's digits.
    const std::string hex = line.substr(0, 2);
    EXPECT_EQ(Member(source, qzWideFromUtf8(line.substr(3))), hex) << line;
    ++members;
  }
  // 0x80 to 0xFF are 128 values; the count keeps an empty or short list from passing unnoticed.
  EXPECT_EQ(members, 128);
}

TEST_F(ArchiveSource, TheFirstOfTwoEntriesWithOneKeyWins) {
  // The first pair differs in case alone, the second in its separator. Both differences vanish in
  // the key, so the two entries of a pair compete for one place in the index.
  Python(R"(
import zipfile
with zipfile.ZipFile('Data.QZP', 'w') as z:
    z.writestr('Maps/World.QZW', b'first')
    z.writestr('MAPS/world.qzw', b'second')
    z.writestr('Maps\\Other.QZW', b'third')
    z.writestr('Maps/Other.QZW', b'fourth')
)");
  qzArchiveSource source(u"Data.QZP");
  EXPECT_EQ(Member(source, u"Maps\\World.QZW"), "first");
  EXPECT_EQ(Member(source, u"MAPS\\OTHER.QZW"), "third");
}

TEST_F(ArchiveSource, SeekingWithinADeflatedMember) {
  ZipTree();
  qzArchiveSource source(u"Data.QZP");
  const std::string bytes = MemberBytes(200000, 1);
  std::unique_ptr<qzReadStream> in(source.Open(u"Textures\\Road.QZT"));
  ASSERT_NE(in, nullptr);
  // 7777 does not divide 200000, so the last read is a short one.
  EXPECT_TRUE(ReadAll(*in, 7777) == bytes);
  EXPECT_EQ(in->Tell(), 200000);
  EXPECT_EQ(in->Seek(0, 0), 0);
  EXPECT_TRUE(ReadAll(*in, 65536) == bytes) << "reading again after seeking back to the start";
  const struct {
    int32_t offset;
    int origin;
    int32_t position;
  } steps[] = {{150000, 0, 150000}, {-100004, 1, 50000}, {-10, 2, 199990}, {1234, 0, 1234}, {69996, 1, 71234}};
  // Each step reads four bytes after seeking.
  for (const auto& s : steps) {
    EXPECT_EQ(in->Seek(s.offset, s.origin), 0);
    EXPECT_EQ(in->Tell(), s.position);
    char four[4];
    ASSERT_EQ(in->Read(four, 4), 4);
    EXPECT_EQ(std::string(four, 4), bytes.substr(static_cast<size_t>(s.position), 4)) << s.position;
  }
  in->Seek(196, 0);
  // The lowest byte comes first. Position 196 is 14 times 14, where the text begins anew, so the
  // bytes of "stre" give 0x65727473. Going through uint8_t avoids sign extension, and the last
  // byte is widened so that the shift by 24 stays unsigned.
  const uint32_t expected = static_cast<uint8_t>(bytes[196]) | static_cast<uint8_t>(bytes[197]) << 8 |
                            static_cast<uint8_t>(bytes[198]) << 16 |
                            static_cast<uint32_t>(static_cast<uint8_t>(bytes[199])) << 24;
  EXPECT_EQ(static_cast<uint32_t>(in->ReadInt()), expected);
  EXPECT_NE(in->Seek(-1, 0), 0);
  EXPECT_NE(in->Seek(10, 2), 0) << "no position past the end";
}

// Member streams take up the archive handles that earlier streams left (an
// archive opened anew for each member cost a search of its end records):
// streams open at the same time, on several threads, and streams that
// outlive their source still read their own member's bytes.
TEST_F(ArchiveSource, StreamsShareNoHandleWhileOpenAndOutliveTheirSource) {
  ZipTree();
  const std::string road = MemberBytes(200000, 1), boom = MemberBytes(70000, 3), van = MemberBytes(5000, 2);
  auto source = std::make_unique<qzArchiveSource>(u"Data.QZP");
  // Repeated so that later rounds open their streams after earlier ones have been closed and left
  // their handles.
  for (int round = 0; round < 3; ++round) {
    std::unique_ptr<qzReadStream> a(source->Open(u"Textures\\Road.QZT")), b(source->Open(u"Audio\\Boom.WAV"));
    ASSERT_TRUE(a && b);
    std::string gotA, gotB;
    char block[997];
    // The two streams take turns in blocks of 997 bytes; a shared read position would mix their
    // contents. The loop runs until neither returns anything, so the shorter member is read past
    // its end many times while the longer one goes on.
    for (int32_t n = 1; n > 0;) {
      n = a->Read(block, sizeof block);
      // A negative result would turn into a huge length in the cast, so it is raised to 0 first.
      gotA.append(block, static_cast<size_t>(std::max(n, 0)));
      const int32_t m = b->Read(block, sizeof block);
      gotB.append(block, static_cast<size_t>(std::max(m, 0)));
      n = std::max(n, m);
    }
    EXPECT_TRUE(gotA == road) << "round " << round;
    EXPECT_TRUE(gotB == boom) << "round " << round;
  }
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        // Adding the thread's number makes neighbouring threads start on different members, one
        // deflated and one stored.
        const bool even = (i + t) % 2 == 0;
        std::unique_ptr<qzReadStream> in(source->Open(even ? u"Models\\Cars\\Van.QZM" : u"Audio\\Boom.WAV"));
        // Failures are counted in an atomic and judged after the threads have been joined.
        if (!in || ReadAll(*in, 4096) != (even ? van : boom)) ++wrong;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  std::unique_ptr<qzReadStream> last(source->Open(u"Textures\\Road.QZT"));
  // The stream is already open but has read nothing yet, so the whole member is read without its
  // source.
  source.reset();
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(ReadAll(*last, 65536) == road) << "read after its source went";
}

TEST_F(ArchiveSource, AMissingArchiveIsSilentAndAnEmptyOneHasNothing) {
  LogCapture log;
  qzArchiveSource missing(u"Data.QZP");
  EXPECT_TRUE(missing.Index().empty());
  EXPECT_EQ(missing.Open(u"Misc\\English.QZL"), nullptr);
  // An archive closed without members is valid, unlike the zero-byte file among the damaged ones,
  // which is reported.
  Python("import zipfile\nzipfile.ZipFile('Data.QZP', 'w').close()");
  qzArchiveSource empty(u"Data.QZP");
  EXPECT_TRUE(empty.Index().empty());
  EXPECT_TRUE(log.lines.empty()) << log.All();
}

// Damaged archives: each is refused or cut short with a line naming it, and
// whatever still reads stays within the member's declared size.
TEST_F(ArchiveSource, DamagedArchivesAreRefusedOrCutShort) {
  // Deflate expands a byte to about 1032 at best, so 1 MB needs roughly 1 KB of packed data: A.BIN
  // has about 10 KB, C.BIN a few dozen bytes. Broken.QZP loses the signature of its second
  // directory entry, which leaves one member indexed. Wiped.QZP keeps its directory but loses the
  // local headers and data, and Far.QZP has local header offsets far beyond the file, so their
  // three members are indexed and none opens.
  const struct {
    const char* name;
    const char* damage;  // Python turning the bytes d of a three-member archive into the damaged ones
    const char* logged;  // a line holding this, or none for ""
    int indexed;         // keys indexed afterwards
    int opened;          // members that still open
  } cases[] = {
      {"Empty.QZP", "d = b''", "Empty.QZP is not a readable archive", 0, 0},
      {"Noise.QZP", "d = bytes(range(256)) * 8", "Noise.QZP is not a readable archive", 0, 0},
      {"Cut.QZP", "d = d[:-30]", "Cut.QZP is not a readable archive", 0, 0},
      {"Broken.QZP", "d = d[:central(1)] + b'XX' + d[central(1) + 2:]", "Broken.QZP is damaged; 1 members indexed", 1,
       1},
      // Every size of 10000 becomes 1 MB: the noise deflated could hold that
      // much, the stored noise and the deflated run of one letter cannot.
      {"Lying.QZP", "d = d.replace(struct.pack('<I', 10000), struct.pack('<I', 1 << 20))", "", 3, 1},
      {"Wiped.QZP", "d = bytes(30) + b'\\xaa' * (central(0) - 30) + d[central(0):]", "", 3, 0},
      {"Far.QZP", "for i in range(3): d = d[:central(i) + 42] + struct.pack('<I', 0x7fffff00) + d[central(i) + 46:]",
       "", 3, 0},
  };
  // The fixed seed makes the noise the same on every run. central(i) returns the offset of
  // directory entry i, counted from 0, in whatever d holds at that moment, so the damage lines can
  // patch entries by their position.
  std::string script = R"(
import io, random, struct, zipfile
random.seed(7)
noise = bytes(random.getrandbits(8) for _ in range(10000))
out = io.BytesIO()
with zipfile.ZipFile(out, 'w') as z:
    z.writestr('A.BIN', noise, zipfile.ZIP_DEFLATED)
    z.writestr('B.BIN', noise, zipfile.ZIP_STORED)
    z.writestr('C.BIN', b'c' * 10000, zipfile.ZIP_DEFLATED)
base = out.getvalue()
def central(i):
    at = -1
    for _ in range(i + 1):
        at = d.find(b'PK\x01\x02', at + 1)
    return at
)";
  for (const auto& c : cases)
    script += std::string("d = base\n") + c.damage + "\nopen('" + c.name + "', 'wb').write(d)\n";
  Python(script);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    qzArchiveSource source(qzWideFromUtf8(c.name));
    EXPECT_EQ(static_cast<int>(source.Index().size()), c.indexed);
    // Judged before a member is opened, so it covers the lines written while indexing; what
    // opening a damaged member logs is not part of this check.
    if (*c.logged) {
      EXPECT_TRUE(log.Saw(c.logged)) << log.All();
    } else {
      EXPECT_TRUE(log.lines.empty()) << log.All();
    }
    int opened = 0;
    for (const char16_t* name : {u"A.BIN", u"B.BIN", u"C.BIN"}) {
      std::unique_ptr<qzReadStream> in(source.Open(name));
      if (!in) continue;
      ++opened;
      // The declared size is an upper limit, not a promise: A.BIN in Lying.QZP claims 1 MB but
      // holds 10000 bytes.
      EXPECT_LE(ReadAll(*in, 4096).size(), static_cast<size_t>(in->Size()));
      in->Seek(0, 0);
      // The results of both seeks are ignored because they may fail on damaged data; what counts
      // is that the position stays within the size.
      in->Seek(5000, 1);
      EXPECT_LE(in->Tell(), in->Size());
    }
    EXPECT_EQ(opened, c.opened);
  }
}

// The process's peak resident memory in kB since the last ForgetPeak.
int64_t PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The number follows the six characters of the label; stoll skips the blanks before it and
    // stops at the unit. A missing line gives -1.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}
// Writing 5 to clear_refs sets the process's peak resident size back to its current one. The
// temporary stream is closed at the end of the statement, so the reset has happened when the
// function returns.
void ForgetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A 40-byte deflated language file whose headers claim 64 MB: its string
// count would have a reader allocate 60 million characters on the word of
// the member's size. The member is refused when it opens, with a line
// naming it, and nothing large is allocated.
TEST_F(ArchiveSource, AMemberClaimingMoreThanItsBytesHoldIsRefused) {
  // The uncompressed size stands at offset 22 of the local header and at 24 of the directory
  // entry. Both are patched, so the two headers agree with each other and the claim can be caught
  // by comparing it with the packed bytes.
  Python(R"(
import struct, zipfile
qzl = b'QZ2' + struct.pack('<iiiiii', 0, 0, 0, 1, 7, 62914560) + b'x' * 9
with zipfile.ZipFile('Data.QZP', 'w') as z:
    z.writestr('Misc/English.QZL', qzl, zipfile.ZIP_DEFLATED)
d = bytearray(open('Data.QZP', 'rb').read())
claim = struct.pack('<I', 64 << 20)
d[22:26] = claim  # the local header's size
at = d.find(b'PK\x01\x02')
d[at + 24:at + 28] = claim  # the central directory's
open('Data.QZP', 'wb').write(bytes(d))
)");
  ASSERT_LT(std::filesystem::file_size(Path("Data.QZP")), 200u);
  qzFileSystem::AddSource(new qzArchiveSource(u"Data.QZP"));
  // Indexing still accepts the member; the refusal comes when Load opens it.
  ASSERT_TRUE(qzFileSystem::Exists(u"Misc\\English.QZL"));
  qzIdNameMap table;
  // The peak is reset before the baseline is read, as an earlier, higher peak would hide what Load
  // allocates.
  ForgetPeak();
  const int64_t start = PeakKilobytes();
  LogCapture log;
  qzLanguage::Load(u"Misc\\English.QZL", &table);
  EXPECT_LT(PeakKilobytes() - start, 16 * 1024) << "kB more at the peak";
  EXPECT_EQ(table.Size(), 0u);
  // One line comes from the archive source and one from the language loader, which got no usable
  // file.
  EXPECT_EQ(log.lines.size(), 2u) << log.All();
  EXPECT_TRUE(log.Saw("qzArchiveSource: Misc\\English.QZL in Data.QZP is damaged")) << log.All();
  EXPECT_TRUE(log.Saw("Misc\\English.QZL is NOT a QZL File")) << log.All();
}

// A member whose bytes do not match its CRC reads as it is, and says so once
// it has been read to its end.
TEST_F(ArchiveSource, AMemberFailingItsCrcIsToldWhenReadToItsEnd) {
  // The CRC stands at offset 14 of the local header and 16 of the directory entry. Flipping the
  // bits of one byte in both guarantees a mismatch while the member's data stays intact.
  Python(R"(
import struct, zipfile
with zipfile.ZipFile('Data.QZP', 'w') as z:
    z.writestr('Plain.BIN', b'plain bytes ' * 100, zipfile.ZIP_STORED)
    z.writestr('Packed.BIN', b'packed bytes ' * 100, zipfile.ZIP_DEFLATED)
d = bytearray(open('Data.QZP', 'rb').read())
for signature, crc in ((b'PK\x03\x04', 14), (b'PK\x01\x02', 16)):
    at = d.find(signature)
    while at >= 0:
        d[at + crc] ^= 0xFF
        at = d.find(signature, at + 1)
open('Data.QZP', 'wb').write(bytes(d))
)");
  qzArchiveSource source(u"Data.QZP");
  for (const char16_t* name : {u"Plain.BIN", u"Packed.BIN"}) {
    SCOPED_TRACE(qzWideToUtf8(name));
    LogCapture log;
    {
      // The inner block closes this stream before the log is looked at, so neither the partial
      // read nor the closing may report anything.
      std::unique_ptr<qzReadStream> half(source.Open(name));
      ASSERT_NE(half, nullptr);
      char buffer[100];
      EXPECT_EQ(half->Read(buffer, 100), 100);
    }
    EXPECT_TRUE(log.lines.empty()) << "a member not read to its end is not checked";
    std::unique_ptr<qzReadStream> whole(source.Open(name));
    EXPECT_EQ(ReadAll(*whole, 333).size(), static_cast<size_t>(whole->Size()));
    // The second full read reaches the end again, yet the expected log holds a single line: the
    // mismatch is told once per stream, and closing it adds nothing.
    whole->Seek(0, 0);  // read again from the start
    ReadAll(*whole, 333);
    whole.reset();
    EXPECT_EQ(log.lines, std::vector<std::string>{"qzArchiveSource: " + qzWideToUtf8(name) +
                                                  " in Data.QZP does not match its CRC"});
  }
}

}  // namespace
