#include "platform/OrderedPipeline.h"

#include "platform/FileError.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

std::size_t ChosenWorkerCount(std::size_t requested) {
    return requested > 0 ? requested : OnlineWorkerCount();
}

// Enough jobs ahead that no worker waits on a committer busy with a large copy, few enough that
// descriptors held open stay far below any descriptor limit.
std::size_t ChosenSlotCount(std::size_t requested, std::size_t workers) {
    return requested > 0 ? requested : std::max<std::size_t>(8, 4 * workers);
}

// How long a thread that finds nothing to do watches for it before it sleeps. Longer than it takes
// to digest a small file, far shorter than anything a person notices.
constexpr std::chrono::microseconds kWatchBeforeSleep{50};

// Tells the processor that this thread is spinning, so that it spends less on it and lets the
// other thread of its core run. It never gives the processor up: on a busy machine a thread that
// yields goes behind every other runnable one and is not back for a whole round of them (an add
// at a load of 28 on 8 processors spent a tenth of its listing thread's time there), while one
// that sleeps on a condition is woken ahead of them.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}

// Watches ready() without the lock until it holds or the watch is over; true when it holds.
template <class Ready> bool WatchFor(const Ready& ready, std::chrono::microseconds longest) {
    const auto end = std::chrono::steady_clock::now() + longest;
    for (unsigned round = 1;; ++round) {
        if (ready())
            return true;
        SpinPause();
        if (round % 64 == 0 && std::chrono::steady_clock::now() >= end)
            return false;
    }
}

// A thread starts at the priority of the one that made it; a lower one is as far below that. A
// thread may always lower its own priority, so a failure leaves it as it was and nothing worse.
void LowerThisThreadsPriority(int steps) {
    const auto self = static_cast<id_t>(::gettid());
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, self, std::min(now + steps, 19));
}

} // namespace

std::size_t OnlineWorkerCount() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::size_t>(online) : 1;
}

std::size_t DigestWorkersFor(std::size_t cpus, std::string_view loadText) {
    // "0.50 0.40 0.30 R/T LAST": the fourth field
    std::size_t field = 0;
    std::size_t at = 0;
    while (field < 3 && at < loadText.size()) {
        at = loadText.find(' ', at);
        if (at == std::string_view::npos)
            return cpus;
        ++at;
        ++field;
    }
    std::size_t running = 0;
    const char* const end = loadText.data() + loadText.size();
    const auto [next, error] = std::from_chars(loadText.data() + at, end, running);
    if (error != std::errc() || next == end || *next != '/')
        return cpus;
    const std::size_t others = running > 0 ? running - 1 : 0;
    return cpus + std::min(cpus, others);
}

std::size_t DigestWorkerCount() {
    const std::size_t cpus = OnlineWorkerCount();
    try {
        return DigestWorkersFor(cpus, ReadKernelFile("/proc/loadavg"));
    } catch (const FileError&) {
        return cpus;
    }
}

OrderedPipelineCore::OrderedPipelineCore(PipelineLimits limits, bool pulls)
    : workerCount_(ChosenWorkerCount(limits.workers)),
      slotCount_(ChosenSlotCount(limits.maxInFlight, workerCount_)),
      workersBehind_(limits.workersBehind), pulls_(pulls),
      finished_(std::make_unique<std::atomic<bool>[]>(slotCount_)),
      window_(limits.firstWindow > 0 ? std::min(limits.firstWindow, slotCount_) : slotCount_) {}

OrderedPipelineCore::~OrderedPipelineCore() {
    stopAndJoin();
}

void OrderedPipelineCore::startWorkers() {
    threads_.reserve(workerCount_);
    for (std::size_t i = 0; i < workerCount_; ++i)
        threads_.emplace_back([this] {
            if (workersBehind_ > 0)
                LowerThisThreadsPriority(workersBehind_);
            if (pulls_)
                pullingWorkerLoop();
            else
                workerLoop();
        });
}

