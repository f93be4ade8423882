// An executable of several fuzz targets: it runs the one it was started as,
// by the last part of argv[0] (build/fuzz/fuzz_<name> is a link to it), so
// libFuzzer's own restarts of itself (-fork, -jobs, -merge) run it again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Every target's entry points, renamed when its files were compiled; a target
// without an LLVMFuzzerInitialize leaves its weak reference null.
#define CORVANTIS_FUZZ_TARGET(target)                                     \
  extern "C" int target##_TestOneInput(const uint8_t* data, size_t size); \
  extern "C" __attribute__((weak)) int target##_Initialize(int* argc, char*** argv);
#include "fuzz_target_table.inc"
#undef CORVANTIS_FUZZ_TARGET

namespace {

struct FuzzTarget {
  const char* name;
  int (*testOneInput)(const uint8_t*, size_t);
  int (*initialize)(int*, char***);
};

const FuzzTarget kTargets[] = {
#define CORVANTIS_FUZZ_TARGET(target) {#target, target##_TestOneInput, target##_Initialize},
#include "fuzz_target_table.inc"
#undef CORVANTIS_FUZZ_TARGET
};

const FuzzTarget* g_target = nullptr;

// No input of any target needs more processor time than this; one that does
// has found a runaway (a chain of 1,024 choppers took ten seconds). libFuzzer's
// own -timeout counts the wall clock, which a busy machine stretches as much
// as a runaway does, so it can only be set far above what inputs take.
// Processor time is what the input cost, whatever else the machine runs. The
// run's first input is not weighed: a target may start its engine there.
constexpr double kMostProcessorSeconds = 4.0;
bool g_firstInput = true;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* path = *argc > 0 && (*argv)[0] ? (*argv)[0] : "";
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  for (const FuzzTarget& target : kTargets) {
    if (std::strcmp(target.name, name) == 0) g_target = &target;
  }
  if (!g_target) {
    std::fprintf(stderr, "%s: no fuzz target of that name; start this program through a link named as one of:\n", name);
    for (const FuzzTarget& target : kTargets) std::fprintf(stderr, "  %s\n", target.name);
    std::exit(2);
  }
  return g_target->initialize ? g_target->initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::clock_t start = std::clock();
  const int result = g_target->testOneInput(data, size);
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  if (!g_firstInput && seconds > kMostProcessorSeconds) {
    // Aborting makes libFuzzer keep the input as a crash artifact.
    std::fprintf(stderr, "%s: an input of %zu bytes took %.1f s of processor time, over the %.1f s any input may\n",
                 g_target->name, size, seconds, kMostProcessorSeconds);
    std::abort();
  }
  g_firstInput = false;
  return result;
}
