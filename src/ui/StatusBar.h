#pragma once

#include "ui/ProgressMeter.h"
#include "ui/PumpPacer.h"

#include <cstdint>
#include <functional>
#include <string>

// The main window's status bar as engines use it: a text in its first pane and a progress bar
// after it while bytes are copied.
namespace ui {

class StatusBar {
public:
    virtual ~StatusBar() = default;
    virtual void beginProgress(const std::string& text, int64_t steps) = 0;
    virtual void stepProgress(int64_t steps) = 0;
    // Removes the bar and shows the text ("Ready", "Processing...").
    virtual void endProgress(const std::string& paneText) = 0;
};

// A status bar that shows nothing, for callers without a window.
class NoStatusBar : public StatusBar {
public:
    void beginProgress(const std::string&, int64_t) override {}
    void stepProgress(int64_t) override {}
    void endProgress(const std::string&) override {}
};

// One long step of an operation: the status bar's byte-copy progress over its bytes (in the
// steps of ByteCopyScale), and the window let breathe (paced by time) as they go by. The
// pacer is the operation's, shared by its steps.
class ByteCopyProgress {
public:
    ByteCopyProgress(StatusBar& status, const std::string& text, uint64_t total,
                     const std::function<void()>& pump, PumpPacer& pacer);
    ByteCopyProgress(const ByteCopyProgress&) = delete;
    ByteCopyProgress& operator=(const ByteCopyProgress&) = delete;
    // A step left by an exception still takes its bar down.
    ~ByteCopyProgress();
    // bytes more were copied (as crypto::ByteProgress).
    void operator()(uint64_t bytes);
    // Removes the bar and shows the text.
    void end(const std::string& paneText);

private:
    StatusBar& status_;
    const std::function<void()>& pump_;
    PumpPacer& pacer_;
    ProgressMeter meter_;
    int64_t stepped_ = 0;
    bool ended_ = false;
};

} // namespace ui