void OrderedPipelineCore::stopAndJoin() {
    stop();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
}

std::size_t OrderedPipelineCore::inFlight() const {
    const std::lock_guard lock(mutex_);
    return fed_ - taken_;
}

bool OrderedPipelineCore::full() const {
    const std::lock_guard lock(mutex_);
    return fed_ - taken_ >= slotCount_;
}

bool OrderedPipelineCore::done() const {
    const std::lock_guard lock(mutex_);
    return stop_.load() || (closed_ && taken_ == fed_);
}

void OrderedPipelineCore::close() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    slotFinished_.notify_all();
}

void OrderedPipelineCore::stop() {
    {
        const std::lock_guard lock(mutex_);
        stop_.store(true);
    }
    workAvailable_.notify_all();
    slotFinished_.notify_all();
    roomFreed_.notify_all();
}

void OrderedPipelineCore::settled(std::size_t jobs) {
    if (jobs == 0)
        return;
    bool wakeWorker = false;
    {
        const std::lock_guard lock(mutex_);
        settled_ += jobs;
        window_ = std::min(window_ + jobs, slotCount_);
        // A worker that waits for room is woken once a quarter of the window is free, not at
        // each job: it then takes up a run of jobs, and the committer pays for few wakes.
        wakeWorker = window_ - (fed_ - settled_) >= std::max<std::size_t>(1, window_ / 4);
    }
    if (wakeWorker)
        roomFreed_.notify_one();
}

bool OrderedPipelineCore::waitFed(std::chrono::milliseconds wait) {
    const auto known = [this] { return stop_.load() || closed_ || taken_ < fed_; };
    std::unique_lock lock(mutex_);
    if (!known()) {
        lock.unlock();
        WatchFor([this] { return stop_.load() || taken_.load() < fed_.load(); },
                 std::min<std::chrono::microseconds>(wait, kWatchBeforeSleep));
        lock.lock();
        slotFinished_.wait_for(lock, wait, known);
    }
    return !stop_.load() && taken_ < fed_;
}

std::optional<std::size_t> OrderedPipelineCore::reserveSlot() {
    const auto room = [this] { return stop_.load() || closed_ || fed_ - taken_ < slotCount_; };
    std::unique_lock lock(mutex_);
    if (!room()) {
        lock.unlock();
        WatchFor([this] { return stop_.load() || fed_.load() - taken_.load() < slotCount_; },
                 kWatchBeforeSleep);
        lock.lock();
        roomFreed_.wait(lock, room);
    }
    if (stop_.load() || closed_)
        return std::nullopt;
    return fed_ % slotCount_;
}

void OrderedPipelineCore::publishSlot() {
    bool wakeWorker = false;
    {
        const std::lock_guard lock(mutex_);
        ++fed_;
        wakeWorker = watching_ == 0;
    }
    if (wakeWorker)
        workAvailable_.notify_one();
}

std::size_t OrderedPipelineCore::waitOldest(std::chrono::milliseconds wait, std::size_t most) {
    const auto ready = [this] {
        return stop_.load() || (closed_ && taken_ == fed_) ||
               (taken_ < fed_ && finished_[taken_ % slotCount_].load());
    };
    std::unique_lock lock(mutex_);
    if (!ready()) {
        lock.unlock();
        WatchFor(
            [this] {
                const std::size_t oldest = taken_.load();
                return stop_.load() ||
                       (oldest < fed_.load() && finished_[oldest % slotCount_].load());
            },
            std::min<std::chrono::microseconds>(wait, kWatchBeforeSleep));
        lock.lock();
        slotFinished_.wait_for(lock, wait, ready);
    }
    if (!ready() || stop_.load() || taken_ == fed_)
        return 0;
    const std::size_t waiting = std::min(fed_ - taken_, most);
    std::size_t count = 1;
    while (count < waiting && finished_[(taken_ + count) % slotCount_].load())
        ++count;
    return count;
}

