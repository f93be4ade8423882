// The world file is untrusted: files cut anywhere, lying counts, indices one
// past their list, box sizes the physics cannot take and records of the wrong
// kind are refused with the section they lie in, and the later stages read
// nothing. What the writer writes loads whole.
#include "world/city/world_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/support/log_capture.h"
#include "tests/support/refusal_lines.h"
#include "tests/world/world_fixture.h"

namespace {

// What the refusal line names for each section of the file, '|' between alternatives.
const char* const kSectionWords[9] = {"",
                                      "collision|world box",
                                      "road graphs|pedestrian graph|decoration",
                                      "streaming|buffer sets",
                                      "materials",
                                      "models",
                                      "world objects",
                                      "dynamic objects",
                                      "markers"};

// Tries each piece between the bars in turn and stops at the first one the log holds. For
// "collision|world box" the bar is at 9, so "collision" is tried first, then start becomes 10 and
// "world box" is tried. Text without a bar counts as one alternative.
bool HasAny(const LogCapture& log, const std::string& alternatives) {
  size_t start = 0;
  while (true) {
    const size_t bar = alternatives.find('|', start);
    // Searched before the check for the last bar, so that the final alternative is tried too. With
    // no bar left, npos minus start is still huge and substr takes the rest of the string.
    if (log.Saw(alternatives.substr(start, bar - start))) return true;
    if (bar == std::string::npos) return false;
    start = bar + 1;
  }
}

// Both overloads run the same checks: the one taking a qzWorldFile serialises it and hands the
// bytes to the other. Lies the writer can express go in through the world; cuts and overwritten
// counts have to go in as bytes.
class WorldFileTest : public WorldTest {
 protected:
  // Loads the bytes as the world file and checks that they were refused
  // naming the section, and that nothing was read after.
  void ExpectRefused(const std::vector<uint8_t>& bytes, const std::string& section, const std::string& what) {
    SCOPED_TRACE(what);
    // The tests call this in loops, so every call starts from a new world and does not check what
    // the previous case left.
    NewWorld();
    WriteWorldBytes(bytes);
    // Capturing starts after the world and its file are set up, so the lines searched below come
    // from the load.
    LogCapture log;
    LoadAll();
    EXPECT_TRUE(log.Saw("Maps\\World.QZW is not a valid world")) << log.All();
    // An empty section asks only for the general refusal line, for callers that do not know which
    // words the section uses.
    if (!section.empty()) {
      EXPECT_TRUE(HasAny(log, section)) << "wanted " << section << "\n" << log.All();
    }
    // Files under 10 bytes are excused from naming an offset; from 10 bytes on, the line has to
    // carry one.
    if (bytes.size() >= 10) {
      EXPECT_GE(RefusedAt(log.lines), 0) << "the line ends with the offset\n" << log.All();
    }
    EXPECT_EQ(Contents().stream, nullptr);
    EXPECT_TRUE(World().Visibility()->WorldObjects().empty()) << "the last stage went on after the refusal";
  }
  void ExpectRefused(const qzWorldFile& world, const std::string& section, const std::string& what) {
    ExpectRefused(WriteWorldFile(world), section, what);
  }
};

// The baseline for the refusal tests, which damage this same world: if it were refused undamaged,
// they could pass for the wrong reason. The counts also carry the cases below, which index
// objects[2], dynamics[6] and triangles[1].
TEST_F(WorldFileTest, TheRichWorldLoadsWhole) {
  WriteWorld(RichWorld());
  LogCapture log;
  LoadAll();
  EXPECT_FALSE(log.Saw("is not a valid world")) << log.All();
  EXPECT_EQ(Contents().worldObjects.size(), 3u);
  EXPECT_EQ(Contents().dynamicObjects.size(), 7u);
  EXPECT_EQ(Contents().markers.size(), 5u);
  EXPECT_EQ(World().worldGeometry->Triangles().size(), 2u);
  EXPECT_EQ(World().WorldRender()->pool.size(), 4u);
}

TEST_F(WorldFileTest, FilesCutAtEverySectionAndInsideRecordsAreRefused) {
  qzWorldFileLayout layout;
  const std::vector<uint8_t> whole = WriteWorldFile(RichWorld(), &layout);
  ASSERT_EQ(layout.sections.size(), 9u);
  for (size_t section = 0; section < 9; ++section) {
    const size_t begin = layout.sections[section];
    // The layout holds only where sections start, so the last one ends at the file's length.
    const size_t end = section + 1 < 9 ? layout.sections[section + 1] : layout.length;
    // A cut is the number of bytes kept. For a section from 100 to 200 the cuts are 100 (nothing
    // of it left), 103 (inside its first four bytes), 150 and 199 (one byte missing).
    for (size_t cut : {begin, begin + 3, (begin + end) / 2, end - 1}) {
      // Keeping layout.length bytes or more would be the whole, valid file, or a read past its
      // end.
      if (cut >= layout.length) continue;
      // A cut at a section's start or inside it is refused by that section.
      ExpectRefused(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut)),
                    kSectionWords[section], "cut at " + std::to_string(cut) + " in section " + std::to_string(section));
    }
  }
}

