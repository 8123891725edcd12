#include "platform/core/Jobs.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <exception>

#if CROWD_JOBS_TBB
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#endif

// The threads are oneTBB's: an arena per world caps how many of its threads the world's work may
// use (the game's own thread takes one of its slots and works too), and the chunks are handed out
// one by one (simple partitioner, a grain of one chunk), so a thread that finishes early takes the
// next chunk (a chunk of fallen stickmen costs more than one of standing ones). Which thread runs a
// chunk varies; what the chunk is does not.

namespace platform {

namespace {
thread_local int tJobDepth = 0;

// Marks the thread as inside a job for as long as one runs (nested jobs included).
struct JobScope {
    JobScope() { ++tJobDepth; }
    ~JobScope() { --tJobDepth; }
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;
};

int Clamp(int threads) { return std::clamp(threads, 1, Jobs::kMostThreads); }
}  // namespace

struct Jobs::Pool {
#if CROWD_JOBS_TBB
    explicit Pool(int threads) : arena(threads) {}
    tbb::task_arena arena;
#else
    explicit Pool(int) {}
#endif
};

Jobs::Jobs(int threads) { SetThreads(threads); }

Jobs::~Jobs() = default;

bool Jobs::Available() {
#if CROWD_JOBS_TBB
    return true;
#else
    return false;
#endif
}

bool Jobs::InJob() { return tJobDepth > 0; }

void Jobs::SetThreads(int threads) {
    if (InJob()) {
        Log::Error("worker threads: the number of threads cannot change inside a job; it stays {}", threads_);
        return;
    }
    const int wanted = Available() ? Clamp(threads) : 1;
    if (wanted == threads_ && (wanted == 1 || pool_)) return;
    threads_ = wanted;
    pool_.reset();
    if (threads_ > 1) pool_ = std::make_unique<Pool>(threads_);
}

std::size_t Jobs::ChunkCount(std::size_t count, std::size_t grain) {
    grain = std::max<std::size_t>(grain, 1);
    return count / grain + (count % grain ? 1 : 0);
}

void Jobs::RunChunks(std::size_t count, std::size_t grain, ChunkFn fn, void* data) {
    grain = std::max<std::size_t>(grain, 1);
    const std::size_t chunks = ChunkCount(count, grain);
    const auto run = [&](std::size_t chunk) {
        JobScope inJob;
        const std::size_t begin = chunk * grain;
        fn(data, begin, std::min(count, begin + grain), chunk);
    };
    if (chunks == 0) return;
#if CROWD_JOBS_TBB
    // A single chunk is not worth handing over.
    if (pool_ && chunks > 1) {
        pool_->arena.execute([&] {
            tbb::parallel_for(
                tbb::blocked_range<std::size_t>(0, chunks, 1),
                [&](const tbb::blocked_range<std::size_t>& r) {
                    for (std::size_t c = r.begin(); c != r.end(); ++c) run(c);
                },
                tbb::simple_partitioner());
        });
        return;
    }
#endif
    for (std::size_t c = 0; c < chunks; ++c) run(c);
}

void Jobs::RunBoth(TaskFn side, void* sideData, TaskFn main, void* mainData) {
    std::exception_ptr sideError, mainError;
    // Each side keeps its own error, so both stop before either is rethrown.
    const auto guarded = [](TaskFn fn, void* data, std::exception_ptr& error) {
        try {
            JobScope inJob;
            fn(data);
        } catch (...) {
            error = std::current_exception();
        }
    };
#if CROWD_JOBS_TBB
    if (pool_) {
        pool_->arena.execute([&] {
            tbb::task_group group;
            group.run([&] { guarded(side, sideData, sideError); });
            guarded(main, mainData, mainError);
            // No thread may be free for the side yet: then the wait runs it here.
            group.wait();
        });
    } else
#endif
    {
        guarded(side, sideData, sideError);
        guarded(main, mainData, mainError);
    }
    if (mainError) std::rethrow_exception(mainError);
    if (sideError) std::rethrow_exception(sideError);
}

}  // namespace platform