void OrderedPipelineCore::releaseOldest(std::size_t count) {
    if (count == 0)
        return;
    bool wakeFeeder = false;
    {
        const std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < count; ++i)
            finished_[(taken_ + i) % slotCount_] = false;
        taken_ += count;
        // A feeder that waits for room is woken when half the slots are free, not at each one,
        // so it feeds a run of jobs for each time it sleeps.
        wakeFeeder = fed_ - taken_ <= slotCount_ / 2;
    }
    if (wakeFeeder)
        roomFreed_.notify_one();
}

void OrderedPipelineCore::workerLoop() {
    const auto workToDo = [this] { return stop_.load() || started_ < fed_; };
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!workToDo()) {
            ++watching_;
            lock.unlock();
            WatchFor([this] { return stop_.load() || started_.load() < fed_.load(); },
                     kWatchBeforeSleep);
            lock.lock();
            --watching_;
            workAvailable_.wait(lock, workToDo);
        }
        if (stop_.load())
            return;
        const std::size_t slot = started_++ % slotCount_;
        // More jobs wait and nobody watches for them: wake the next worker here rather than
        // leave it to the feeder, which would pay for a wake at every job.
        const bool wakeAnother = started_ < fed_ && watching_ == 0;
        lock.unlock();
        if (wakeAnother)
            workAvailable_.notify_one();
        runSlot(slot, stop_);
        lock.lock();
        finished_[slot] = true;
        // Only the committer waits here, and only for the oldest job: a later one finished is
        // taken with it, so waking the committer for it would only put it back to sleep.
        if (slot == taken_ % slotCount_)
            slotFinished_.notify_one();
    }
}

void OrderedPipelineCore::pullingWorkerLoop() {
    const auto room = [this] { return stop_.load() || closed_ || fed_ - settled_ < window_; };
    for (;;) {
        // The turn to take up a job comes round often and is soon over: a worker watches for it
        // before it sleeps, as a sleeper must be woken and, beside busy programs, then waits for
        // a processor while every worker after it waits for the turn.
        std::unique_lock claiming(claiming_, std::defer_lock);
        if (!WatchFor([&claiming] { return claiming.try_lock(); }, kWatchBeforeSleep))
            claiming.lock();
        if (fed_.load() - settled_.load() >= window_.load()) {
            WatchFor(
                [this] { return stop_.load() || fed_.load() - settled_.load() < window_.load(); },
                kWatchBeforeSleep);
            std::unique_lock lock(mutex_);
            roomFreed_.wait(lock, room);
        }
        // Only the worker that holds the turn moves fed_ and, until a stop, closed_.
        if (stop_.load() || closed_)
            return;
        const std::size_t sequence = fed_.load();
        const std::size_t slot = sequence % slotCount_;
        const Claim claim = claimSlot(slot, sequence);
        bool oldest = false;
        {
            const std::lock_guard lock(mutex_);
            if (claim != Claim::Ended) {
                ++fed_;
                ++started_;
                oldest = sequence == taken_;
            }
            if (claim != Claim::Job) {
                closed_ = true;
                finished_[slot] = claim == Claim::Failed;
            }
        }
        if (claim != Claim::Job) {
            slotFinished_.notify_all();
            return;
        }
        claiming.unlock();
        // The committer may be waiting to learn what comes next.
        if (oldest)
            slotFinished_.notify_one();
        runSlot(slot, stop_);
        finished_[slot].store(true);
        // Only the committer waits, and only for the oldest job. It looks at the slot under the
        // lock before it sleeps: taking the lock here, after the slot is marked, means it either
        // saw the mark or is asleep by the time of the wake.
        if (slot == taken_.load() % slotCount_) {
            { const std::lock_guard lock(mutex_); }
            slotFinished_.notify_one();
        }
    }
}

} // namespace platform
