#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// The number of CPUs online, at least one: the default size of a pipeline's pool.
std::size_t OnlineWorkerCount();

// The threads of a pool that digests files, when the caller names no count: one per online CPU,
// and one more for each thread of another program that runs beside it as it starts, up to twice as
// many. The processors are shared out among the threads that want them, so beside busy programs a
// pool of one per CPU gets a share that shrinks with each of theirs; its extra workers keep its
// share near what it has on a quiet machine, where it has none. The database and backup files
// come out the same whatever the count.
std::size_t DigestWorkerCount();
// The same from the CPUs online and the text of /proc/loadavg, whose fourth field is "R/T": R
// threads running or ready to run now, the caller among them, of T. Text it cannot read counts as
// a quiet machine.
std::size_t DigestWorkersFor(std::size_t cpus, std::string_view loadText);

struct PipelineLimits {
    std::size_t workers = 0;     // 0: one per online CPU
    std::size_t maxInFlight = 0; // jobs fed and not yet taken back; 0: four per worker, at least 8
    // How far below the feeding thread's the workers' priority is (nice). A pipeline whose results
    // go on to threads that write them to a disk behind it gives those threads the processors
    // first, so that the disk never waits for them behind the workers; 0: the same priority.
    int workersBehind = 0;
    // A pool that takes its own jobs: how many it may have out at first (0: maxInFlight); it
    // widens as the committer settles them (OrderedPipelineCore::settled), up to maxInFlight.
    std::size_t firstWindow = 0;
};

// Set once a pipeline is stopped. Work that runs long (a digest over a large file) reads it at
// every block and gives up early; nothing after the stop is taken back, so its result is moot.
using StopFlag = std::atomic<bool>;

// The scheduling of an ordered pipeline, apart from the types it carries: sequence numbers, the
// ring of slots, the pool of threads and the stop. OrderedPipeline below is the interface.
class OrderedPipelineCore {
public:
    OrderedPipelineCore(const OrderedPipelineCore&) = delete;
    OrderedPipelineCore& operator=(const OrderedPipelineCore&) = delete;

    std::size_t workerCount() const { return workerCount_; }
    std::size_t maxInFlight() const { return slotCount_; }
    // Fed and not yet taken back.
    std::size_t inFlight() const;
    // Feeding now would have to wait for the committer to take a result first.
    bool full() const;
    // Stopped, or closed with every fed result taken back: take() has nothing more to give.
    bool done() const;
    // No more jobs will be fed.
    void close();
    // Jobs fed so far, or taken up from the source by the workers.
    std::size_t fed() const { return fed_.load(); }
    // A pool that takes its own jobs counts a job as out until the committer says it is done
    // with it (settled): so the workers go no further ahead of what the committer does with a
    // result (shows a change and waits for an answer) than before it took it. Each job settled
    // lets one more out and, up to maxInFlight, widens the window by one: a committer that drops
    // what was done ahead when it must start again keeps the loss small by starting narrow
    // (PipelineLimits::firstWindow), and the pool gets further ahead as it goes on.
    void settled(std::size_t jobs);
    // On the committer's thread: waits at most `wait` until the oldest job not taken back has
    // been fed (by a pool that takes its own jobs: taken up from the source); false when it has
    // not, or when done().
    bool waitFed(std::chrono::milliseconds wait);
    // Workers give up at their next block, jobs not yet started are dropped, and take() gives
    // nothing more. Idempotent; a pipeline that is destroyed stops first.
    void stop();
    bool stopped() const { return stop_.load(); }

protected:
    // pulls: the workers take their jobs from the derived class's source (claimSlot), one at a
    // time, instead of being fed them.
    explicit OrderedPipelineCore(PipelineLimits limits, bool pulls = false);
    ~OrderedPipelineCore();

    // Starting and joining are the derived class's, so that no worker runs a slot of a half-built
    // or half-destroyed pipeline.
    void startWorkers();
    void stopAndJoin();

    // The slot for the next job, once there is room; nullopt when stopped or closed.
    std::optional<std::size_t> reserveSlot();
    // Hands the job written into the reserved slot to the workers.
    void publishSlot();
    // Once the oldest fed job's work is finished, how many finished in a row from it (at most
    // `most`), for the committer to move out of the slots from oldestSlot() on; 0 after the wait,
    // when done, or when stopped.
    std::size_t waitOldest(std::chrono::milliseconds wait, std::size_t most);
    // The slot of the oldest job not taken back, and of the count-th after it. Only the
    // committer moves it, so it reads it without the lock.
    std::size_t oldestSlot(std::size_t after = 0) const {
        return (taken_.load(std::memory_order_relaxed) + after) % slotCount_;
    }
    // Frees the count oldest slots at once, after their results have been moved out.
    void releaseOldest(std::size_t count);

