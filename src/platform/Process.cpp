/*
 * Sets process-wide limits and defaults, and runs a child program to its end under a deadline.
 * RunChild gives the child a socket as its input and one pipe for both output streams, then hands
 * the parent's ends to a RunningChild. Its wait loop asks whether the child has ended, then polls
 * once and moves what data it can. It finishes with the child's own end, a time-out or a stop
 * requested through a ChildStop, and the child is reaped in each case.
 */
#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace platform {

void SetUpProcess() {
    ::umask(077);
    RaiseOpenFileLimit();
    // Before any thread starts: an arena once made stays. Refused, the default holds.
    ::mallopt(M_ARENA_MAX, MallocArenas());
}

// One arena per online CPU, capped so that 2000 CPUs give 1024; 8 when the count cannot be read.
int MallocArenas() {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(std::min<long>(online, 1024)) : 8;
}

void ReleaseFreeMemory() {
    ::malloc_trim(0);
}

// Returns the soft limit in force afterwards: 0 when it cannot be read, UINT64_MAX when there is
// none. With a soft limit of 1024, a hard one of 4096 and 65536 wanted, it sets and returns 4096.
// A higher soft limit is left alone.
uint64_t RaiseOpenFileLimit(uint64_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY
                              ? static_cast<rlim_t>(wanted)
                              : std::min(static_cast<rlim_t>(wanted), limit.rlim_max);
        // Within the hard limit this cannot be refused; if it were, the pools size themselves
        // by the limit as it stands.
        if (raised.rlim_cur > limit.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : static_cast<uint64_t>(limit.rlim_cur);
}

void ForceNumericCLocale() {
    std::setlocale(LC_NUMERIC, "C");
}

// ---- Child programs ----

namespace {

using Clock = std::chrono::steady_clock;

// A kernel without pidfds is polled at this pace for the child's end.
constexpr int kExitPollMs = 50;
constexpr size_t kIoChunk = 64 * 1024;

[[noreturn]] void ThrowSystemError(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Spawn attributes and file actions, released however the start ends.
class SpawnSetup {
public:
    // File actions run in the child in the order they were added, so the standard streams must be
    // in place before everything from 3 up is closed. Blocked and ignored signals would carry over
    // into the new program, hence the empty mask and the default actions.
    SpawnSetup(int inputFd, int outputFd) {
        if (::posix_spawnattr_init(&attr_) != 0 || ::posix_spawn_file_actions_init(&actions_) != 0)
            ThrowSystemError("posix_spawn set-up");
        // Its own process group, so a time-out ends whatever it started as well.
        sigset_t none;
        sigset_t all;
        ::sigemptyset(&none);
        ::sigfillset(&all);
        ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                               POSIX_SPAWN_SETSIGDEF);
        ::posix_spawnattr_setpgroup(&attr_, 0);
        ::posix_spawnattr_setsigmask(&attr_, &none);
        ::posix_spawnattr_setsigdefault(&attr_, &all);
        ::posix_spawn_file_actions_adddup2(&actions_, inputFd, STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions_, outputFd, STDOUT_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions_, outputFd, STDERR_FILENO);
        ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawnattr_t* attr() const { return &attr_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

private:
    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
};

void SetNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        ThrowSystemError("fcntl");
}

// One running child and the parent's ends of its standard streams.
class RunningChild {
public:
    // With nothing to send, the input is closed at once, so the child reads end of file instead of
    // waiting. The pidfd is opened before the child is reaped, while the pid is still its own.
    RunningChild(pid_t pid, UniqueFd input, UniqueFd output, const std::string& data)
        : pid_(pid), input_(std::move(input)), output_(std::move(output)), data_(data),
          pidFd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {
        if (data_.empty())
            input_.reset();
    }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;
    // Whatever ended the wait, the child is reaped: killed first when still running.
    ~RunningChild() {
        // wait() reaps before it returns, so this serves an exception thrown out of it. After a
        // reap the pid may belong to another process and must not be signalled.
        if (!reaped_) {
            ::kill(-pid_, SIGKILL);
            reap();
        }
    }

    // The child's end is checked before the clock, so one that finished just as time ran out still
    // reports its own result. The time left is worked out anew each round; less than a whole
    // millisecond counts as none.
    ChildResult wait(Clock::time_point deadline, const ChildStop* stop) {
        while (!hasEnded()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return killed(ChildEnd::TimedOut);
            if (pollOnce(static_cast<int>(std::min<int64_t>(left.count(), INT32_MAX)), stop))
                return killed(ChildEnd::Stopped);
        }
        drainOutput();
        const int status = reap();
        ChildResult result;
        result.output = std::move(kept_);
        if (WIFSIGNALED(status)) {
            result.end = ChildEnd::Signalled;
            result.status = WTERMSIG(status);
        } else {
            result.end = ChildEnd::Exited;
            result.status = WEXITSTATUS(status);
        }
        return result;
    }

private:
    bool hasEnded() {
        if (pidFd_) {
            pollfd ended{pidFd_.get(), POLLIN, 0};
            return ::poll(&ended, 1, 0) > 0;
        }
        // WNOWAIT leaves the status for reap() to collect. With WNOHANG the call also returns 0
        // while the child runs, leaving si_pid at 0, so the pid has to be compared.
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid_;
    }

    // Waits for the child's end, room in its input, output or a stop, at most timeoutMs, and moves
    // what can be moved. True when stop was requested.
    bool pollOnce(int timeoutMs, const ChildStop* stop) {
        pollfd fds[4];
        nfds_t count = 0;
        const auto add = [&](int fd, short events) {
            fds[count] = pollfd{fd, events, 0};
            return static_cast<int>(count++);
        };
        if (pidFd_)
            add(pidFd_.get(), POLLIN);
        const int in = input_ ? add(input_.get(), POLLOUT) : -1;
        const int out = output_ ? add(output_.get(), POLLIN) : -1;
        const int stopped = stop ? add(stop->fd(), POLLIN) : -1;
        // Nothing in the set reports the child's end without a pidfd, so the sleep is cut short
        // for hasEnded() to look again.
        if (!pidFd_)
            timeoutMs = std::min(timeoutMs, kExitPollMs);
        if (::poll(fds, count, timeoutMs) < 0) {
            if (errno == EINTR)
                return false;
            ThrowSystemError("poll");
        }
        if (stopped >= 0 && fds[stopped].revents)
            return true;
        // Any event counts, not just the one asked for: a hang-up or error has to reach
        // feedInput() or readOutput(), which close the descriptor. Left open, it would make each
        // later poll return at once.
        if (in >= 0 && fds[in].revents)
            feedInput();
        if (out >= 0 && fds[out].revents)
            readOutput();
        return false;
    }

    void feedInput() {
        const size_t size = std::min(kIoChunk, data_.size() - written_);
        // A socket rather than a pipe: a child that stops reading gives EPIPE, never SIGPIPE.
        const ssize_t sent =
            ::send(input_.get(), data_.data() + written_, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return;
            input_.reset(); // it does not want the rest
            return;
        }
        written_ += static_cast<size_t>(sent);
        // Closing is what tells the child that its input is complete.
        if (written_ == data_.size())
            input_.reset();
    }

    void readOutput() {
        char buffer[kIoChunk];
        const ssize_t got = ::read(output_.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno != EAGAIN && errno != EINTR)
                output_.reset();
            return;
        }
        if (got == 0) {
            output_.reset();
            return;
        }
        // Bytes past the cap are read and dropped, so that the child does not block on a full
        // pipe. The inner min keeps the subtraction from wrapping; once kept_ is full, room is 0.
        const size_t room = kChildOutputKept - std::min(kChildOutputKept, kept_.size());
        kept_.append(buffer, std::min(room, static_cast<size_t>(got)));
    }

    // What the child wrote before it ended. Anything it started may hold the pipe open, so only
    // what is there now is read.
    void drainOutput() {
        while (output_) {
            pollfd ready{output_.get(), POLLIN, 0};
            if (::poll(&ready, 1, 0) <= 0)
                break;
            readOutput();
        }
    }

    // The negative pid signals the whole process group, which SpawnSetup had the child lead. The
    // result carries the output read so far.
    ChildResult killed(ChildEnd end) {
        ::kill(-pid_, SIGKILL);
        reap();
        ChildResult result;
        result.end = end;
        result.output = std::move(kept_);
        return result;
    }

    int reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        return status;
    }

    pid_t pid_;
    UniqueFd input_;
    UniqueFd output_;
    // The caller's string, not a copy: it must outlive this object.
    const std::string& data_;
    UniqueFd pidFd_;
    size_t written_ = 0;
    std::string kept_;
    bool reaped_ = false;
};

} // namespace

