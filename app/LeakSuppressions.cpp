// What LeakSanitizer is told to pass over in sanitized builds of the game. The system's D-Bus
// library, which the window layer loads, keeps a buffer of its own for the life of the process
// and never frees it; only leaks whose stack runs through that library are spared, ours are still
// reported.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
