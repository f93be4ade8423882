// The ".QZM" reader: what the writer wrote comes back, old versions read as
// they should, and truncated or lying files are refused with their message.
#include "render/models/mesh_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/files/read_stream.h"
#include "tests/engine/files/files_fixture.h"
#include "tests/support/refusal_lines.h"
#include "tools/models/mesh_builder.h"
#include "tools/models/qzm_writer.h"

namespace {

// Two materials (one textured, one with a colour), six quads, a tape.
qzMeshFile SampleMesh(bool skinned = false) {
  // The numbers tested below follow from this mesh: three quads of four vertices and two triangles
  // make 12 vertices and 18 indices. A quad added or moved here shifts the counts, ranges and byte
  // offsets that the other tests state as literals.
  qzMeshBuilder b(skinned);
  const int32_t paint = b.AddMaterial(u"Body.QZS");
  // AddTexture and AddFloats name no material. Their parameter goes to the material added last, so
  // each must come directly after its own AddMaterial.
  b.AddTexture(u"DiffuseTex", u"Body.tga");
  const int32_t glass = b.AddMaterial(u"Glass.QZS");
  b.AddFloats(u"Tint", {0.1f, 0.2f, 0.3f, 1.0f});
  // The paint quads are added first and third, with the glass one between them. The paint's vertex
  // range therefore spans all 12 vertices, while the glass batch takes only 4 to 7.
  b.AddQuad(paint, {-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, 2);
  b.AddQuad(glass, {-1, -1, 2}, {-1, 1, 2}, {1, 1, 2}, {1, -1, 2}, 1);
  b.AddQuad(paint, {-1, -1, 0}, {-1, -1, 2}, {-1, 1, 2}, {-1, 1, 0}, 0);
  b.AddTape(u"EXHAUST", {0, -1, 2});
  return b.Build(u"BODY");
}

// Parses bytes held in memory as if they came from a file. The path given to the stream is the one
// that appears in the log messages the tests compare. The bytes must outlive the call, and the
// mode defaults to Static.
bool Read(const std::vector<uint8_t>& bytes, qzMeshFile& out, qzMeshReadMode mode = qzMeshReadMode::Static) {
  qzMemoryReadStream stream(u"Models\\Test.QZM", bytes.data(), static_cast<int32_t>(bytes.size()));
  return ReadMeshFile(stream, mode, out);
}

// Runs the writer and the reader back to back in both vertex layouts. An error the two share would
// pass here, so this shows that they agree, not that the layout is right.
TEST(MeshFile, WhatTheWriterWroteReadsBack) {
  for (bool skinned : {false, true}) {
    const qzMeshFile in = SampleMesh(skinned);
    qzMeshFile out;
    LogCapture log;
    ASSERT_TRUE(Read(WriteMeshFile(in), out, skinned ? qzMeshReadMode::Skinned : qzMeshReadMode::Static)) << log.All();
    EXPECT_TRUE(log.lines.empty()) << log.All();
    ASSERT_EQ(out.bufferSets.size(), 1u);
    const qzMeshFileBufferSet& set = out.bufferSets[0];
    EXPECT_EQ(set.vertexCount, 12);
    // A skinned vertex has one element more, the bone index, which makes it 36 bytes instead of
    // 32.
    EXPECT_EQ(set.elements.size(), skinned ? 4u : 3u);  // the end marker is left out
    EXPECT_EQ(set.streams[0].bytes, in.bufferSets[0].streams[0].bytes);
    // The builder has already sorted the indices by batch, so the reader has to return them in
    // exactly the order it finds them.
    EXPECT_EQ(set.indices, in.bufferSets[0].indices);
    ASSERT_EQ(out.materials.size(), 2u);
    EXPECT_EQ(out.materials[0].shader, u"Body.QZS");
    EXPECT_EQ(out.materials[0].params[0].texture, u"Body.tga");
    EXPECT_EQ(out.materials[1].params[0].data.size(), 16u);
    ASSERT_EQ(out.groups.size(), 1u);
    const qzMeshFileGroup& g = out.groups[0];
    ASSERT_EQ(g.batches.size(), 2u);
    // Batches in order of first use: the paint's 4 triangles cover vertices 0-3 and 8-11.
    EXPECT_EQ(g.batches[0].material, 0);
    EXPECT_EQ(g.batches[0].indices.count, 12);
    EXPECT_EQ(g.batches[0].vertices.first, 0);
    EXPECT_EQ(g.batches[0].vertices.count, 12);
    // The paint's two quads fill indices 0 to 11, although one was added after the glass quad, so
    // the glass batch starts at 12.
    EXPECT_EQ(g.batches[1].indices.first, 12);
    // The quads span -1 to 1 in x and y and 0 to 2 in z, which gives the centre (0, 0, 1) and half
    // extents of 1 on each axis.
    EXPECT_EQ(g.box.centre, qzVector3(0, 0, 1));
    EXPECT_EQ(g.box.halfExtents, qzVector3(1, 1, 1));
    ASSERT_EQ(out.nodes.size(), 1u);
    EXPECT_EQ(out.nodes[0].name, u"BODY");
    ASSERT_EQ(out.tapes.size(), 1u);
    EXPECT_EQ(out.tapes[0].position, qzVector3(0, -1, 2));
  }
}

// Version 4 groups carry a box and a name, version 3 groups only a name, and version 2 groups
// neither. What the file lacks must come back as a zero box or an empty name.
TEST(MeshFile, OlderVersionsLackBoxesAndNames) {
  struct Case {
    int32_t version;
    bool box, name;
    size_t reExportLines;
  } cases[] = {{4, true, true, 0}, {3, false, true, 0}, {2, false, false, 1}};
  for (const auto& c : cases) {
    qzMeshFile in = SampleMesh();
    in.version = c.version;
    // The second group is the one checked below. A reader that took a box or name the version does
    // not have would be out of step by the time it got there.
    in.groups.push_back(in.groups[0]);
    qzMeshFile out;
    LogCapture log;
    ASSERT_TRUE(Read(WriteMeshFile(in), out)) << c.version;
    EXPECT_EQ(out.groups[1].box.halfExtents, c.box ? qzVector3(1, 1, 1) : qzVector3::Zero) << c.version;
    EXPECT_EQ(out.groups[1].name, c.name ? u"BODY" : u"") << c.version;
    // One line per group for files older than version 3.
    size_t lines = 0;
    // The comparison adds 1 for each line that is exactly this text, so two groups in version 2
    // must give two lines and the later versions none.
    for (const std::string& l : log.lines) lines += l == "Please re-export Models\\Test.QZM";
    EXPECT_EQ(lines, c.reExportLines * 2) << c.version << "\n" << log.All();
  }
}

TEST(MeshFile, HeadersThatAreNotMeshes) {
  // The bad headers are all made from one valid file, so each differs from a readable mesh only in
  // the stated way.
  const std::vector<uint8_t> good = WriteMeshFile(SampleMesh());
  std::vector<uint8_t> skeleton = good;
  // The tag takes 3 bytes and the first word 4, so the type starts at byte 7. Its low byte comes
  // first, and changing that one turns 3 into 4.
  skeleton[7] = 4;  // the file type
  std::vector<uint8_t> tag = good;
  tag[2] = '3';
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"nine bytes", std::vector<uint8_t>(good.begin(), good.begin() + 9),
       "Models\\Test.QZM is not a valid mesh: it holds 9 bytes, fewer than a header (at byte 0)"},
      {"wrong tag", tag, "Models\\Test.QZM is not a valid mesh: it does not start with \"QZ2\" (at byte 0)"},
      {"a skeleton", skeleton, "Models\\Test.QZM is not a mesh: the file type is 4, a mesh's is 3 (at byte 7)"},
  };
  for (const auto& c : cases) {
    qzMeshFile out;
    LogCapture log;
    EXPECT_FALSE(Read(c.bytes, out)) << c.what;
    EXPECT_TRUE(log.Saw(c.message)) << c.what << "\n" << log.All();
    // A refused file must leave nothing half read in the output.
    EXPECT_TRUE(out.bufferSets.empty() && out.nodes.empty()) << c.what;
  }
}