ChildStop::ChildStop() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!fd_)
        ThrowSystemError("eventfd");
}

// Nothing here reads the counter back, so one request keeps the descriptor readable, also for a
// child started later with the same stop.
void ChildStop::request() {
    const uint64_t one = 1;
    // The counter only grows; a full one is requested already.
    [[maybe_unused]] const ssize_t written = ::write(fd_.get(), &one, sizeof one);
}

ChildResult RunChild(const ChildCommand& command, const ChildStop* stop) {
    const Clock::time_point deadline = Clock::now() + command.timeLimit;
    int inputPair[2];
    // Close-on-exec keeps these ends out of programs that other threads start meanwhile; a stray
    // copy would hold back end of file.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputPair) < 0)
        ThrowSystemError("socketpair");
    UniqueFd input(inputPair[0]);
    UniqueFd childInput(inputPair[1]);
    int outputPipe[2];
    if (::pipe2(outputPipe, O_CLOEXEC) < 0)
        ThrowSystemError("pipe2");
    UniqueFd output(outputPipe[0]);
    UniqueFd childOutput(outputPipe[1]);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const std::string& argument : command.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    {
        const SpawnSetup setup(childInput.get(), childOutput.get());
        const int error = ::posix_spawn(&pid, command.program.c_str(), setup.actions(),
                                        setup.attr(), argv.data(), environ);
        // posix_spawn returns its error rather than setting errno. A program that cannot be
        // started is reported in the result, not thrown.
        if (error != 0) {
            ChildResult result;
            result.error = error;
            return result;
        }
    }
    // The child has its own copies by now. If the parent kept the pipe's write end, the output
    // would never reach end of file.
    childInput.reset();
    childOutput.reset();
    SetNonBlocking(input.get());
    SetNonBlocking(output.get());
    RunningChild child(pid, std::move(input), std::move(output), command.input);
    return child.wait(deadline, stop);
}

} // namespace platform
