// Leak-checker defaults built into every sanitized program of the tree
// (corvantis_sanitizer_defaults in cmake/corvantis.cmake); the environment's
// LSAN_OPTIONS still overrides them.
//
// intercept_tls_get_addr=0: the checker learns of each thread's dynamic TLS
// blocks by intercepting __tls_get_addr, and this GCC's runtime takes any
// block whose address lies 16 bytes past a page boundary for one of glibc
// 2.19's, reading its bounds from a header in front of it. Today's glibc
// allocates these blocks with malloc, so a block that happens to land there
// yields nonsense bounds (0x1211 and 96 GB past it), and at exit the
// stop-the-world tracer dies scanning them ("Tracer caught signal 11"). Where
// the block lands follows every earlier allocation, down to the size of the
// environment, which is why the fault came and went. Only modules loaded with
// dlopen have dynamic TLS here (Mesa's driver, once a GL context was current);
// our own thread_local data is static TLS, which the checker still scans.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
  return "intercept_tls_get_addr=0";
}