TEST_F(WorldFileTest, LyingCountsAreRefusedBeforeAnythingIsSizedFromThem) {
  qzWorldFileLayout layout;
  const std::vector<uint8_t> whole = WriteWorldFile(RichWorld(), &layout);
  for (const char* name :
       {"vertices", "triangles", "road graph 1", "road graph 2", "links", "pedestrian nodes", "decoration nodes",
        "decoration objects", "values", "pool vertices", "pool indices", "buffer sets", "materials", "models", "parts",
        "world objects", "dynamic objects", "markers"}) {
    // The largest count asks for far more records than the file has bytes; -1 slips past a check
    // that looks only for too many, and turns huge once converted to an unsigned size.
    for (int32_t lie : {std::numeric_limits<int32_t>::max(), -1}) {
      std::vector<uint8_t> bytes = whole;
      const size_t at = layout.Count(name);
      // An offset of 0 would put the lie over the first four bytes of the file, and the refusal
      // would then say nothing about the count.
      ASSERT_NE(at, 0u) << name;
      std::memcpy(bytes.data() + at, &lie, 4);
      ExpectRefused(bytes, "", std::string(name) + " = " + std::to_string(lie));
    }
  }
}

TEST_F(WorldFileTest, IndicesOnePastTheirListAreRefused) {
  const qzWorldFile rich = RichWorld();
  struct Case {
    const char* what;
    const char* section;
    // Changes one thing in a fresh copy of the rich world, mostly to the first value out of range:
    // a graph of 3 nodes has links 0 to 2, so 3 is the lie. The largest float as a half size is
    // finite and non-negative, so only the widened box can give it away.
    std::function<void(qzWorldFile&)> lie;
  } cases[] = {
      {"triangle vertex", "collision triangles",
       [](qzWorldFile& w) { w.triangles[1].c = static_cast<int32_t>(w.vertices.size()); }},
      {"negative triangle vertex", "collision triangles", [](qzWorldFile& w) { w.triangles[0].a = -1; }},
      {"road link", "road graphs", [](qzWorldFile& w) { w.roadGraph1[0].links[0] = 3; }},
      {"second road graph shorter", "the second road graph has 2 nodes, not the 3 of the first",
       [](qzWorldFile& w) { w.roadGraph2.pop_back(); }},
      {"pedestrian link", "pedestrian graph", [](qzWorldFile& w) { w.pathGraph[1].links[0] = 2; }},
      {"decoration link", "decoration graph", [](qzWorldFile& w) { w.decoGraph[2].links[0] = 3; }},
      {"buffer-set index", "buffer sets",
       [](qzWorldFile& w) { w.bufferSets[0].indices[4] = w.bufferSets[0].vertexCount; }},
      {"part buffer set", "models",
       [](qzWorldFile& w) { w.models[0].parts[0].bufferSet = static_cast<int32_t>(w.bufferSets.size()); }},
      {"part material", "models",
       [](qzWorldFile& w) { w.models[0].parts[0].material = static_cast<int32_t>(w.materials.size()); }},
      {"part vertex range", "models",
       [](qzWorldFile& w) { w.models[0].parts[0].vertexCount = w.bufferSets[0].vertexCount + 1; }},
      {"part index range", "models", [](qzWorldFile& w) { w.models[0].parts[0].firstIndex = 1; }},
      {"streaming vertex range", "models", [](qzWorldFile& w) { w.models[2].parts[0].vertexCount = 5; }},
      {"streaming index range", "models", [](qzWorldFile& w) { w.models[2].parts[0].indexCount = 7; }},
      {"streaming index outside its draw range", "models", [](qzWorldFile& w) { w.poolIndices[2] = 4; }},
      {"world object model", "world objects",
       [](qzWorldFile& w) { w.objects[2].model = static_cast<int32_t>(w.models.size()); }},
      {"dynamic object model", "dynamic objects",
       [](qzWorldFile& w) { w.dynamics[6].model = static_cast<int32_t>(w.models.size()); }},
      {"negative world box", "world box", [](qzWorldFile& w) { w.worldBox.halfExtents.y = -1.0f; }},
      {"world box not a number", "world box", [](qzWorldFile& w) { w.worldBox.halfExtents.z = std::nanf(""); }},
      {"world box centre not a number", "world box", [](qzWorldFile& w) { w.worldBox.centre.x = std::nanf(""); }},
      {"world box centre at infinity", "world box",
       [](qzWorldFile& w) { w.worldBox.centre.y = std::numeric_limits<float>::infinity(); }},
      {"negative collision box", "dynamic objects",
       [](qzWorldFile& w) { w.dynamics[0].collisionBox.halfExtents.x = -0.5f; }},
      {"infinite collision box", "dynamic objects",
       [](qzWorldFile& w) { w.dynamics[4].collisionBox.halfExtents.y = std::numeric_limits<float>::infinity(); }},
      {"collision box that overflows when widened", "dynamic objects",
       [](qzWorldFile& w) { w.dynamics[1].collisionBox.halfExtents.z = std::numeric_limits<float>::max(); }},
      {"streaming element past the pool vertex", "outside the 32-byte pool vertex",
       [](qzWorldFile& w) { w.streamingDeclaration[2].offset = 28; }},
      {"streaming element in another stream", "streaming element 1 (stream 1",
       [](qzWorldFile& w) { w.streamingDeclaration[1].stream = 1; }},
      {"leaf part wider than a leaf vertex", "wider than 40 bytes",
       [](qzWorldFile& w) {
         w.materials[0].shader = u"Shaders\\qzDynamic_Leaf.QZS";
         qzMeshFileStream& s = w.bufferSets[0].streams[0];
         std::vector<uint8_t> wide;
         // Repacks the vertices from 32 to 44 bytes, each followed by 12 zero bytes, which takes
         // them past the limit of 40. The result is built in a second vector because the loop
         // still reads the old bytes at multiples of 32.
         for (int32_t v = 0; v < w.bufferSets[0].vertexCount; ++v) {
           wide.insert(wide.end(), s.bytes.begin() + v * 32, s.bytes.begin() + v * 32 + 32);
           wide.insert(wide.end(), 12, 0);
         }
         // Bytes and stride change together, so the stream still holds vertexCount whole vertices
         // and its width is the only thing wrong.
         s.bytes = wide;
         s.stride = 44;
       }},
  };
  for (const Case& c : cases) {
    qzWorldFile w = rich;
    c.lie(w);
    ExpectRefused(w, c.section, c.what);
  }
}

