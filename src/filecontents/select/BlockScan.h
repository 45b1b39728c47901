#pragma once

#include "ui/PumpPacer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Reading a file's bytes for a content test: large blocks, each seen together with the last bytes
// of the block before it, so that what lies across two blocks is seen whole.
namespace filecontents {

// How a scan asks about Cancel: the caller's poll, called at most about every pump interval.
struct ScanCancel {
    std::function<bool()> pressed; // empty: Cancel is never pressed
    ui::SteadyClock clock;         // where the pacing reads the time; empty: the steady clock
};

// The bytes a scan looks at in one step.
struct ScanBlock {
    std::string_view bytes; // the kept bytes of the step before, then those read now
    uint64_t offset = 0;    // where bytes begins in the file
    bool atEnd = false;     // no byte follows bytes: the reads have come to the file's end
};

enum class ScanEnd { Finished, Stopped, Cancelled };

// Reads fd from where it stands to where its reads end (a file that grows or shrinks meanwhile is
// read as far as its reads go) and hands each block to look, which returns false once it has
// seen enough. Each block begins with the last `overlap` bytes of the one before. sizeHint, the
// size the file had, only chooses the block size. Throws FileError when a read fails.
ScanEnd ScanBlocks(int fd, const std::string& pathForErrors, uint64_t sizeHint, size_t overlap,
                   const ScanCancel& cancel, const std::function<bool(const ScanBlock&)>& look);

} // namespace filecontents
