#include "windows/FrameStatusBar.h"

#include "windows/ViewFrame.h"

#include <algorithm>
#include <climits>

void FrameStatusBar::beginProgress(const std::string& text, int64_t steps) {
    m_frame.BeginStatusProgress(text, static_cast<int>(std::min<int64_t>(steps, INT_MAX)));
}

void FrameStatusBar::stepProgress(int64_t steps) {
    // The bar holds far fewer steps than a large copy: one visible step per call is enough.
    if (steps > 0)
        m_frame.StepStatusProgress();
}

void FrameStatusBar::endProgress(const std::string& paneText) {
    m_frame.EndStatusProgress(paneText);
}