    virtual void runSlot(std::size_t slot, const StopFlag& stop) noexcept = 0;
    // A pool that takes its own jobs: the job of this sequence number written into the slot,
    // the source ended, or the source failed (its error written into the slot, to be rethrown
    // at its place). Called by one worker at a time, in increasing sequence numbers.
    enum class Claim { Job, Ended, Failed };
    virtual Claim claimSlot(std::size_t /*slot*/, std::size_t /*sequence*/) noexcept {
        return Claim::Ended;
    }

private:
    void workerLoop();
    void pullingWorkerLoop();

    const std::size_t workerCount_;
    const std::size_t slotCount_;
    const int workersBehind_;
    const bool pulls_;
    mutable std::mutex mutex_;
    // Held by the worker that takes up the next job from the source, while it waits for room
    // and while the source gives it the job: the source runs on one thread at a time, in order.
    std::mutex claiming_;
    std::condition_variable workAvailable_; // workers wait for a fed job
    std::condition_variable slotFinished_;  // the committer waits for the oldest result
    std::condition_variable roomFreed_;     // a feeder waits for room
    // Changed under mutex_ only. They are atomic so that a thread about to wait can first watch
    // them for a moment without the lock: when jobs are small, sleeping and being woken for each
    // one costs more than the work.
    std::unique_ptr<std::atomic<bool>[]> finished_; // per slot
    std::atomic<std::size_t> fed_{0}; // sequence numbers: fed, handed to a worker, taken
    std::atomic<std::size_t> started_{0};
    std::atomic<std::size_t> taken_{0};
    // A pool that takes its own jobs: how many may be out, and how many the committer settled.
    std::atomic<std::size_t> window_;
    std::atomic<std::size_t> settled_{0};
    // Workers watching for a job: while any is, a feed need not wake a sleeping one. Raised
    // without the lock, lowered under it before the worker sleeps.
    std::atomic<int> watching_{0};
    bool closed_ = false;
    StopFlag stop_{false};
    std::vector<std::thread> threads_;
};

