#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// Runs a sink over blocks on a thread of its own, in the order they are handed over, while the
// thread that fills them goes on to the next: two chains of work over the same bytes (a digest and
// an encryption) then take as long as the longer of them rather than both. The blocks are the
// slots of a ring in the caller's room, each filled once the sink is done with it. The room must
// outlive the object, and the sink runs on one thread at a time, block after block.
class SinkBeside {
public:
    using Sink = std::function<void(const uint8_t* data, size_t size)>;

    // room holds `slots` slots of slotSize bytes. Throws std::system_error when no thread can be
    // started.
    SinkBeside(Sink sink, uint8_t* room, size_t slotSize, size_t slots);
    // Stops the sink at the block it is on, dropping those handed over behind it.
    ~SinkBeside();
    SinkBeside(const SinkBeside&) = delete;
    SinkBeside& operator=(const SinkBeside&) = delete;

    // The next slot to fill, once the sink is done with what it last held. Rethrows what the sink
    // threw, so that no more is read for it.
    uint8_t* next();
    // Hands the slot next() gave over to the sink, holding size bytes.
    void hand(size_t size);
    // Waits until the sink has had every block handed over; rethrows what it threw.
    void finish();

private:
    void run();
    // Under the lock.
    void rethrowFailure();

    const Sink sink_;
    uint8_t* const room_;
    const size_t slotSize_;
    std::vector<size_t> sizes_;
    std::mutex mutex_;
    std::condition_variable handedOver_;
    std::condition_variable consumed_;
    uint64_t handed_ = 0; // blocks handed over
    uint64_t done_ = 0;   // blocks the sink has had
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace platform
