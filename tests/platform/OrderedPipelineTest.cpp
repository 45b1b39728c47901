#include "platform/OrderedPipeline.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Takes every result until the pipeline is done, in the order take() gives them.
template <class Pipeline> std::vector<int> TakeAll(Pipeline& pipeline) {
    std::vector<int> taken;
    while (!pipeline.done())
        if (const std::optional<int> result = pipeline.take(10ms))
            taken.push_back(*result);
    return taken;
}

// Work that sleeps a random few hundred microseconds, so workers finish out of feed order.
int SlowSquare(int& job, const StopFlag&) {
    thread_local std::mt19937 random(std::random_device{}());
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
    return job * job;
}

// A gate the test opens to let held work finish.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void wait() {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    void release() {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

} // namespace

TEST(OrderedPipeline, ResultsComeBackInFeedOrderWhateverTheWorkerCount) {
    // Taken one at a time, and in batches of whatever has finished in a row.
    const struct {
        std::size_t workers;
        std::size_t batch; // 1: take()
    } runs[] = {{1, 1}, {8, 1}, {1, 4}, {8, 4}, {8, 64}};
    for (const auto& run : runs) {
        SCOPED_TRACE(std::to_string(run.workers) + " workers, batch " + std::to_string(run.batch));
        OrderedPipeline<int, int> pipeline(SlowSquare, {run.workers, 6});
        EXPECT_EQ(pipeline.workerCount(), run.workers);
        std::vector<int> taken;
        const auto takeSome = [&] {
            if (run.batch == 1) {
                if (const std::optional<int> result = pipeline.take(10ms))
                    taken.push_back(*result);
                return;
            }
            const std::size_t before = taken.size();
            const std::size_t count = pipeline.takeBatch(10ms, run.batch, taken);
            ASSERT_EQ(taken.size(), before + count);
            ASSERT_LE(count, std::min<std::size_t>(run.batch, 6));
        };
        // Fed from the committer's own thread: results are taken whenever the pipeline is full.
        for (int i = 0; i < 300; ++i) {
            while (pipeline.full())
                takeSome();
            ASSERT_TRUE(pipeline.feed(i));
        }
        pipeline.close();
        while (!pipeline.done())
            takeSome();
        ASSERT_EQ(taken.size(), 300u);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(taken[i], i * i);
    }
}

// Counts the live copies of what a job holds (a descriptor, a buffer) from its feeding on.
class Held {
public:
    explicit Held(std::atomic<int>& live, std::atomic<int>& peak) : live_(&live) {
        const int now = ++live;
        int seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    Held(Held&& other) noexcept : live_(std::exchange(other.live_, nullptr)) {}
    Held& operator=(Held&&) = delete;
    ~Held() {
        if (live_)
            --*live_;
    }

private:
    std::atomic<int>* live_;
};

TEST(OrderedPipeline, AFeedingThreadWaitsForRoomAndWhatJobsHoldStaysWithinTheBound) {
    std::atomic<int> live{0};
    std::atomic<int> peak{0};
    const std::size_t bound = 5;
    using Job = std::pair<int, Held>;
    OrderedPipeline<Job, Job> pipeline(
        [](Job& job, const StopFlag& stop) {
            SlowSquare(job.first, stop);
            return std::move(job); // the result keeps the job's hold, as an open file would
        },
        {3, bound});
    EXPECT_EQ(pipeline.maxInFlight(), bound);
    std::thread feeder([&] {
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(pipeline.feed(Job(i, Held(live, peak))));
        pipeline.close();
    });
    std::vector<int> taken;
    while (!pipeline.done())
        if (std::optional<Job> result = pipeline.take(10ms)) {
            taken.push_back(result->first);
            // A slow committer lets the feeder fill every slot.
            std::this_thread::sleep_for(100us);
        }
    feeder.join();
    ASSERT_EQ(taken.size(), 200u);
    EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()));
    // The bound, plus the one the feeder holds while it waits and the one being committed.
    EXPECT_LE(peak.load(), static_cast<int>(bound) + 2);
    EXPECT_GE(peak.load(), static_cast<int>(bound));
    EXPECT_EQ(live.load(), 0);
}

TEST(OrderedPipeline, ATakeWaitsNoLongerThanAskedAndLaterResultsWaitForTheOldest) {
    Gate gate;
    OrderedPipeline<int, int> pipeline(
        [&](int& job, const StopFlag&) {
            if (job == 0)
                gate.wait();
            return job;
        },
        {4, 8});
    for (int i = 0; i < 4; ++i)
        pipeline.feed(i);
    pipeline.close();
    // Jobs 1-3 finish at once, but none is given before job 0.
    EXPECT_EQ(pipeline.take(30ms), std::nullopt);
    EXPECT_FALSE(pipeline.done());
    gate.release();
    EXPECT_EQ(TakeAll(pipeline), (std::vector<int>{0, 1, 2, 3}));
}

