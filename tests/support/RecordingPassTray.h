#pragma once

#include "schedule/PassTray.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Keeps what a background pass told the tray, as words: "started 3", "step", "change",
// "ended finished" or "ended early".
class RecordingPassTray : public schedule::PassTray {
public:
    void passStarted(session::Kind, int64_t entryCount) override {
        calls.push_back("started " + std::to_string(entryCount));
    }
    void stepTrayProgress() override { calls.push_back("step"); }
    void signalScheduledChange() override { calls.push_back("change"); }
    void passEnded(bool finished) override {
        calls.push_back(finished ? "ended finished" : "ended early");
    }
    std::vector<std::string> calls;
};

} // namespace testsupport