// Compares the exact offset, where ExpectRefused only asks that there is one. In the triangle case
// it is the count's offset plus 28: 4 bytes of count, 16 for the first triangle's four integers,
// and 8 for a and b of the second.
TEST_F(WorldFileTest, RefusalsNameTheBytesThatLie) {
  const qzWorldFile rich = RichWorld();
  qzWorldFileLayout layout;
  struct Case {
    const char* what;
    std::function<void(qzWorldFile&)> lie;
    // A function rather than a number, since the offsets are known only once the changed world has
    // been written and the layout filled.
    std::function<size_t(const qzWorldFileLayout&)> offset;
  } cases[] = {
      {"the third vertex of the second triangle", [](qzWorldFile& w) { w.triangles[1].c = 99; },
       [](const qzWorldFileLayout& l) { return l.Count("triangles") + 4 + 16 + 8; }},
      {"the last float of a cut file", [](qzWorldFile&) {}, [](const qzWorldFileLayout& l) { return l.length - 4; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qzWorldFile w = rich;
    c.lie(w);
    std::vector<uint8_t> bytes = WriteWorldFile(w, &layout);
    // This case damages the bytes, not the world. The layout still has the uncut length, so length
    // - 4 is the start of the float that now has three bytes left.
    if (std::string(c.what) == "the last float of a cut file") bytes.pop_back();
    NewWorld();
    WriteWorldBytes(bytes);
    LogCapture log;
    LoadAll();
    EXPECT_EQ(RefusedAt(log.lines), static_cast<long>(c.offset(layout))) << log.All();
  }
}

TEST_F(WorldFileTest, ATextureParameterCarryingBytesIsRefused) {
  // Kind 1 reads a string where the writer wrote a byte block. Both are a
  // count and that many bytes, so the reader keeps its place; the bytes of a
  // colour are no texture name, and loading them as one is refused.
  qzWorldFileLayout layout;
  const qzWorldFile rich = RichWorld();
  std::vector<uint8_t> bytes = WriteWorldFile(rich, &layout);
  // The kind follows the parameter name "Tint" (kind 2, 8 bytes).
  const char name[] = {4, 0, 0, 0, 'T', 'i', 'n', 't'};
  // The pattern is the name's length as a little-endian integer and then its letters. Searching
  // from the materials count passes over any equal bytes in earlier sections.
  const auto found = std::search(bytes.begin() + static_cast<ptrdiff_t>(layout.Count("materials")), bytes.end(),
                                 std::begin(name), std::end(name));
  ASSERT_NE(found, bytes.end());
  const size_t at = static_cast<size_t>(found - bytes.begin()) + sizeof name;
  int32_t kind = 0;
  std::memcpy(&kind, bytes.data() + at, 4);
  // Makes sure the four bytes after the name really are the kind before they are overwritten.
  ASSERT_EQ(kind, 2);
  kind = 1;
  std::memcpy(bytes.data() + at, &kind, 4);
  ExpectRefused(bytes, "materials, record 1", "kind 1 over a byte block");
}

TEST_F(WorldFileTest, StreamingIndicesCountModulo65536FromTheirPart) {
  // Only the low 16 bits of a pool index are kept: a draw range beyond the first
  // 65536 pool vertices names its own vertices through the wrap.
  qzWorldFile w = GroundWorld();
  // Puts the new model's vertices at 70000 to 70002, beyond what 16 bits can name.
  w.pool.resize(70000);
  std::vector<qzWorldPoolVertex> tri(3);
  AddStreamingModel(w, tri, {0, 1, 2}, -1, 0);
  ASSERT_EQ(w.models.back().parts[0].firstVertex, 70000);
  // 70000 & 0xFFFF is 4464, so the part's three vertices go by 4464 to 4466. Counted from 70000
  // modulo 65536 these are 0 to 2, inside the draw range.
  for (int32_t& index : w.poolIndices) index &= 0xFFFF;  // what the world tool may well write
  WriteWorld(w);
  LogCapture log;
  LoadAll();
  EXPECT_FALSE(log.Saw("not a valid world")) << log.All();

  NewWorld();
  // This gives 4467, which counts as 3 from the part's first vertex, while its range of three
  // vertices ends at 2. The wrap must not hide an index that is really outside.
  w.poolIndices.back() = (70000 + 3) & 0xFFFF;
  ExpectRefused(w, "streaming index outside its draw range", "one past the range");
}

}  // namespace
