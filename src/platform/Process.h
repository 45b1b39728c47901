#pragma once

#include "platform/UniqueFd.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Process-wide set-up done first thing in main(): files we create are private (umask 077), the
// process may hold open as many files as its digest pools keep in flight (RaiseOpenFileLimit), and
// the allocator keeps at most MallocArenas() arenas.
void SetUpProcess();

// The most arenas the C library's allocator keeps: one for each online processor. By default it
// gives threads up to eight for every processor, and memory freed in one is used again only by the
// threads on it: with the components of a complete system each running their walks, pipelines and
// writers side by side, megabyte buffers freed on one thread stayed resident while another mapped
// fresh ones, and the peak grew with the tree by tens of megabytes. Fewer arenas than processors
// keep the peak lower still, but the add's digest workers then wait for each other's allocations
// (with two, the plain add of a 58,000-file tree took 10-15% longer).
int MallocArenas();

// Gives back to the system the memory the allocator holds free in every arena, once a large piece
// of work has ended and freed what it used (a component of a complete system): the allocator keeps
// freed memory for its next requests, so what a finished component used would otherwise stay with
// the process beside what the components still running use, and with whatever ran next.
void ReleaseFreeMemory();

// The most descriptors the process asks to hold: what the largest pool in flight keeps open, with
// room for the rest. Above the 1,024 a session is commonly started with, below any limit that
// would slow a child that closes every descriptor up to it.
inline constexpr uint64_t kOpenFilesWanted = 16384;

// Raises the soft limit on open descriptors to `wanted`, or to the hard limit when that is lower;
// a soft limit already higher is kept. The pools size their flights by the limit they find, so a
// session's common 1,024 would hold an add to a tenth of them. Returns the soft limit in force.
uint64_t RaiseOpenFileLimit(uint64_t wanted = kOpenFilesWanted);

// Numbers are formatted and read the same in every locale: LC_NUMERIC is "C". Call after the
// toolkit has set the locale from the environment.
void ForceNumericCLocale();

// ---- Child programs ----

// A program run as a child: started by its path with these arguments (argv[0] is the path), never
// through a shell or a search of PATH, so no byte of an argument is interpreted.
struct ChildCommand {
    std::string program;
    std::vector<std::string> arguments;
    // Written to the child's standard input, which is then closed.
    std::string input;
    // Past this the child and everything it started are killed.
    std::chrono::milliseconds timeLimit{60000};
};

enum class ChildEnd {
    Exited,     // status holds its exit status
    Signalled,  // status holds the signal that ended it
    TimedOut,   // killed at the time limit
    Stopped,    // killed on request (ChildStop)
    NotStarted, // error holds the errno of the failed start (ENOENT: no such program)
};

struct ChildResult {
    ChildEnd end = ChildEnd::NotStarted;
    int status = 0;
    int error = 0;
    // The start of what the child wrote to its standard output and error, for messages.
    std::string output;
};

// How much of a child's output a result keeps; the rest is read and dropped, so a talkative child
// never blocks on a full pipe.
inline constexpr size_t kChildOutputKept = 4096;

// Lets another thread end a running child at once (the program closing). Once requested it stays
// requested: a later run with it ends at its start.
class ChildStop {
public:
    ChildStop();
    void request();
    int fd() const { return fd_.get(); }

private:
    UniqueFd fd_;
};

// Runs the child to its end on the calling thread: feeds its input, keeps the start of its output
// and kills its process group at the time limit or when stop is requested. Its signal mask and
// dispositions start from the defaults and it inherits no descriptor beyond 0, 1 and 2.
ChildResult RunChild(const ChildCommand& command, const ChildStop* stop = nullptr);

} // namespace platform
