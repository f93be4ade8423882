// Vertex formats, vertex and index buffers and streaming buffers on the
// recording device: sharing of declarations, usage and pool, lock flags and
// ranges, the 16-bit index scratch, the streaming ring, the reset path and
// the move to software vertex processing.
#include "render/video/buffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/render/video/video_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// Drives vertex formats, buffers and the streaming ring through the video object and checks the
// calls that arrive at a recording device. SetUp creates the video and then empties the call log,
// so a test's counts begin with its own calls. Tests act through handles, then search the log by
// prefix with CountCalls and LastCall, or read the handle's state and locked memory directly.
// Tests that look at one step in the middle clear the log again just before it.
class BufferTest : public RecordingVideoTest {
 protected:
  void SetUp() override {
    RecordingVideoTest::SetUp();
    Create();
    adapter_->ClearCalls();
  }
  // Matches from the start of the entry, so "Lock" does not count "Unlock", and a longer prefix
  // such as "SetStreamSource 0 set" can narrow the count by argument.
  int CountCalls(const std::string& prefix) const {
    int n = 0;
    for (const std::string& call : Calls()) n += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
  }
  // Searches from the newest call back. With no match it returns an empty string, in which a find
  // for expected text fails, so a missing call shows up as a failed expectation.
  std::string LastCall(const std::string& prefix) const {
    for (auto it = Calls().rbegin(); it != Calls().rend(); ++it) {
      if (it->compare(0, prefix.size(), prefix) == 0) return *it;
    }
    return "";
  }
};

// The position takes three 4-byte floats, which is why the texture coordinate starts at byte 12.
const std::vector<qzVertexElement> kPositionUv = {{0, 0, sysDeclTypeFloat3, 0, sysDeclUsagePosition, 0},
                                                  {0, 12, sysDeclTypeFloat2, 0, sysDeclUsageTexCoord, 0}};

TEST_F(BufferTest, EqualElementListsShareOneDeclarationUntilTheLastHandleGoes) {
  LogCapture log;
  std::unique_ptr<qzVertexFormat> a(video_->CreateVertexFormat(kPositionUv));
  EXPECT_TRUE(log.Saw("D3D9Video: VertexFormat created"));
  std::unique_ptr<qzVertexFormat> b(video_->CreateVertexFormat(kPositionUv));
  std::vector<qzVertexElement> other = kPositionUv;
  other[1].usageIndex = 1;  // one field apart is another format
  std::unique_ptr<qzVertexFormat> c(video_->CreateVertexFormat(other));
  EXPECT_EQ(a->Record(), b->Record());
  EXPECT_NE(a->Record(), c->Record());
  // Three handles but two declarations: a and b share one, c has its own.
  EXPECT_EQ(CountCalls("CreateVertexDeclaration"), 2);
  EXPECT_NE(LastCall("CreateVertexDeclaration").find("elements=2"), std::string::npos);

  // Binding the second handle of a shared record is no change for the device.
  video_->SetVertexFormat(a.get());
  video_->SetVertexFormat(b.get());
  EXPECT_EQ(CountCalls("SetVertexDeclaration"), 1);

  video_->SetVertexFormat(nullptr);
  a.reset();
  // b still holds the shared record, so dropping a releases nothing on the device.
  EXPECT_EQ(CountCalls("ReleaseVertexDeclaration"), 0);
  b.reset();
  EXPECT_EQ(CountCalls("ReleaseVertexDeclaration"), 1);
  // A declaration made after the release is a new one.
  std::unique_ptr<qzVertexFormat> d(video_->CreateVertexFormat(kPositionUv));
  // The count runs on from the two above: the released record is not found again for the same
  // element list.
  EXPECT_EQ(CountCalls("CreateVertexDeclaration"), 3);

  // A declaration the device refuses still gives a handle, and says so.
  sysRecordingScript script;
  script.failResources = true;
  d.reset();
  MakeVideo(script);
  Create();
  std::unique_ptr<qzVertexFormat> refused(video_->CreateVertexFormat(kPositionUv));
  ASSERT_NE(refused, nullptr);
  // The handle and its record exist even after a failure, so a non-null format does not prove
  // there is a declaration to bind.
  EXPECT_EQ(refused->Record()->declaration, nullptr);
  EXPECT_TRUE(log.Saw("D3D9Video: Failed creating vertexformat"));
}

