/*
 * Spreads numbered jobs over threads that draw the next number from a shared atomic counter. The
 * calling thread sleeps until the count of ended jobs grows or the last thread leaves, and reports
 * progress in between. Counts and the first exception are shared under one mutex; the exception is
 * rethrown after the joins.
 */
#include "platform/SpreadJobs.h"

#include "platform/OrderedPipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

void SpreadJobs(std::size_t jobs, std::size_t workers, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& done) {
    // 3 jobs with 8 workers give 3 threads; no jobs give 0, and the loop below does nothing.
    workers = std::min(workers == 0 ? OnlineWorkerCount() : workers, jobs);
    if (workers <= 1) {
        for (std::size_t job = 0; job < jobs; ++job) {
            work(job);
            if (done)
                done(job + 1);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t endedJobs = 0;
    std::size_t runningThreads = workers;
    std::exception_ptr failure;
    const auto run = [&] {
        for (std::size_t job; (job = next.fetch_add(1)) < jobs;) {
            try {
                work(job);
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                // Each later fetch_add then yields at least jobs, so the threads leave their loops
                // after the job in hand.
                next.store(jobs);
            }
            {
                const std::lock_guard lock(mutex);
                ++endedJobs;
            }
            ended.notify_one();
        }
        {
            const std::lock_guard lock(mutex);
            --runningThreads;
        }
        ended.notify_one();
    };
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            threads.emplace_back(run);
        } catch (const std::system_error&) {
            // No more threads to be had: those begun take every job.
            const std::lock_guard lock(mutex);
            runningThreads = threads.size();
            break;
        }
    }
    if (threads.empty()) {
        runningThreads = 1;
        run();
    }
    std::size_t told = 0;
    std::unique_lock lock(mutex);
    while (runningThreads > 0 || told < endedJobs) {
        ended.wait(lock, [&] { return runningThreads == 0 || endedJobs > told; });
        const std::size_t now = endedJobs;
        if (done && now > told && !failure) {
            // Threads can count ended jobs while done runs, so counts may skip: if 3 jobs end
            // during done(2), the next call is done(5).
            lock.unlock();
            done(now);
            lock.lock();
        }
        told = now;
    }
    // A thread may still be notifying after its last count, so the joins must come before the
    // locals it uses go away.
    lock.unlock();
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace platform
