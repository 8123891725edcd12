#pragma once
// The wall clock the benchmarks time frames and physics steps with (the game itself never reads it).

#include <chrono>

namespace bench {

/// Milliseconds on a steady clock; only differences mean anything.
inline double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace bench
