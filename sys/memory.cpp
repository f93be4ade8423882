#include "sys/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void sysPrepareFreshMemory(void* data, size_t bytes) {
  constexpr size_t kHugePage = size_t{2} << 20;
  if (!data || bytes < kHugePage) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) / page * page;
  if (end <= start) return;
  void* block = reinterpret_cast<void*>(start);
  // Either may be refused (an older kernel, huge pages switched off): the
  // pages then come one fault at a time, as without this call.
  madvise(block, end - start, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  madvise(block, end - start, MADV_POPULATE_WRITE);
#endif
}
