// Loading a mission of 10,000 junction nodes linked as a tree (each node
// targets up to three children) from memory, against reading the same bytes
// through the same kind of stream one 4-byte typed read per word (ratio
// "vs_word_reads", goal 30 or less), and the heap each loaded node keeps
// ("bytes_per_node").
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/files/read_stream.h"
#include "script/script_loading.h"
#include "script/serialize.h"
#include "tools/script/mission_writer.h"

namespace {

constexpr int kNodes = 10000;

class BenchScene : public qzScene {
 public:
  // Runs Clear while this is still a BenchScene. After an explicit Clear the map is empty and this
  // does nothing.
  ~BenchScene() override { Clear(); }
  int32_t NewId() override { return nextId_++; }
  // The loop ends only because deleting an entity takes it out of Entities(), so begin() is read
  // afresh each time.
  void Clear() {
    while (!Entities().empty()) delete Entities().begin()->second;
  }
};

// Built on the first call and kept, so callers fetch it before their timed loops.
const std::vector<uint8_t>& TreeMission() {
  static const std::vector<uint8_t> bytes = [] {
    std::string text = "roots n0\n";
    for (int i = 0; i < kNodes; ++i) {
      text += "node n" + std::to_string(i) + " qzDummyTrigger\n targets";
      // Node i targets 3i+1 to 3i+3: n0 gets n1, n2 and n3, and n3332 gets n9997 to n9999. From
      // n3333 on the first child would be 10000, so the targets line stays bare.
      for (int child = 3 * i + 1; child <= 3 * i + 3 && child < kNodes; ++child) text += " n" + std::to_string(child);
      text += "\n";
    }
    std::vector<uint8_t> out;
    std::string error;
    if (!WriteMission(text, out, error)) {
      std::fprintf(stderr, "script_load_bench: %s\n", error.c_str());
      std::exit(1);
    }
    return out;
  }();
  return bytes;
}

// Returns the seconds taken, stream construction included. One to three bytes left past the last
// whole word are not read.
double ReadWords(const std::vector<uint8_t>& bytes) {
  const auto start = std::chrono::steady_clock::now();
  qzMemoryReadStream stream(u"Tree.qzScript", bytes.data(), static_cast<int32_t>(bytes.size()));
  int32_t sum = 0;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) sum += stream.ReadInt();
  // Keeps the compiler from dropping the reads, whose sum is otherwise unused.
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadMissionWords(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = TreeMission();
  for (auto _ : state) ReadWords(bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadMissionWords)->Unit(benchmark::kMicrosecond);

void BM_LoadTreeMission(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = TreeMission();
  BuildScriptFactoryList();
  double loadSeconds = 0;
  // Larger than any real run, so the first ReadWords replaces it.
  double wordSeconds = 1e9;
  size_t held = 0;
  for (auto _ : state) {
    BenchScene scene;
    const size_t before = mallinfo2().uordblks;
    const auto start = std::chrono::steady_clock::now();
    qzMemoryReadStream stream(u"Tree.qzScript", bytes.data(), static_cast<int32_t>(bytes.size()));
    qzSerializeLoad reader;
    reader.scene = &scene;
    RegisterScriptFactories(reader);
    std::vector<int32_t> roots;
    reader.LoadStream(stream, roots, true);
    loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    if (scene.Entities().size() != static_cast<size_t>(kNodes)) state.SkipWithError("not every node loaded");
    // Taken before the scene is cleared; it also counts what the reader, stream and roots still
    // hold.
    held = mallinfo2().uordblks - before;
    // The baseline in the same run: the best of a few word reads.
    for (int run = 0; run < 3; ++run) wordSeconds = std::min(wordSeconds, ReadWords(bytes));
    // Cleared while timing is paused, as the scene's destructor runs after ResumeTiming.
    scene.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
  // Mean load time over the fastest word read: 3 ms against 0.1 ms gives 30.
  state.counters["vs_word_reads"] = loadSeconds / static_cast<double>(state.iterations()) / wordSeconds;
  state.counters["bytes_per_node"] = static_cast<double>(held) / kNodes;
}
BENCHMARK(BM_LoadTreeMission)->Unit(benchmark::kMillisecond);

}  // namespace
