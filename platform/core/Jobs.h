#pragma once
// The frame's worker threads: the passes over every stickman (steering, posing, sensing) cut into
// fixed chunks that run at once where the build has threads, and one after another on the game's
// thread where it has none (the browser) or where the world asks for one thread. The cut depends on
// the number of items and the chunk size only, never on the threads, and each chunk writes only its
// own items' outputs (merged by the caller in index order), so a race ends the same either way.

#include <cstddef>
#include <memory>
#include <type_traits>

namespace platform {

class Jobs {
public:
    /// Most threads a world may share its work among.
    static constexpr int kMostThreads = 64;

    /// `threads`: how many threads share the work, the caller's own among them; 0 or 1 runs
    /// everything on the caller's thread. [0, kMostThreads]; more is taken as kMostThreads.
    explicit Jobs(int threads = 0);
    ~Jobs();
    Jobs(const Jobs&) = delete;
    Jobs& operator=(const Jobs&) = delete;

    /// Changes the number of threads (not from inside a job). [0, kMostThreads]
    void SetThreads(int threads);
    /// Threads that share the work, the caller's among them: 1 when serial.
    int threads() const { return threads_; }
    /// False where the work runs on the caller's thread alone (one thread, or a build without).
    bool threaded() const { return threads_ > 1; }
    /// False in a build without threads (the browser): every Jobs there is serial.
    static bool Available();
    /// True on any thread while it runs a chunk or a side of Both (serial runs included), so work
    /// that must stay on the game's thread (events, logs, creating objects) can refuse early.
    static bool InJob();

    /// Chunks that ParallelFor cuts `count` items into at `grain` items each. [grain >= 1]
    static std::size_t ChunkCount(std::size_t count, std::size_t grain);

    /// Calls fn(begin, end, chunk) for chunk = 0 .. ChunkCount(count, grain) - 1 over the items
    /// [chunk * grain, min(count, (chunk + 1) * grain)), at once on the threads; returns when all
    /// are done. An exception in a chunk stops the chunks not yet started and is rethrown here
    /// once the others have finished (which chunks ran is then not fixed). A `grain` of 0 is 1.
    template <class Fn>
    void ParallelFor(std::size_t count, std::size_t grain, Fn&& fn) {
        auto call = [](void* f, std::size_t b, std::size_t e, std::size_t c) {
            (*static_cast<std::remove_reference_t<Fn>*>(f))(b, e, c);
        };
        RunChunks(count, grain, call, &fn);
    }

    /// Runs `side` on a worker while `main` runs on the caller's thread; returns when both are
    /// done. Serially `side` runs first, then `main`: they must not touch each other's data. An
    /// exception in either is rethrown here once both have stopped (main's first).
    template <class Side, class Main>
    void Both(Side&& side, Main&& main) {
        auto callSide = [](void* f) { (*static_cast<std::remove_reference_t<Side>*>(f))(); };
        auto callMain = [](void* f) { (*static_cast<std::remove_reference_t<Main>*>(f))(); };
        RunBoth(callSide, &side, callMain, &main);
    }

private:
    using ChunkFn = void (*)(void*, std::size_t, std::size_t, std::size_t);
    using TaskFn = void (*)(void*);
    void RunChunks(std::size_t count, std::size_t grain, ChunkFn fn, void* data);
    void RunBoth(TaskFn side, void* sideData, TaskFn main, void* mainData);

    struct Pool;
    int threads_ = 1;
    std::unique_ptr<Pool> pool_;
};

}  // namespace platform