// Cuts the file at each length from 10 bytes to one short of whole. Wherever the cut falls, inside
// a field or between two, the reader must refuse and name a place.
TEST(MeshFile, EveryTruncationIsRefusedAtAPlaceInsideTheFile) {
  const std::vector<uint8_t> good = WriteMeshFile(SampleMesh());
  for (size_t n = 10; n < good.size(); ++n) {
    qzMeshFile out;
    LogCapture log;
    EXPECT_FALSE(Read(std::vector<uint8_t>(good.begin(), good.begin() + n), out)) << n;
    EXPECT_TRUE(log.Saw("is not a valid mesh: ")) << n << "\n" << log.All();
    const long at = RefusedAt(log.lines);
    EXPECT_GE(at, 0) << n << "\n" << log.All();
    // The offset may equal n, because a field that should start right at the cut is reported at
    // the end of the data.
    EXPECT_LE(at, static_cast<long>(n)) << n << "\n" << log.All();
    EXPECT_TRUE(out.bufferSets.empty() && out.groups.empty() && out.nodes.empty()) << n;
  }
}

// Gives a float inside the raw vertex bytes, to be overwritten before the file is written. Vertex
// 3 at offset 12 with a stride of 36 is byte 120 of the stream, which is byte 213 of a skinned
// file. The reference holds only while the stream's bytes are not resized.
float& VertexFloat(qzMeshFile& f, int vertex, int offset) {
  qzMeshFileStream& s = f.bufferSets[0].streams[0];
  return *reinterpret_cast<float*>(s.bytes.data() + vertex * s.stride + offset);
}

