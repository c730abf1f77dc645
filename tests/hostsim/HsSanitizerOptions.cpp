// The options the test build's address sanitizer starts these tests with, before those of
// ASAN_OPTIONS. The tests load bundles with dlopen, and a bundle's thread-local data is then
// a block the C library makes on the heap when a thread first reaches it. Watching
// __tls_get_addr, the sanitizer takes such a block that happens to begin 16 bytes into a
// page for one with a header of bounds before it, reads the heap's bytes there as bounds,
// and the leak check at the program's end crashes on them: whether it does depends only on
// where the heap put the block. Left unwatched, the leak check still scans every thread's
// stack and static thread-local data.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
