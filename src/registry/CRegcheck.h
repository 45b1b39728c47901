#pragma once

#include "windows/ProgressWindow.h"

#include <functional>

// The window of a registry check, by hand or in a window-mode scheduled pass: the root and key
// being walked, the new, removed and changed records in their colours, the records compared, the
// large-value notice in red, a yellow bar, and View Report, Cancel and Help. Cancel also clears the
// main window's integrity pane, through the hook the frame gives.
class CRegcheck : public ProgressWindow {
    Q_OBJECT

public:
    explicit CRegcheck(QWidget* owner = nullptr, bool themedBars = false);

    void setCancelHook(std::function<void()> hook) { cancelHook_ = std::move(hook); }

protected:
    void reject() override;

private:
    std::function<void()> cancelHook_;
};
