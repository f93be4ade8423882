// Damaged, lying and foreign mission files: no crash, the expected line, and
// nothing allocated beyond what the file holds.
#include <atomic>

#include "script/logic_triggers.h"
#include "tests/script/script_fixture.h"
#include "tests/support/refusal_lines.h"

// The sanitizer's allocation hooks, when the tests run under one.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

namespace {

std::atomic<size_t> g_largestAllocation{0};

void NoteAllocation(const volatile void*, size_t size) {
  size_t seen = g_largestAllocation.load(std::memory_order_relaxed);
  while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
  }
}

void NoteFree(const volatile void*) {}

// The largest single allocation made while the load ran (0 without hooks).
class LargestAllocation {
 public:
  LargestAllocation() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                  __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree);
    (void)installed;
    g_largestAllocation = 0;
  }
  size_t Bytes() const { return g_largestAllocation; }
};

const char* const kSample = R"(
roots start
node start qzStartTrigger
  internalName "Sample"
  team 1 2 "Blue"
  forcedCar 0 "Scooter1" 1
  targets key compare note
node key qzKeyTrigger
  keys 1 2
node compare qzCompareTrigger
  firstSources key
  alternateTargets note
node note qzTextNote
  text "end"
)";

class ScriptBadInput : public ScriptTest {
 protected:
  // Loads the bytes and checks what every refused file must hold to: the
  // objects made and the largest allocation stay within the file's size.
  std::vector<int32_t> LoadChecked(const std::vector<uint8_t>& bytes) {
    LargestAllocation largest;
    const auto roots = LoadBytes(bytes);
    EXPECT_LE(Nodes().size(), bytes.size() / 8) << "each object takes at least 8 bytes";
    EXPECT_LE(largest.Bytes(), 64 * 1024 + 16 * bytes.size());
    return roots;
  }
};

TEST_F(ScriptBadInput, EveryShortenedFileStopsWithOneWarningOrNoneInsideTheHeader) {
  const std::vector<uint8_t> whole = Mission(kSample);
  for (size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE("size " + std::to_string(size));
    LogCapture log;
    LoadChecked(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
    if (size < 19) {
      EXPECT_TRUE(log.lines.empty()) << "a file shorter than the header is refused quietly";
      EXPECT_TRUE(Nodes().empty());
    } else {
      EXPECT_EQ(log.Count("qzSerializeLoad: Scripts\\Test.qzScript "), 1);
      EXPECT_EQ(log.lines.size(), 1u);
    }
    ClearNodes();
  }
  LogCapture log;
  LoadChecked(whole);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(Nodes().size(), 4u);
}

struct BadFileCase {
  const char* name;
  const char* description;
  const char* line;  // the one line expected, "" for none
  size_t entities;   // what stays made
  long offset = -1;  // the byte the refusal names, -1 for none
};

class ScriptBadFiles : public ScriptBadInput, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(ScriptBadFiles, AreRefusedWithTheirLineKeepingWhatWasMade) {
  LogCapture log;
  LoadChecked(Mission(GetParam().description));
  if (*GetParam().line) {
    EXPECT_EQ(log.Count(GetParam().line), 1) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_EQ(log.lines.size(), 1u) << log.lines.back();
    EXPECT_EQ(RefusedAt(log.lines), GetParam().offset) << log.lines.back();
  } else {
    EXPECT_TRUE(log.lines.empty()) << log.lines.at(0);
  }
  EXPECT_EQ(Nodes().size(), GetParam().entities);
}

const char* const kCountLine = "qzSerializeLoad: Scripts\\Test.qzScript stops loading: a count of";
const char* const kNegativeLine = "qzSerializeLoad: Scripts\\Test.qzScript stops loading: the count";

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptBadFiles,
    ::testing::Values(
        BadFileCase{"NineBytes", "truncate 9", "", 0},
        BadFileCase{"HeaderCutWithForeignFormat", "format 7\ntruncate 18", "", 0},
        BadFileCase{"OtherMagic", "magic QZ3\nroots a\nnode a qzDummyTrigger", "", 0},
        BadFileCase{"OtherFormat", "format 4\nroots a\nnode a qzDummyTrigger",
                    "Scripts\\Test.qzScript is not a serialisation dump", 0},
        BadFileCase{"RootCountLies", "roots !count 1000000 a\nnode a qzDummyTrigger", kCountLine, 0, 15},
        BadFileCase{"RootCountNegative", "roots !count -1", kNegativeLine, 0, 15},
        BadFileCase{"TargetCountHuge", "roots a\nnode a qzDummyTrigger\n targets !count 2147483647 a", kCountLine, 1,
                    43},
        BadFileCase{"TargetCountNegative", "roots a\nnode a qzDummyTrigger\n targets !count -5", kNegativeLine, 1, 43},
        BadFileCase{"StringLengthLies", "roots a\nnode a qzTextNote\n text !count 99999 \"abc\"", kCountLine, 1, 27},
        BadFileCase{"TeamCountLies", "roots s\nnode s qzStartTrigger\n teams !count 5000", kCountLine, 1, 46},
        BadFileCase{"TeamNamesLie", "roots s\nnode s qzStartTrigger\n team 0 1 !count 70000 \"a\"", kCountLine, 1, 58},
        BadFileCase{"KeyCountLies", "roots k\nnode k qzKeyTrigger\n keys !count 300000 1", kCountLine, 1, 31},
        BadFileCase{"SourceListLies",
                    "roots a\nnode a qzDummyTrigger\n targets c\nnode c qzCompareTrigger\n"
                    " firstSources !count -2147483648",
                    kNegativeLine, 2, 63},
        BadFileCase{"UnknownClassInsideARecord",
                    "roots a b\nnode a qzDummyTrigger\n targets near a\nnode near ?qzNearEvent\n"
                    "node b qzDummyTrigger",
                    "Unknown ClassID while reading Scripts\\Test.qzScript", 1},
        BadFileCase{"UnknownClassId", "roots x\nnode x #123456789", "Unknown ClassID while reading", 0},
        BadFileCase{"RecordCutShort", "roots a\nnode a qzTimeScalar\n record raw 00 00 80 3F",
                    "qzSerializeLoad: Scripts\\Test.qzScript stops loading: the file ends early", 1, 31},
        BadFileCase{"IndexWithoutDefinitionReadsOn", "roots @7\nappend raw 01", "the file ends early", 0, 23}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptBadInput, AnUnknownClassLeavesItsReferenceUnsetAndTheRestUnread) {
  LogCapture log;
  const auto roots =
      LoadChecked(Mission("roots a b\nnode a qzDummyTrigger\n targets a near a\n"
                          "node near ?qzPlayerCarTrigger\nnode b qzDummyTrigger"));
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[1], 0) << "the root after the stop stays 0";
  auto* a = Node<qzDummyTrigger>(roots[0]);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->targets, (std::vector<int32_t>{roots[0], 0, 0}));
}

