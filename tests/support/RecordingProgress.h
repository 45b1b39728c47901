#pragma once

#include "ui/Progress.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A progress window that remembers what the engine told it. A test can press Cancel or Proceed
// (once, after a number of pumps, or now) and choose the answer to waitForAnswer().
class RecordingProgress : public ui::Progress {
public:
    void setText(int controlId, const std::string& text) override;
    void setFileIcon(const std::string& path) override { icons_.push_back(path); }
    void setStatusIcon(StatusIcon icon) override { statusIcon_ = icon; }
    void setStatusIconAt(int controlId, StatusIcon icon) override { marks_[controlId] = icon; }
    void setRange(int64_t lower, int64_t upper) override;
    void setStep(int64_t step) override { step_ = step; }
    void setPosition(int64_t position) override;
    void offsetPosition(int64_t delta) override { setPosition(position_ + delta); }
    void stepIt() override { setPosition(position_ + step_); }
    void setSecondaryPosition(int64_t position) override;
    void offsetSecondaryPosition(int64_t delta) override {
        setSecondaryPosition(secondaryPosition_ + delta);
    }
    void disableSecondaryBar() override { secondaryDisabled_ = true; }
    void setBarPosition(int barId, int64_t position) override;
    void offsetBarPosition(int barId, int64_t delta) override {
        setBarPosition(barId, barPosition(barId) + delta);
    }
    void pump() override;
    bool checkCancel() override;
    bool checkProceed() override;
    void enableOk(bool enabled) override { okEnabled_ = enabled; }
    void enableProceed(bool enabled) override { proceedEnabled_ = enabled; }
    void enableCancel(bool enabled) override { cancelEnabled_ = enabled; }
    bool waitForAnswer() override;
    void finish() override { finished_ = true; }
    void setHelpHandler(std::function<void(const std::string& topic)> openHelp) override {
        openHelp_ = std::move(openHelp);
    }
    void setCancelHook(std::function<void()> hook) override { cancelHook_ = std::move(hook); }

    // Test controls. A press of Cancel (also the answer Cancel to waitForAnswer()) runs the hook
    // first, as the windows do; Help shows the topic through the handler, if any.
    void cancelAfterPumps(int pumps) { cancelAfter_ = pumps; }
    void pressCancel();
    void pressHelp(const std::string& topic) {
        if (openHelp_)
            openHelp_(topic);
    }
    void pressProceed() { proceedPressed_ = true; }
    void answerWith(bool proceed) { answer_ = proceed; }
    std::function<void()> onPump;

    // What was recorded.
    std::string text(int controlId) const;
    const std::map<int, std::vector<std::string>>& textHistory() const { return texts_; }
    const std::vector<std::string>& icons() const { return icons_; }
    StatusIcon statusIcon() const { return statusIcon_; }
    // The picture in the mark with this id (None when never set).
    StatusIcon statusIconAt(int controlId) const;
    const std::map<int, StatusIcon>& marks() const { return marks_; }
    int64_t lower() const { return lower_; }
    int64_t upper() const { return upper_; }
    int64_t position() const { return position_; }
    int64_t secondaryPosition() const { return secondaryPosition_; }
    bool secondaryDisabled() const { return secondaryDisabled_; }
    const std::vector<int64_t>& positions() const { return positions_; }
    // Where the bar with this control id stands (0 before it moves), and every position it took.
    int64_t barPosition(int barId) const;
    const std::map<int, std::vector<int64_t>>& barPositions() const { return barPositions_; }
    // The percentage text the window would show now, e.g. "42%".
    std::string percentText() const;
    int pumps() const { return pumps_; }
    int waits() const { return waits_; }
    bool finished() const { return finished_; }
    bool okEnabled() const { return okEnabled_; }
    bool proceedEnabled() const { return proceedEnabled_; }
    bool cancelEnabled() const { return cancelEnabled_; }

private:
    std::map<int, std::vector<std::string>> texts_;
    std::vector<std::string> icons_;
    StatusIcon statusIcon_ = StatusIcon::None;
    std::map<int, StatusIcon> marks_;
    std::map<int, std::vector<int64_t>> barPositions_;
    int64_t lower_ = ui::kProgressLower, upper_ = ui::kProgressUpper;
    int64_t position_ = 0, step_ = ui::kProgressStep, secondaryPosition_ = 0;
    std::vector<int64_t> positions_;
    int pumps_ = 0;
    int waits_ = 0;
    int cancelAfter_ = -1;
    bool cancelPressed_ = false;
    bool proceedPressed_ = false;
    bool okEnabled_ = false;
    bool proceedEnabled_ = false;
    bool cancelEnabled_ = true;
    bool answer_ = true;
    bool finished_ = false;
    bool secondaryDisabled_ = false;
    std::function<void(const std::string& topic)> openHelp_;
    std::function<void()> cancelHook_;
};

} // namespace testsupport
