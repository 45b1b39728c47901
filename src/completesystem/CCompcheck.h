#pragma once

#include "completesystem/CompleteSystemCheck.h"
#include "windows/ProgressWindow.h"

#include <array>
#include <functional>

class QGroupBox;

// The window of a complete-system check: the item in hand, then one section per component with
// its counters in their colours, its bar and its mark, and View Report, Cancel and Help. Each
// component writes its own section by control id; View Report is the second button, which the
// check enables at the end and waits for. Cancel also clears the main window's integrity pane,
// through the hook the frame gives.
class CCompcheck : public ProgressWindow {
    Q_OBJECT

public:
    explicit CCompcheck(QWidget* owner = nullptr, bool themedBars = false);

    // Greys out the sections of the components not chosen.
    void showChosen(const completesystem::ComponentChoice& chosen);
    // The section of the component at this position of completesystem::kComponents.
    QGroupBox* section(size_t position) const { return sections_.at(position); }

    void setCancelHook(std::function<void()> hook) { cancelHook_ = std::move(hook); }

protected:
    void reject() override;

private:
    std::function<void()> cancelHook_;
    std::array<QGroupBox*, completesystem::kComponents.size()> sections_{};
};