TEST_F(BufferTest, UsageAndPoolFollowDynamicAndHardware) {
  struct Case {
    bool dynamic, hardware;
    const char* vertexCall;
  };
  // Length is 32 bytes times 10 vertices. In Direct3D 9 terms usage combines write-only (0x8),
  // software processing (0x10) and dynamic (0x200); pool 0 is default, 1 managed, 2 system memory.
  // Without hardware the buffer goes to system memory whether dynamic or not.
  const Case cases[] = {
      {true, true, "length=320 usage=0x208 pool=0"},
      {false, true, "length=320 usage=0x8 pool=1"},
      {true, false, "length=320 usage=0x218 pool=2"},
      {false, false, "length=320 usage=0x18 pool=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertexCall);
    std::unique_ptr<qzVertexBuffer> buffer(video_->CreateVertexBuffer(32, 10, c.dynamic, c.hardware));
    EXPECT_NE(LastCall("CreateVertexBuffer").find(c.vertexCall), std::string::npos) << LastCall("CreateVertexBuffer");
  }
}

TEST_F(BufferTest, IndexWidthFollowsTheVertexCountTheIndicesAddress) {
  struct Case {
    int32_t vertices;
    bool sixteen;
    const char* call;
  };
  // 65536 vertices have 65535 as their highest index, the last that fits 16 bits; one more vertex
  // needs 32. The 1000 indices therefore take 2000 or 4000 bytes.
  const Case cases[] = {{65536, true, "length=2000 usage=0x8 format=101"},
                        {65537, false, "length=4000 usage=0x8 format=102"}};
  for (const Case& c : cases) {
    std::unique_ptr<qzIndexBuffer> buffer(video_->CreateIndexBuffer(1000, c.vertices, false, true));
    EXPECT_EQ(buffer->Is16Bit(), c.sixteen);
    EXPECT_NE(LastCall("CreateIndexBuffer").find(c.call), std::string::npos) << LastCall("CreateIndexBuffer");
  }
}

TEST_F(BufferTest, LockFlagsAndRangesReachTheDevice) {
  std::unique_ptr<qzVertexBuffer> buffer(video_->CreateVertexBuffer(16, 100, true, true));
  struct Case {
    uint32_t flags;
    const char* call;
  };
  // Ranges count elements and the device gets bytes: 10 * 16 = 160 and 20 * 16 = 320. When both
  // flags are given, discard wins and no-overwrite is dropped.
  const Case cases[] = {{qzLockDiscard | qzLockNoOverwrite, "offset=160 size=320 flags=0x2000"},
                        {qzLockNoOverwrite, "offset=160 size=320 flags=0x1000"},
                        {0, "offset=160 size=320 flags=0x0"}};
  for (const Case& c : cases) {
    ASSERT_NE(buffer->Lock({10, 20}, c.flags), nullptr);
    EXPECT_TRUE(buffer->IsLocked());
    EXPECT_EQ(static_cast<uint8_t*>(buffer->ElementPointer(3)) - static_cast<uint8_t*>(buffer->ElementPointer(0)), 48);
    buffer->Unlock();
    EXPECT_FALSE(buffer->IsLocked());
    EXPECT_NE(LastCall("Lock").find(c.call), std::string::npos) << LastCall("Lock");
  }
  // Ranges outside the buffer never reach the device.
  const int before = CountCalls("Lock");
  // In turn: an end at 101, one past the 100 elements; a negative start; a start past the end,
  // refused although empty; a negative count.
  for (const qzRange& range : {qzRange{90, 11}, qzRange{-1, 2}, qzRange{101, 0}, qzRange{0, -5}}) {
    EXPECT_EQ(buffer->Lock(range, 0), nullptr);
  }
  EXPECT_EQ(CountCalls("Lock"), before);
}

TEST_F(BufferTest, SixteenBitIndicesGoThroughTheScratchValue) {
  std::unique_ptr<qzIndexBuffer> buffer(video_->CreateIndexBuffer(8, 100, false, true));
  // Kept to watch the buffer's memory directly, beside what Element hands out.
  auto* raw = static_cast<uint16_t*>(buffer->Lock({0, 8}, 0));
  ASSERT_NE(raw, nullptr);
  *buffer->Element(2) = 7;
  EXPECT_EQ(raw[2], 0) << "written back only at the next Element or Unlock";
  *buffer->Element(3) = 0x12345;  // keeps its low 16 bits
  EXPECT_EQ(raw[2], 7);
  // Indices outside the locked range land nowhere.
  *buffer->Element(8) = 99;
  *buffer->Element(-1) = 99;
  buffer->Unlock();
  EXPECT_EQ(raw[3], 0x2345);

  // With the read flag Element loads the stored value first.
  ASSERT_NE(buffer->Lock({2, 2}, qzLockReadIndices), nullptr);
  // Element counts from the start of the locked range, so 0 and 1 here are the buffer's indices 2
  // and 3.
  EXPECT_EQ(*buffer->Element(0), 7u);
  EXPECT_EQ(*buffer->Element(1), 0x2345u);
  buffer->Unlock();
  ASSERT_NE(buffer->Lock({0, 8}, 0), nullptr);
  // Index 2 still stores 7; 0x2345 is left from the previous Element(1). Without the read flag a
  // caller must write through the pointer before trusting its value.
  EXPECT_EQ(*buffer->Element(2), 0x2345u) << "without it the scratch keeps what it held";
  buffer->Unlock();
}

TEST_F(BufferTest, StreamingBatchesWrapWhenTheyWouldReachTheEnd) {
  std::unique_ptr<qzStreamingBuffer> stream(video_->NewStreamingVertexBuffer(4, 65536, true));
  struct Case {
    int32_t position, count;
    int32_t base;
    const char* flags;
  };
  // A batch wraps when position + count reaches 65536, even if it would just fit: 65532 + 3 =
  // 65535 stays, 65532 + 4 = 65536 restarts at 0. Wrapping locks with discard, appending with
  // no-overwrite.
  const Case cases[] = {
      {65532, 3, 65532, "flags=0x1000"},
      {65532, 4, 0, "flags=0x2000"},
      {10, 65526, 0, "flags=0x2000"},
      {10, 6, 10, "flags=0x1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Set by hand to put the next batch at the edge without filling the ring first.
    stream->position = c.position;
    ASSERT_NE(stream->Begin(c.count), nullptr);
    stream->End();
    EXPECT_EQ(stream->vertices->BaseVertex(), c.base);
    EXPECT_EQ(stream->position, c.base + c.count);
    EXPECT_NE(LastCall("Lock").find(c.flags), std::string::npos) << LastCall("Lock");
  }
  EXPECT_EQ(stream->Begin(65537), nullptr);
  EXPECT_EQ(stream->Begin(0), nullptr);
  stream->End();  // nothing locked: nothing moves
  // Still 10 + 6 from the last case: the refused Begin calls did not move it either.
  EXPECT_EQ(stream->position, 16);
}

TEST_F(BufferTest, ResetMakesDefaultPoolBuffersAgainEmptyAndKeepsTheOthers) {
  std::unique_ptr<qzVertexBuffer> dynamic(video_->CreateVertexBuffer(4, 4, true, true));
  std::unique_ptr<qzVertexBuffer> managed(video_->CreateVertexBuffer(4, 4, false, true));
  std::unique_ptr<qzIndexBuffer> indices(video_->CreateIndexBuffer(4, 4, true, true));
  for (qzVertexBuffer* buffer : {dynamic.get(), managed.get()}) {
    std::memset(buffer->Lock({0, 4}, 0), 0xAB, 16);
    buffer->Unlock();
    // A base other than 0 lets the checks tell a buffer that was made again from one left alone.
    buffer->SetBaseVertex(2);
  }
  // The same device pointer after the reset shows that the managed buffer was not replaced.
  sysVertexBuffer* keptDevice = managed->DeviceBuffer();
  video_->SetVertexBuffer(0, dynamic.get());
  adapter_->ClearCalls();

  video_->CreateOrReset(nullptr, qzVideoSize{64, 48}, nullptr);
  EXPECT_FALSE(Called("Reset refused")) << "every DEFAULT-pool buffer was released first";
  EXPECT_EQ(CountCalls("ReleaseVertexBuffer"), 1);
  EXPECT_EQ(CountCalls("ReleaseIndexBuffer"), 1);
  EXPECT_EQ(CountCalls("CreateVertexBuffer"), 1);
  EXPECT_EQ(CountCalls("CreateIndexBuffer"), 1);
  EXPECT_EQ(managed->DeviceBuffer(), keptDevice);
  EXPECT_EQ(managed->BaseVertex(), 2);
  EXPECT_EQ(dynamic->BaseVertex(), 0);
  EXPECT_FALSE(dynamic->IsLocked());
  const auto* bytes = static_cast<const uint8_t*>(dynamic->Lock({0, 4}, 0));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[0], 0) << "made again empty";
  dynamic->Unlock();
}

TEST_F(BufferTest, SwitchingToSoftwareMovesContentsAndBindsAgain) {
  std::unique_ptr<qzVertexBuffer> vertices(video_->CreateVertexBuffer(4, 4, false, true));
  // Four vertices give 16-bit indices, hence the uint16_t casts on the locked memory.
  std::unique_ptr<qzIndexBuffer> indices(video_->CreateIndexBuffer(4, 4, false, true));
  std::memcpy(vertices->Lock({0, 4}, 0), "0123456789abcdef", 16);
  vertices->Unlock();
  *static_cast<uint16_t*>(indices->Lock({0, 1}, 0)) = 3;
  indices->Unlock();
  video_->SetVertexBuffer(0, vertices.get());
  video_->SetIndexBuffer(indices.get());
  adapter_->ClearCalls();

  video_->SwitchBoundBuffersToSoftware();
  EXPECT_EQ(vertices->Pool(), static_cast<uint32_t>(sysPoolSystemMem));
  EXPECT_TRUE(vertices->Usage() & sysUsageSoftwareProcessing);
  EXPECT_TRUE(indices->Usage() & sysUsageSoftwareProcessing);
  // The switch puts a new device buffer behind the same handle, so the stream and the indices must
  // each be set once more or the device would keep drawing from the old ones.
  EXPECT_EQ(CountCalls("SetStreamSource 0 set"), 1);
  EXPECT_EQ(CountCalls("SetIndices set"), 1);
  const auto* bytes = static_cast<const char*>(vertices->Lock({0, 4}, 0));
  EXPECT_EQ(std::string(bytes, 16), "0123456789abcdef");
  vertices->Unlock();
  EXPECT_EQ(*static_cast<uint16_t*>(indices->Lock({0, 1}, 0)), 3);
  indices->Unlock();
  // Already in software: nothing moves again.
  adapter_->ClearCalls();
  video_->SwitchBoundBuffersToSoftware();
  EXPECT_EQ(CountCalls("CreateVertexBuffer"), 0);
}

}  // namespace