TEST(OrderedPipeline, AnExceptionIsRethrownAtItsJobsPlaceAndLaterResultsFollow) {
    for (const std::size_t batch : {1u, 16u}) {
        SCOPED_TRACE(batch);
        OrderedPipeline<int, int> pipeline(
            [](int& job, const StopFlag& stop) {
                if (job == 5)
                    throw std::runtime_error("job 5 failed");
                return SlowSquare(job, stop);
            },
            {8, 16});
        for (int i = 0; i < 10; ++i)
            pipeline.feed(i);
        pipeline.close();
        std::vector<int> taken;
        std::vector<std::string> errors;
        while (!pipeline.done()) {
            try {
                if (batch > 1)
                    pipeline.takeBatch(10ms, batch, taken);
                else if (const std::optional<int> result = pipeline.take(10ms))
                    taken.push_back(*result);
            } catch (const std::runtime_error& e) {
                errors.push_back(e.what() + (" after " + std::to_string(taken.size())));
            }
        }
        EXPECT_EQ(taken, (std::vector<int>{0, 1, 4, 9, 16, 36, 49, 64, 81}));
        EXPECT_EQ(errors, (std::vector<std::string>{"job 5 failed after 5"}));
    }
}

TEST(OrderedPipeline, AStopEndsRunningWorkAtItsNextBlockAndNothingAfterItIsTakenOrStarted) {
    std::atomic<int> started{0};
    std::atomic<bool> longJobRunning{false};
    std::atomic<bool> sawStop{false};
    OrderedPipeline<int, int> pipeline(
        [&](int& job, const StopFlag& stop) {
            ++started;
            if (job == 1) {
                longJobRunning = true;
                // A long digest: one "block" at a time until told to stop.
                while (!stop.load())
                    std::this_thread::sleep_for(1ms);
                sawStop = true;
            }
            return job;
        },
        {1, 4});
    for (int i = 0; i < 4; ++i)
        pipeline.feed(i);
    EXPECT_EQ(pipeline.take(5s), 0);
    while (!longJobRunning.load())
        std::this_thread::sleep_for(1ms);
    pipeline.stop();
    EXPECT_TRUE(pipeline.done());
    EXPECT_EQ(pipeline.take(10ms), std::nullopt);
    EXPECT_FALSE(pipeline.feed(9));
    // The destructor joins the workers; wait for the running job to see the stop first.
    while (!sawStop.load())
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    // One worker: job 1 was running, jobs 2 and 3 were never started.
    EXPECT_EQ(started.load(), 2);
}

// Results finished before the stop are not handed back either, however they are taken. An empty
// string is a result: nullopt alone says there is none.
TEST(OrderedPipeline, AStopHandsBackNoneOfTheResultsAlreadyFinished) {
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "takeBatch" : "take");
        std::atomic<bool> lastRunning{false};
        OrderedPipeline<int, std::string> pipeline(
            [&](int& job, const StopFlag& stop) {
                if (job == 3) {
                    // One worker: jobs 0-2 are finished once the last one runs.
                    lastRunning = true;
                    while (!stop.load())
                        std::this_thread::sleep_for(1ms);
                }
                return std::string(static_cast<std::size_t>(job), 'r');
            },
            {1, 4});
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(pipeline.feed(i));
        pipeline.close();
        while (!lastRunning.load())
            std::this_thread::sleep_for(1ms);
        pipeline.stop();
        EXPECT_TRUE(pipeline.done());
        if (batch) {
            std::vector<std::string> taken;
            EXPECT_EQ(pipeline.takeBatch(10ms, 4, taken), 0u);
            EXPECT_TRUE(taken.empty());
        } else {
            EXPECT_EQ(pipeline.take(10ms), std::nullopt);
        }
    }
}

