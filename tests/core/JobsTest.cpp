/*
 * Checks that Jobs cuts work into the same chunks and gives the same results whether it runs
 * serially or on several threads. The helpers run one ParallelFor and store what each chunk did in
 * a slot indexed by chunk, so the outcome does not depend on which thread finishes first. A Jobs
 * made with 0 threads is the serial reference for the threaded ones. Further tests cover the
 * thread limit, exceptions thrown in a chunk, and Both, which runs two callables and returns after
 * both have ended.
 */
#include "platform/core/Jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using namespace platform;

namespace {

using Span = std::pair<std::size_t, std::size_t>;

// The spans each chunk was given, by chunk, and how often each item was visited.
struct Cut {
    std::vector<Span> spans;
    std::vector<int> visits;
};

Cut CutOf(Jobs& jobs, std::size_t count, std::size_t grain) {
    Cut cut;
    // Sized before the pass, since chunks on several threads write into it and must not make it
    // grow. The start value has the largest size_t as its begin, so a chunk that never ran shows
    // up as a mismatch.
    cut.spans.assign(Jobs::ChunkCount(count, grain), Span{~std::size_t(0), 0});
    // Atomic, so that an item visited by two threads at once would read 2 instead of losing a
    // count.
    std::vector<std::atomic<int>> visits(count);
    jobs.ParallelFor(count, grain, [&](std::size_t begin, std::size_t end, std::size_t chunk) {
        cut.spans[chunk] = {begin, end};
        for (std::size_t i = begin; i < end; ++i) ++visits[i];
    });
    for (auto& v : visits) cut.visits.push_back(v.load());
    return cut;
}

// A pass whose floating-point result depends on the order of its sums: per-chunk partial sums,
// merged in chunk order.
double ChunkedSum(Jobs& jobs, const std::vector<double>& values, std::size_t grain) {
    std::vector<double> partial(Jobs::ChunkCount(values.size(), grain), 0.0);
    jobs.ParallelFor(values.size(), grain, [&](std::size_t begin, std::size_t end, std::size_t chunk) {
        double s = 0;
        for (std::size_t i = begin; i < end; ++i) s += std::sin(values[i]) * values[i];
        partial[chunk] = s;
    });
    double total = 0;
    for (double p : partial) total += p;
    return total;
}

}  // namespace

TEST(Jobs, TheCutDependsOnCountAndGrainOnlyAndVisitsEveryItemOnce) {
    struct Case {
        std::size_t count, grain, chunks;
    };
    // 9 items by 8 give 2 chunks, {0, 8} and {8, 9}. 1000 by 64 give 16, the last holding 40
    // items. A grain of 0 counts as 1, so 5 items give 5 chunks.
    const Case cases[] = {{0, 8, 0},      {1, 8, 1},       {8, 8, 1}, {9, 8, 2},
                          {1000, 64, 16}, {2000, 1, 2000}, {5, 0, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(Jobs::ChunkCount(c.count, c.grain), c.chunks) << c.count << "/" << c.grain;
        Jobs serial(0);
        const Cut reference = CutOf(serial, c.count, c.grain);
        EXPECT_EQ(reference.visits, std::vector<int>(c.count, 1)) << c.count << "/" << c.grain;
        for (std::size_t k = 0; k < reference.spans.size(); ++k) {
            const std::size_t grain = std::max<std::size_t>(c.grain, 1);
            EXPECT_EQ(reference.spans[k], (Span{k * grain, std::min(c.count, (k + 1) * grain)}));
        }
        for (int threads : {1, 2, 4, 8}) {
            Jobs jobs(threads);
            const Cut cut = CutOf(jobs, c.count, c.grain);
            EXPECT_EQ(cut.spans, reference.spans) << c.count << "/" << c.grain << " on " << threads;
            EXPECT_EQ(cut.visits, reference.visits) << c.count << "/" << c.grain << " on " << threads;
        }
    }
}

TEST(Jobs, SerialAndThreadedGiveTheSameBits) {
    std::vector<double> values(20000);
    // The terms differ in size and sign, so adding them in another order or grouping would very
    // likely change the last bits.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.37 * double(i) - 1.0e3 / double(i + 1);
    Jobs serial(0);
    // Compared exactly, without a tolerance. 20000 values by 97 make 207 chunks, and each one sums
    // the same range in the same order on every run.
    const double expected = ChunkedSum(serial, values, 97);
    for (int threads : {2, 4, 7}) {
        Jobs jobs(threads);
        for (int round = 0; round < 5; ++round) EXPECT_EQ(ChunkedSum(jobs, values, 97), expected) << threads;
    }
}

TEST(Jobs, ThreadsAreCappedAndTheBuildSaysWhetherItHasThem) {
    Jobs jobs(4);
    EXPECT_EQ(jobs.threaded(), Jobs::Available());
    EXPECT_EQ(jobs.threads(), Jobs::Available() ? 4 : 1);
    std::mutex lock;
    std::set<std::thread::id> used;
    jobs.ParallelFor(64, 1, [&](std::size_t, std::size_t, std::size_t) {
        EXPECT_TRUE(Jobs::InJob());
        // Gives other threads time to take chunks; without the pause one thread could finish all
        // 64 alone.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // std::set does not allow inserts from several threads at once.
        std::lock_guard<std::mutex> hold(lock);
        used.insert(std::this_thread::get_id());
    });
    EXPECT_FALSE(Jobs::InJob());
    // How many threads get a chunk is up to the scheduler, so only the bounds can be checked.
    EXPECT_GE(used.size(), 1u);
    EXPECT_LE(int(used.size()), jobs.threads());
    // Requests of zero or less are raised to 1, and 1000 is cut down to kMostThreads.
    for (const auto& [asked, got] :
         std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {-3, 1}, {1000, Jobs::kMostThreads}}) {
        jobs.SetThreads(asked);
        EXPECT_EQ(jobs.threads(), Jobs::Available() ? got : 1) << asked;
    }
}

