#pragma once

#include "windows/ProgressWindow.h"

#include <functional>

// The window of a services check: the service in hand and its binary path, the new, removed and
// changed services in their colours, the services checked, the bar, and View Report, Cancel and
// Help. Cancel also clears the main window's integrity pane, through the hook the frame gives.
class CServscheck : public ProgressWindow {
    Q_OBJECT

public:
    explicit CServscheck(QWidget* owner = nullptr, bool themedBars = false);

    void setCancelHook(std::function<void()> hook) { cancelHook_ = std::move(hook); }

protected:
    void reject() override;

private:
    std::function<void()> cancelHook_;
};