TEST(OrderedPipeline, DestroyingAPipelineMidRunStopsAndJoinsItsWorkers) {
    std::atomic<int> running{0};
    std::atomic<int> finished{0};
    {
        OrderedPipeline<int, int> pipeline(
            [&](int& job, const StopFlag& stop) {
                ++running;
                while (!stop.load())
                    std::this_thread::sleep_for(1ms);
                ++finished;
                return job;
            },
            {2, 4});
        for (int i = 0; i < 4; ++i)
            pipeline.feed(i);
        while (running.load() < 2)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(running.load(), 2);
    EXPECT_EQ(finished.load(), 2); // the two running jobs ended; the two queued never ran
}

TEST(OrderedPipeline, DefaultsToOneWorkerPerOnlineCpu) {
    OrderedPipeline<int, int> pipeline(SlowSquare);
    EXPECT_EQ(pipeline.workerCount(), OnlineWorkerCount());
    EXPECT_GE(pipeline.workerCount(), 1u);
    EXPECT_GE(pipeline.maxInFlight(), pipeline.workerCount());
}

// A digesting pool grows by one worker for each thread of another program running as it starts
// (the caller's own is not one), to twice the CPUs; a load it cannot read counts as a quiet one.
TEST(OrderedPipeline, DigestWorkersGrowWithTheThreadsRunningBeside) {
    struct Case {
        const char* load;
        std::size_t workers;
    };
    const Case cases[] = {
        {"0.10 0.20 0.30 1/300 4242\n", 8},   // only the caller runs
        {"0.10 0.20 0.30 4/300 4242\n", 11},  // three others
        {"9.00 8.00 7.00 9/300 4242\n", 16},  // eight busy processes
        {"40.0 30.0 20.0 45/900 4242\n", 16}, // far more: twice the CPUs at most
        {"0.10 0.20 0.30 0/300 4242\n", 8},   // none counted
        {"0.10 0.20 0.30 x/300 4242\n", 8},   // not a count
        {"0.10 0.20 0.30 7", 8},              // cut short before the total
        {"", 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DigestWorkersFor(8, c.load), c.workers) << c.load;
    EXPECT_GE(DigestWorkerCount(), OnlineWorkerCount());
    EXPECT_LE(DigestWorkerCount(), 2 * OnlineWorkerCount());
}

// Workers put behind the feeding thread run that many steps of priority below it, whatever the
// feeding thread's own; the feeding thread keeps its own, and workers not put behind share it.
TEST(OrderedPipeline, WorkersPutBehindRunBelowTheFeedingThreadsPriority) {
    const auto priorityOf = [] {
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
        EXPECT_EQ(errno, 0);
        return nice;
    };
    // The test's own thread, lowered by one, so it is neither the default nor the ceiling.
    std::thread([&] {
        ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), priorityOf() + 1), 0);
        const int feeding = priorityOf();
        for (const int behind : {0, 3}) {
            SCOPED_TRACE(behind);
            OrderedPipeline<int, int> pipeline([&](int&, const StopFlag&) { return priorityOf(); },
                                               {2, 0, behind});
            for (int i = 0; i < 4; ++i)
                pipeline.feed(i);
            pipeline.close();
            for (const int worker : TakeAll(pipeline))
                EXPECT_EQ(worker, std::min(feeding + behind, 19));
            EXPECT_EQ(priorityOf(), feeding);
        }
    }).join();
}

// A pool that takes its jobs from a source: the source runs on one thread at a time with the
// sequence numbers in order, the results come back in that order, and the workers take up no job
// further ahead of what the committer has settled than the window allows, which widens by one
// with each job settled.
TEST(OrderedPipeline, APoolThatTakesItsOwnJobsKeepsOrderAndStaysWithinWhatWasSettled) {
    constexpr std::size_t kFirstWindow = 3, kMost = 8;
    std::atomic<bool> inSource{false};
    std::atomic<std::size_t> settled{0};
    std::atomic<int> overlapping{0}, outOfOrder{0}, tooFarAhead{0};
    std::size_t expected = 0;
    OrderedPipeline<int, int> pipeline(
        [&](std::size_t sequence) -> std::optional<int> {
            if (inSource.exchange(true))
                ++overlapping;
            if (sequence != expected++)
                ++outOfOrder;
            const std::size_t done = settled.load();
            if (sequence >= done + std::min(kFirstWindow + done, kMost))
                ++tooFarAhead;
            inSource = false;
            return sequence < 200 ? std::optional<int>(static_cast<int>(sequence)) : std::nullopt;
        },
        SlowSquare, {.workers = 6, .maxInFlight = kMost, .firstWindow = kFirstWindow});
    std::vector<int> taken;
    while (!pipeline.done()) {
        const std::size_t before = taken.size();
        pipeline.takeBatch(10ms, kMost, taken);
        // A slow committer, settling each result only after working on it.
        for (std::size_t i = before; i < taken.size(); ++i) {
            std::this_thread::sleep_for(50us);
            ++settled;
            pipeline.settled(1);
        }
    }
    ASSERT_EQ(taken.size(), 200u);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(taken[i], i * i);
    EXPECT_EQ(overlapping.load(), 0);
    EXPECT_EQ(outOfOrder.load(), 0);
    EXPECT_EQ(tooFarAhead.load(), 0);
}

// A source that fails ends the jobs there: the results before it come back, then its error, at
// its place, and nothing after it.
TEST(OrderedPipeline, ASourceThatFailsIsRethrownAtItsPlace) {
    OrderedPipeline<int, int> pipeline(
        [](std::size_t sequence) -> std::optional<int> {
            if (sequence == 5)
                throw std::runtime_error("the list could not be read");
            return static_cast<int>(sequence);
        },
        SlowSquare, {.workers = 4, .maxInFlight = 8});
    std::vector<int> taken;
    std::vector<std::string> errors;
    while (!pipeline.done()) {
        try {
            const std::size_t before = taken.size();
            pipeline.takeBatch(10ms, 8, taken);
            pipeline.settled(taken.size() - before);
        } catch (const std::runtime_error& e) {
            errors.push_back(e.what() + (" after " + std::to_string(taken.size())));
        }
    }
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 4, 9, 16}));
    EXPECT_EQ(errors, (std::vector<std::string>{"the list could not be read after 5"}));
}