TEST(Jobs, AFailingChunkIsRethrownAndTheThreadsGoOnWorking) {
    for (int threads : {0, 4}) {
        Jobs jobs(threads);
        std::atomic<int> ran{0};
        // 1000 items by 10 make 100 chunks; the one with index 3 throws.
        EXPECT_THROW(jobs.ParallelFor(1000, 10,
                                      [&](std::size_t begin, std::size_t, std::size_t chunk) {
                                          ++ran;
                                          if (chunk == 3)
                                              throw std::runtime_error("chunk " + std::to_string(begin));
                                      }),
                     std::runtime_error);
        // Chunks not yet started may be dropped after the failure, so any count from 1 to 100 is
        // right.
        EXPECT_GE(ran.load(), 1);
        EXPECT_LE(ran.load(), 100);
        // The mark that a job is running must be cleared on the exception's way out as well.
        EXPECT_FALSE(Jobs::InJob());
        // The same threads still take the next pass whole.
        const Cut after = CutOf(jobs, 500, 7);
        EXPECT_EQ(after.visits, std::vector<int>(500, 1)) << threads;
    }
}

TEST(Jobs, BothRunsEachSideOnceAndRethrowsAfterBothStopped) {
    for (int threads : {0, 4}) {
        Jobs jobs(threads);
        int side = 0, main = 0;
        jobs.Both([&] { ++side; }, [&] { ++main; });
        EXPECT_EQ(side, 1);
        EXPECT_EQ(main, 1);

        // Main's failure wins; the side still ran to its end, so nothing it touches is left half done.
        std::atomic<bool> sideDone{false};
        try {
            // The side sleeps so that main has most likely thrown before it ends. Returning
            // without waiting would leave sideDone false, and the side would go on writing to a
            // local variable.
            jobs.Both(
                [&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    sideDone = true;
                    throw std::logic_error("side");
                },
                [&] { throw std::runtime_error("main"); });
            ADD_FAILURE() << "nothing was rethrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "main");
        }
        EXPECT_TRUE(sideDone.load());
        EXPECT_THROW(jobs.Both([] { throw std::logic_error("side"); }, [] {}), std::logic_error);

        // A pass over chunks inside one side.
        std::vector<int> out(300, 0);
        // The inner pass must be complete before its side returns, because out is read as soon as
        // Both comes back.
        jobs.Both(
            [&] {
                jobs.ParallelFor(out.size(), 16, [&](std::size_t b, std::size_t e, std::size_t) {
                    for (std::size_t i = b; i < e; ++i) out[i] = int(i) * 2;
                });
            },
            [&] { ++main; });
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], int(i) * 2) << threads;
    }
}
