#pragma once

#include "ui/Progress.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A progress window that remembers what the engine told it. A test can make it request a cancel
// after a number of pumps, and choose the answer to waitForAnswer().
class RecordingProgress : public ui::Progress {
public:
    void setText(int controlId, const std::string& text) override;
    void setRange(int64_t lower, int64_t upper) override;
    void setPosition(int64_t position) override;
    void setStep(int64_t step) override { step_ = step; }
    void stepIt() override { setPosition(position_ + step_); }
    void pump() override;
    bool cancelRequested() const override { return cancelled_; }
    void enableOk(bool enabled) override { okEnabled_ = enabled; }
    void enableProceed(bool enabled) override { proceedEnabled_ = enabled; }
    bool waitForAnswer() override;
    void close() override { closed_ = true; }

    // Test controls.
    void cancelAfterPumps(int pumps) { cancelAfter_ = pumps; }
    void cancelNow() { cancelled_ = true; }
    void answerWith(bool proceed) { answer_ = proceed; }
    std::function<void()> onPump;

    // What was recorded.
    std::string text(int controlId) const;
    const std::map<int, std::vector<std::string>>& textHistory() const { return texts_; }
    int64_t lower() const { return lower_; }
    int64_t upper() const { return upper_; }
    int64_t position() const { return position_; }
    const std::vector<int64_t>& positions() const { return positions_; }
    int pumps() const { return pumps_; }
    int waits() const { return waits_; }
    bool closed() const { return closed_; }
    bool okEnabled() const { return okEnabled_; }
    bool proceedEnabled() const { return proceedEnabled_; }

private:
    std::map<int, std::vector<std::string>> texts_;
    int64_t lower_ = 0, upper_ = 100, position_ = 0, step_ = 1;
    std::vector<int64_t> positions_;
    int pumps_ = 0;
    int waits_ = 0;
    int cancelAfter_ = -1;
    bool cancelled_ = false;
    bool okEnabled_ = false;
    bool proceedEnabled_ = false;
    bool answer_ = true;
    bool closed_ = false;
};

} // namespace testsupport
