#include "filecontents/select/BlockScan.h"

#include "platform/SafeFile.h"

#include <algorithm>
#include <cstring>

namespace filecontents {

namespace {

constexpr uint64_t kSmallestBlock = 64 * 1024;

} // namespace

ScanEnd ScanBlocks(int fd, const std::string& pathForErrors, uint64_t sizeHint, size_t overlap,
                   const ScanCancel& cancel, const std::function<bool(const ScanBlock&)>& look) {
    // A small file is read in one block just past its size, a large one a megabyte at a time.
    const size_t blockSize =
        size_t(std::clamp<uint64_t>(sizeHint + 1, kSmallestBlock, platform::kIoBlockSize));
    auto* const buffer = reinterpret_cast<char*>(platform::ThreadReadBuffer(overlap + blockSize));
    ui::PumpPacer pacer(ui::kPumpInterval, cancel.clock);
    pacer.restart(); // the caller polled before it offered the file

    size_t kept = 0;
    uint64_t offset = 0;
    for (;;) {
        const size_t got = platform::ReadFull(fd, buffer + kept, blockSize, pathForErrors);
        if (cancel.pressed && pacer.due()) {
            pacer.restart();
            if (cancel.pressed())
                return ScanEnd::Cancelled;
        }
        const size_t held = kept + got;
        const ScanBlock block{std::string_view(buffer, held), offset, got < blockSize};
        if (!look(block))
            return ScanEnd::Stopped;
        if (block.atEnd)
            return ScanEnd::Finished;
        kept = std::min(overlap, held);
        std::memmove(buffer, buffer + held - kept, kept);
        offset += held - kept;
    }
}

} // namespace filecontents
