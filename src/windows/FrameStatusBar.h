#pragma once

#include "ui/StatusBar.h"

#include <cstdint>
#include <string>

class ViewFrame;

// The main window's status bar behind the engines' StatusBar.
class FrameStatusBar : public ui::StatusBar {
public:
    explicit FrameStatusBar(ViewFrame& frame) : m_frame(frame) {}
    void beginProgress(const std::string& text, int64_t steps) override;
    void stepProgress(int64_t steps) override;
    void endProgress(const std::string& paneText) override;

private:
    ViewFrame& m_frame;
};
