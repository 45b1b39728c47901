#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// Runs work(job) for every job from 0 to jobs - 1 on up to `workers` threads of its own (0: one per
// online CPU), each taking the next job not yet taken, so a thread that the machine's other work
// slows takes fewer. The calling thread waits and is handed done(count) there each time jobs end,
// count being how many have ended so far (for a progress bar, which lives on that thread). With
// one job or one worker the work runs on the calling thread. The first exception a job throws is
// thrown here once every thread has stopped; jobs not yet begun are then not begun.
void SpreadJobs(std::size_t jobs, std::size_t workers, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& done = {});

} // namespace platform
