// The data archive: reading a 50 MB deflated member in 64 KB reads against
// `unzip -p` of the same member, the two timed in alternating rounds (ratio
// "vs_unzip", the median of the rounds' ratios, goal 1.2 or less), opening
// 1,000 small members by name ("open_us" a member, goal under 20), and the
// heap the index holds per member ("index_bytes_per_member").
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/rounds.h"
#include "engine/files/archive_source.h"

namespace {

constexpr int kBigSize = 50 << 20;
constexpr int kSmallMembers = 1000;
constexpr int kBlock = 64 << 10;

// The archives, made once per run in a temporary folder with Info-ZIP.
struct Archives {
  std::string dir;
  std::string big;    // one deflated 50 MB member, BIG.BIN
  std::string small;  // 1,000 small members, SMALL\FILE0000.TXT ...

  Archives() {
    char pattern[] = "/tmp/corvantis-bench-XXXXXX";
    dir = mkdtemp(pattern);
    big = dir + "/Big.QZP";
    small = dir + "/Small.QZP";
    {
      // Runs of text between stretches of noise: about 2:1 under deflate.
      std::ofstream out(dir + "/Big.BIN", std::ios::binary);
      std::vector<char> block(kBlock);
      uint32_t seed = 1;
      for (int at = 0; at < kBigSize; at += kBlock) {
        for (int i = 0; i < kBlock; ++i) {
          seed = seed * 1103515245u + 12345u;
          block[i] = (i / 256) % 2 ? static_cast<char>(seed >> 16) : "street racing "[i % 14];
        }
        out.write(block.data(), kBlock);
      }
    }
    std::filesystem::create_directories(dir + "/Small");
    for (int i = 0; i < kSmallMembers; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "/Small/File%04d.txt", i);
      std::ofstream(dir + name) << "small member " << i << "\n";
    }
    Shell("cd '" + dir + "' && zip -q Big.QZP Big.BIN && zip -q -r Small.QZP Small");
  }
  ~Archives() { std::filesystem::remove_all(dir); }

  static void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "archive_bench: %s failed\n", command.c_str());
      std::exit(1);
    }
  }
};

Archives& Shared() {
  static Archives archives;
  return archives;
}

void BM_ReadDeflatedMember(benchmark::State& state) {
  Archives& archives = Shared();
  qzArchiveSource source(qzWideFromUtf8(archives.big));
  std::vector<char> buffer(kBlock);
  const auto readMember = [&] {
    std::unique_ptr<qzReadStream> in(source.Open(u"BIG.BIN"));
    int64_t total = 0;
    int32_t got;
    while ((got = in->Read(buffer.data(), kBlock)) > 0) total += got;
    if (total != kBigSize) state.SkipWithError("short member");
  };
  const auto unzip = [&] { Archives::Shell("unzip -p '" + archives.big + "' Big.BIN > /dev/null"); };
  for (auto _ : state) readMember();
  state.SetBytesProcessed(state.iterations() * int64_t{kBigSize});
  state.counters["vs_unzip"] = benchrounds::MedianRatio(readMember, unzip, 5, 1);
}
BENCHMARK(BM_ReadDeflatedMember)->Unit(benchmark::kMillisecond);

void BM_OpenSmallMembers(benchmark::State& state) {
  Archives& archives = Shared();
  qzArchiveSource source(qzWideFromUtf8(archives.small));
  std::vector<qzWideString> names;
  for (int i = 0; i < kSmallMembers; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Small\\File%04d.txt", i);
    names.push_back(qzWideFromUtf8(name));
  }
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const qzWideString& name : names) {
      std::unique_ptr<qzReadStream> in(source.Open(name));
      benchmark::DoNotOptimize(in.get());
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetItemsProcessed(state.iterations() * kSmallMembers);
  state.counters["open_us"] = seconds / static_cast<double>(state.iterations() * kSmallMembers) * 1e6;
}
BENCHMARK(BM_OpenSmallMembers)->Unit(benchmark::kMillisecond);

void BM_IndexSmallArchive(benchmark::State& state) {
  Archives& archives = Shared();
  size_t held = 0, members = 0;
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    auto source = std::make_unique<qzArchiveSource>(qzWideFromUtf8(archives.small));
    held = mallinfo2().uordblks - before;
    members = source->Index().size();
  }
  state.counters["members"] = static_cast<double>(members);
  state.counters["index_bytes_per_member"] = static_cast<double>(held) / static_cast<double>(members);
}
BENCHMARK(BM_IndexSmallArchive)->Unit(benchmark::kMillisecond);

}  // namespace