// Each lie is refused with what is wrong and the offset of the field that
// lies, counted by hand from the layout: a 32-byte header (tag, four words,
// "corvantis"); the buffer set's elements at 40 (8 bytes each), its vertex
// count at 72, the stride at 81, 12 vertices of 32 bytes from 85, 18 indices
// from 473; the group's batches at 684 and 708 (24 bytes each); the node's
// group at 792. Skinned files have one element more: the stride at 89, the
// vertices (36 bytes) from 93.
TEST(MeshFile, LyingRecordsAreRefused) {
  // A lie edits the mesh in memory, and the writer puts it in the file unchecked, so the other
  // fields keep their places. For example, index 5 lies at 473 + 5 * 4 = 493. A range that runs
  // too far is reported at its first field, not at its count.
  struct Case {
    const char* what;
    qzMeshReadMode mode;
    std::function<void(qzMeshFile&)> lie;
    const char* tail;  // null: the lie shows only further on, at a place it does not choose
  } cases[] = {
      {"batch buffer set", qzMeshReadMode::Static, [](qzMeshFile& f) { f.groups[0].batches[0].bufferSet = 1; },
       ": batch 0 names buffer set 1 of 1 (at byte 684)"},
      {"negative buffer set", qzMeshReadMode::Static, [](qzMeshFile& f) { f.groups[0].batches[0].bufferSet = -1; },
       ": batch 0 names buffer set -1 of 1 (at byte 684)"},
      {"batch material", qzMeshReadMode::Static, [](qzMeshFile& f) { f.groups[0].batches[1].material = 2; },
       ": batch 1 names material 2 of 2 (at byte 712)"},
      {"material below -1", qzMeshReadMode::Static, [](qzMeshFile& f) { f.groups[0].batches[1].material = -2; },
       ": batch 1 names material -2 of 2 (at byte 712)"},
      {"vertex range", qzMeshReadMode::Static, [](qzMeshFile& f) { f.groups[0].batches[1].vertices.count = 9; },
       ": batch 1 takes 9 vertices from 4, outside the 12 there are (at byte 716)"},
      {"index range", qzMeshReadMode::Static, [](qzMeshFile& f) { f.groups[0].batches[1].indices.count = 7; },
       ": batch 1 takes 7 indices from 12, outside the 18 there are (at byte 724)"},
      {"negative range", qzMeshReadMode::Static, [](qzMeshFile& f) { f.groups[0].batches[0].indices.first = -3; },
       ": batch 0 takes 12 indices from -3, outside the 18 there are (at byte 700)"},
      {"index past the vertices", qzMeshReadMode::Static, [](qzMeshFile& f) { f.bufferSets[0].indices[5] = 12; },
       ": the index 12 is outside the 12 vertices (at byte 493)"},
      {"negative index", qzMeshReadMode::Static, [](qzMeshFile& f) { f.bufferSets[0].indices[0] = -1; },
       ": the index -1 is outside the 12 vertices (at byte 473)"},
      {"node group", qzMeshReadMode::Static, [](qzMeshFile& f) { f.nodes[0].group = 1; },
       ": node \"BODY\" names group 1 of 1 (at byte 792)"},
      {"element past the stride", qzMeshReadMode::Static,
       [](qzMeshFile& f) { f.bufferSets[0].elements[2].offset = 28; },
       ": element 2 ends at byte 36 of a 32-byte vertex (at byte 58)"},
      {"element stream", qzMeshReadMode::Static, [](qzMeshFile& f) { f.bufferSets[0].elements[1].stream = 1; },
       ": element 1 names stream 1 of 1 (at byte 48)"},
      {"element type", qzMeshReadMode::Static, [](qzMeshFile& f) { f.bufferSets[0].elements[1].type = 40; },
       ": element 1 has the unknown type 40 (at byte 52)"},
      {"vertex count beyond the data", qzMeshReadMode::Static, [](qzMeshFile& f) { f.bufferSets[0].vertexCount = 13; },
       nullptr},
      {"negative vertex count", qzMeshReadMode::Static, [](qzMeshFile& f) { f.bufferSets[0].vertexCount = -1; },
       ": the vertex count -1 is negative (at byte 72)"},
      {"negative stride", qzMeshReadMode::Static, [](qzMeshFile& f) { f.bufferSets[0].streams[0].stride = -32; },
       ": the stride -32 is negative (at byte 81)"},
      {"skinned stride", qzMeshReadMode::Skinned, [](qzMeshFile& f) { f.bufferSets[0].streams[0].stride = 32; },
       ": a skinned vertex takes 36 bytes, not 32 (at byte 89)"},
      {"skinned bone 100", qzMeshReadMode::Skinned, [](qzMeshFile& f) { VertexFloat(f, 3, 12) = 100.0f; },
       ": vertex 3 has the bone index 100, outside the 100 bones (at byte 213)"},
      {"skinned negative bone", qzMeshReadMode::Skinned, [](qzMeshFile& f) { VertexFloat(f, 0, 12) = -1.0f; },
       ": vertex 0 has the bone index -1, outside the 100 bones (at byte 105)"},
      {"declared bone 100.5", qzMeshReadMode::Static,
       [](qzMeshFile& f) {
         // The mode is Static, yet the elements declare a bone index, and that alone must make the
         // reader check it. Vertex 2's index lies at 93 + 2 * 36 + 12 = 177.
         qzMeshBuilder b(true);  // the GPU-skinning layout, read as a static mesh
         b.AddMaterial(u"QZSKIN.QZS");
         b.AddQuad(0, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, 1);
         f = b.Build(u"FIGURE");
         VertexFloat(f, 2, 12) = 100.5f;
       },
       ": vertex 2 has the bone index 100.5, outside the 100 bones (at byte 177)"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh mesh, so lies do not add up.
    qzMeshFile in = SampleMesh(c.mode == qzMeshReadMode::Skinned);
    // The skinned sample needs no check here, since the round trip test above already reads it
    // back in Skinned mode.
    if (c.mode == qzMeshReadMode::Static) {
      qzMeshFile check;
      ASSERT_TRUE(Read(WriteMeshFile(in), check, c.mode)) << c.what;  // sound before the lie
    }
    c.lie(in);
    qzMeshFile out;
    LogCapture log;
    EXPECT_FALSE(Read(WriteMeshFile(in), out, c.mode)) << c.what;
    // With 13 vertices claimed, the reader takes 32 bytes of the following fields as vertex data
    // and stumbles later, so that case has no tail and only the start of the message is compared.
    const std::string line = std::string("Models\\Test.QZM is not a valid mesh") + (c.tail ? c.tail : ": ");
    EXPECT_TRUE(log.Saw(line)) << c.what << "\n" << log.All();
    EXPECT_TRUE(log.Saw(" (at byte ")) << c.what << "\n" << log.All();
  }
}

TEST(MeshFile, HugeCountsAreRefusedBeforeAllocating) {
  // Counts at the places the reader sizes arrays from; each claims far more than the file holds.
  const std::vector<uint8_t> good = WriteMeshFile(SampleMesh());
  const size_t header = 3 + 4 * 4 + 4 + 9;  // tag, four words, the exporter string
  // These are the counts of buffer sets (32), elements (36), vertices (72) and streams (76). The 4
  // * 8 steps over the sample's four elements, the end marker included.
  for (size_t offset : {header, header + 4, header + 4 + 4 + 4 * 8, header + 4 + 4 + 4 * 8 + 4}) {
    // The counts are chosen around 32-bit arithmetic as well: 0x10000000 vertices of 32 bytes are
    // 2^33 bytes, which a 32-bit product would turn into 0 and let through.
    for (int32_t count : {0x7FFFFFFF, -1, 0x10000000}) {
      std::vector<uint8_t> bytes = good;
      std::memcpy(bytes.data() + offset, &count, 4);
      qzMeshFile out;
      LogCapture log;
      EXPECT_FALSE(Read(bytes, out)) << offset << " " << count;
      EXPECT_TRUE(log.Saw("is not a valid mesh")) << offset;
      // A vertex count is only too large for the vertex bytes that follow it.
      const long where = offset == header + 4 + 4 + 4 * 8 && count > 0 ? 85 : static_cast<long>(offset);
      // A vertex count of -1 is refused at its own place, 72. The large ones pass that point and
      // fail at 85, once the stride is known and the vertex bytes are due.
      EXPECT_EQ(RefusedAt(log.lines), where) << offset << " " << count << "\n" << log.All();
    }
  }
}

// Tests both sides of the limit: 65536 skinned vertices are accepted and one more is refused.
TEST(MeshFile, SkinnedStreamsFitTheStreamingBuffer) {
  for (int32_t count : {65536, 65537}) {
    qzMeshBuilder b(true);
    b.AddMaterial(u"QZSKIN.QZS");
    for (int32_t i = 0; i < count; ++i) b.AddVertex({{static_cast<float>(i), 0, 0}, {0, 1, 0}, 0, 0, 2});
    // The only triangle uses vertices 0 to 2, so the indices are valid for both counts and the
    // vertex count alone decides the outcome.
    b.AddTriangle(0, 0, 1, 2);
    qzMeshFile out;
    LogCapture log;
    EXPECT_EQ(Read(WriteMeshFile(b.Build(u"BIG")), out, qzMeshReadMode::Skinned), count == 65536) << count << log.All();
  }
}

}  // namespace
