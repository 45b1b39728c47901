#pragma once

#include "platform/FileFacts.h"
#include "platform/FileTime.h"
#include "platform/MountTable.h"
#include "platform/SafeFile.h"
#include "ui/Prompter.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace platform {
class FileError;
struct WalkEntry;
} // namespace platform

// The one test that an Add or Remove command applies to each file it meets. The pre-scan, the add
// and the removal call the same Criterion, so their counts agree.
namespace filecontents {

struct FileContentsEntry;

// One file as a criterion sees it: its facts, and a way to read it that opens only a regular file.
struct Candidate {
    std::string_view path; // decoded, as the file system spells it
    std::string_view name; // its last component
    platform::FileKind kind = platform::FileKind::Other;
    uint64_t size = 0;
    uint32_t attributes = 0;
    platform::FileTime lastWrite;
    platform::FileTime creation; // 0 when unknown ("Indeterminate")
    uint32_t mode = 0;
    // The folder the walk listed it in (opened by name from there), or -1 to open it by path.
    int folder = -1;

    // Opens the file for a content test. Anything but a regular file gives kCauseInvalidFile
    // without being opened; the descriptor's own facts confirm what was opened. Throws FileError.
    platform::OpenedFile openContents() const;
};

// The candidate of a file the walk offers; it lives only as long as the entry.
Candidate CandidateOf(const platform::WalkEntry& entry);
// The candidate of a listed entry: its stored size, times and attributes, with the mode of the
// file now at its path (0 when none is there, or when modeNow is false: a criterion that does not
// ask whether the file is a program spares the look) and that file to read. It lives as long as
// entry.
Candidate CandidateOf(const filecontents::FileContentsEntry& entry, bool modeNow = true);

enum class Verdict { Match, NoMatch, Cancelled };

// What a test may need of the caller.
struct CriterionContext {
    ui::Prompter* prompter = nullptr;
    // "Notify if files cannot be added.": whether files that could not be checked are told of.
    bool notifyFailures = false;
    // The caller's Cancel; a test that reads a file polls it about every pump interval.
    std::function<bool()> cancelled;
    const platform::MountTable* mounts = nullptr;

    bool cancelRequested() const { return cancelled && cancelled(); }
    // "Couldn't check PATH\nReason: CAUSE", when failures are told of. The file fails its test.
    void couldntCheck(std::string_view path, const platform::FileError& error) const;
};

// One test on a candidate. Several threads may call it at once (the add calls it on the thread
// that walks, the pre-scan on the thread of the windows), so it keeps no state between calls.
using CandidateTest = std::function<Verdict(const Candidate&, const CriterionContext&)>;

// Whether a test reads the file's contents or decides from its facts alone.
enum class TestCost { Facts, Contents };

// All of its tests (none: every file). Tests that decide from facts run first, so a file is read
// only once every cheaper test has passed it; within each kind they run in the order required.
class Criterion {
public:
    Criterion& require(CandidateTest test, TestCost cost = TestCost::Facts);

    Verdict operator()(const Candidate& candidate, const CriterionContext& context) const;

private:
    std::vector<CandidateTest> factTests_;
    std::vector<CandidateTest> contentTests_;
};

// The criterion of "According to Location": every file.
inline Criterion EveryFile() {
    return Criterion{};
}

} // namespace filecontents
