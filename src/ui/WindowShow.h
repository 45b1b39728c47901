#pragma once

#include "ui/Progress.h"

// What a comparison shows in its window beside what its observer hears: the item in hand, the
// counts, the phase. The frame opens the window once the comparison is prepared and hands it over
// here, and takes it back before it closes it; with none (a background pass) nothing is shown.
namespace ui {

class WindowShow {
public:
    virtual ~WindowShow() = default;

    void showIn(Progress* window) { window_ = window; }
    Progress* window() const { return window_; }

private:
    Progress* window_ = nullptr;
};

// Hands a window to a show, if there is one, for as long as it lives.
class ShownIn {
public:
    ShownIn(WindowShow* show, Progress* window) : show_(show) {
        if (show_)
            show_->showIn(window);
    }
    ~ShownIn() {
        if (show_)
            show_->showIn(nullptr);
    }
    ShownIn(const ShownIn&) = delete;
    ShownIn& operator=(const ShownIn&) = delete;

private:
    WindowShow* show_;
};

} // namespace ui