// A pool of workers that runs `work` on each job while one committer takes the results back in
// exactly the order the jobs were fed, whatever order the workers finish in.
//
// Made with a source, the pool takes its jobs itself: a worker with nothing to do asks the source
// for the next job (one worker at a time, in order, with the job's sequence number) whenever fewer
// than maxInFlight are out, and the source's nothing ends the jobs (as close() does). The
// committer then only takes results back: it never feeds, and wakes a worker only when the
// workers have run a whole ring ahead of it. Where the committer's thread is the one that the
// rest waits on (beside busy programs, it gets one share of the processors among all that run),
// the reading and cutting of jobs is the workers', spread over them.
//
//   feed()  from one thread: the committer's own (check full() first and take a result when it
//           is) or a feeding thread (feed() then waits for room); close() after the last job.
//   take()  on the committer's thread: the next result in feed order, waiting at most `wait`, so a
//           committer that must keep a window alive can pump events between waits. An exception
//           thrown by the work is rethrown here, at its job's place; later results still follow.
//   takeBatch()  the same for every result finished in a row from the next one, taken and their
//           slots freed under one lock: a committer with little to do for each result pays for
//           the lock and the feeder's wake-up once for many.
//
// At most maxInFlight jobs are fed and not yet taken, so what jobs and results hold (descriptors,
// buffers) is bounded whatever the number of jobs. Workers pick jobs in feed order.
template <class Job, class Result> class OrderedPipeline : public OrderedPipelineCore {
public:
    using Work = std::function<Result(Job&, const StopFlag&)>;

    // The next job from the source; nothing when there are no more. Its sequence number counts
    // the jobs given from 0.
    using Source = std::function<std::optional<Job>(std::size_t sequence)>;

    explicit OrderedPipeline(Work work, PipelineLimits limits = {})
        : OrderedPipelineCore(limits), work_(std::move(work)), slots_(maxInFlight()) {
        startWorkers();
    }
    // A pool that takes its jobs from source itself; feed() and close() are not for it.
    OrderedPipeline(Source source, Work work, PipelineLimits limits = {})
        : OrderedPipelineCore(limits, true), work_(std::move(work)), source_(std::move(source)),
          slots_(maxInFlight()) {
        startWorkers();
    }
    ~OrderedPipeline() { stopAndJoin(); }

    // Feeds one job, waiting for room if none. A job fed after stop() or close() is dropped and
    // false returned.
    bool feed(Job job) {
        const std::optional<std::size_t> slot = reserveSlot();
        if (!slot)
            return false;
        slots_[*slot].job.emplace(std::move(job));
        publishSlot();
        return true;
    }

    // The next result in feed order; nullopt when it is not ready within `wait`, or when done().
    std::optional<Result> take(std::chrono::milliseconds wait) {
        if (waitOldest(wait, 1) == 0)
            return std::nullopt;
        Slot& slot = slots_[oldestSlot()];
        std::optional<Result> result = std::move(slot.result);
        const std::exception_ptr error = slot.error;
        slot.result.reset();
        slot.error = nullptr;
        releaseOldest(1);
        if (error)
            std::rethrow_exception(error);
        return result;
    }

    // Appends to `into` the next results in feed order, as many as have finished in a row (at
    // most `most`), waiting at most `wait` for the first; returns how many, 0 as take() returns
    // nullopt. A result whose work threw ends the batch before it and is rethrown by the next
    // call, at its place.
    std::size_t takeBatch(std::chrono::milliseconds wait, std::size_t most,
                          std::vector<Result>& into) {
        const std::size_t ready = waitOldest(wait, most);
        std::size_t taken = 0;
        for (; taken < ready; ++taken) {
            Slot& slot = slots_[oldestSlot(taken)];
            if (slot.error) {
                if (taken > 0)
                    break;
                const std::exception_ptr error = std::exchange(slot.error, nullptr);
                slot.result.reset();
                releaseOldest(1);
                std::rethrow_exception(error);
            }
            into.push_back(std::move(*slot.result));
            slot.result.reset();
        }
        releaseOldest(taken);
        return taken;
    }

private:
    struct Slot {
        std::optional<Job> job;
        std::optional<Result> result;
        std::exception_ptr error;
    };

    void runSlot(std::size_t index, const StopFlag& stop) noexcept override {
        Slot& slot = slots_[index];
        try {
            slot.result.emplace(work_(*slot.job, stop));
        } catch (...) {
            slot.error = std::current_exception();
        }
        // A job's hold on shared things (a folder's descriptor) ends with its work.
        slot.job.reset();
    }

    Claim claimSlot(std::size_t index, std::size_t sequence) noexcept override {
        Slot& slot = slots_[index];
        try {
            std::optional<Job> job = source_(sequence);
            if (!job)
                return Claim::Ended;
            slot.job.emplace(std::move(*job));
            return Claim::Job;
        } catch (...) {
            slot.error = std::current_exception();
            return Claim::Failed;
        }
    }

    const Work work_;
    const Source source_;
    std::vector<Slot> slots_;
};

// Works through the bytes [from, end) of something a block at a time on a pool of at most
// `workers` threads, and hands each block's result to `take` in block order on the calling
// thread; a range of two blocks or fewer is worked through on the calling thread alone. An
// exception thrown by work or take ends it there.
template <class Result>
void ForEachBlockInOrder(uint64_t from, uint64_t end, uint64_t blockSize, std::size_t workers,
                         const std::function<Result(uint64_t from, uint64_t length)>& work,
                         const std::function<void(Result& result)>& take) {
    if (from >= end)
        return;
    if ((end - from + blockSize - 1) / blockSize <= 2) {
        for (uint64_t at = from; at < end; at += blockSize) {
            Result result = work(at, std::min(blockSize, end - at));
            take(result);
        }
        return;
    }
    struct Block {
        uint64_t from;
        uint64_t length;
    };
    OrderedPipeline<Block, Result> pool(
        [&work](Block& block, const StopFlag&) { return work(block.from, block.length); },
        {.workers = workers, .maxInFlight = 4 * workers});
    const auto takeOne = [&] {
        if (std::optional<Result> result = pool.take(std::chrono::milliseconds(100)))
            take(*result);
    };
    for (uint64_t at = from; at < end; at += blockSize) {
        // Only this thread takes results, so room is made before feeding.
        while (pool.full())
            takeOne();
        pool.feed({at, std::min(blockSize, end - at)});
    }
    pool.close();
    while (!pool.done())
        takeOne();
}

} // namespace platform
