#pragma once
// The clock the benchmarks time frames and physics steps with (the game itself never reads it):
// the CPU time of the calling thread, so that on a shared machine the time other programs take
// the core away does not count (the game's frame runs on one thread). Only differences mean
// anything.

#include <ctime>

namespace bench {

/// Milliseconds of this thread's CPU time.
inline double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

}  // namespace bench