// A chain of dummies, each defined inside the record of the one before.
std::string Chain(int length) {
  std::string text = "roots n0\n";
  text.reserve(static_cast<size_t>(length) * 40);
  for (int i = 0; i < length; ++i) {
    text += "node n" + std::to_string(i) + " qzDummyTrigger\n";
    if (i + 1 < length) text += " targets n" + std::to_string(i + 1) + "\n";
  }
  return text;
}

TEST_F(ScriptBadInput, DefinitionsNestedToTheLimitLoadAndSave) {
  LogCapture log;
  const std::vector<uint8_t> bytes = Mission(Chain(kMaxDefinitionDepth));
  const auto roots = LoadBytes(bytes);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(Nodes().size(), static_cast<size_t>(kMaxDefinitionDepth));
  EXPECT_EQ(Save(roots), bytes);
}

// The same chain as bytes, for lengths the description writer is too slow
// for under the sanitizers: each dummy is its serial index, class ID, editor
// rectangle and one target, the next dummy inline.
std::vector<uint8_t> ChainBytes(int length) {
  std::vector<uint8_t> bytes = {'Q', 'Z', '2', 0, 0, 0, 0, 5, 0, 0, 0, 35, 0, 0, 0, 1, 0, 0, 0};
  auto put = [&bytes](int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  };
  for (int i = 0; i < length; ++i) {
    put(i);
    put(qzDummyTrigger::kType.id);
    bytes.insert(bytes.end(), 16, 0);
    put(i + 1 < length ? 1 : 0);
  }
  return bytes;
}

TEST_F(ScriptBadInput, DeeperDefinitionsStopAtTheLimit) {
  EXPECT_EQ(ChainBytes(50), Mission(Chain(50)));
  for (int length : {kMaxDefinitionDepth + 1, 100000}) {
    LogCapture log;
    LoadBytes(ChainBytes(length));
    EXPECT_EQ(log.Count("qzSerializeLoad: Scripts\\Test.qzScript stops loading: definitions nest deeper than 4096"), 1);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(Nodes().size(), static_cast<size_t>(kMaxDefinitionDepth));
    ClearNodes();
  }
}

// The writer cuts a chain at the reader's limit, writing a null there; it
// once said only that something was cut, and its owner could not tell the
// author how much the file lacks. It counts each object the file lacks once:
// what lies below the cut, not what is written elsewhere after all.
TEST_F(ScriptBadInput, SavingPastTheLimitCountsWhatItLeavesOut) {
  LoadBytes(ChainBytes(kMaxDefinitionDepth));
  ASSERT_EQ(Nodes().size(), static_cast<size_t>(kMaxDefinitionDepth));
  // Ten more below the chain's last, the tenth linked back to the sixth.
  qzTrigger* last = Nth<qzTrigger>(kMaxDefinitionDepth - 1);
  std::vector<int32_t> below;
  for (int i = 0; i < 10; ++i) {
    auto* next = new qzDummyTrigger;
    scene.AddEntity(next);
    last->targets = {next->GetId()};
    below.push_back(next->GetId());
    last = next;
  }
  last->targets = {below[5]};
  const int32_t top = Nth<qzTrigger>(0)->GetId();
  const struct {
    const char* why;
    std::vector<int32_t> roots;
    int32_t leftOut;
  } cases[] = {
      {"the chain from its top", {top}, 10},
      {"a root below the cut", {top, below[4]}, 4},
      {"the cut object a root itself", {top, below[0]}, 0},
      {"a root below the cut, written before it", {below[4], top}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    LogCapture log;
    qzMemoryWriteStream out;
    qzSerializeSave writer;
    writer.scene = &scene;
    writer.SaveStream(out, c.roots);
    EXPECT_EQ(writer.LeftOut(), c.leftOut);
    for (int32_t id : below) EXPECT_TRUE(writer.Reached(id));
    EXPECT_EQ(
        log.Count("qzSerializeSave: " + std::to_string(c.leftOut) + " objects nested deeper than 4096 are left out"),
        c.leftOut > 0 ? 1 : 0);
    EXPECT_EQ(log.lines.size(), c.leftOut > 0 ? 1u : 0u) << log.All();
  }
}

}  // namespace
