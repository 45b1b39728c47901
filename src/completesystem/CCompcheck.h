#pragma once

#include "completesystem/CompleteSystemCheck.h"
#include "windows/CheckWindow.h"

#include <array>
#include <optional>

class QGroupBox;

// The window of a complete-system check: the item in hand in three rows that each component
// labels as its own, then one section per component with its counters in their colours, its bar
// and its mark, and View Report, Cancel and Help. Each component writes its own section by
// control id; View Report is the second button, which the check enables at the end and waits for.
class CCompcheck : public CheckWindow {
    Q_OBJECT

public:
    explicit CCompcheck(QWidget* owner = nullptr, bool themedBars = false);

    // Greys out the sections of the components not chosen.
    void showChosen(const completesystem::ComponentChoice& chosen);
    // The section of the component at this position of completesystem::kComponents.
    QGroupBox* section(size_t position) const { return sections_.at(position); }

    // Where the control with this id lies: the position of its component's section, kHeadRows for
    // the rows every component shares, nothing when the window has no such control.
    static constexpr size_t kHeadRows = completesystem::kComponents.size();
    std::optional<size_t> placeOf(int controlId) const;

private:
    void packSections();

    QGroupBox* head_ = nullptr;
    std::array<QGroupBox*, completesystem::kComponents.size()> sections_{};
};
