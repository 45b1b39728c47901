#pragma once

#include "ui/ChangeColours.h"
#include "windows/ProgressWindow.h"
#include "windows/QtColour.h"

#include <functional>
#include <initializer_list>
#include <span>

// What the windows of a check share: the colours their counts are drawn in, Cancel that also
// clears the main window's integrity pane through the hook the frame gives, and room laid out for
// the widest figures. Each subclass lays out its own controls and texts.
class CheckWindow : public ProgressWindow {
    Q_OBJECT

public:
    static constexpr QColor kAdded = QtColour(ui::colours::kBlue);
    static constexpr QColor kRemoved = QtColour(ui::colours::kRed);
    static constexpr QColor kChanged = QtColour(ui::colours::kRed);
    // What the registry and services checks count as removed, and streams removed.
    static constexpr QColor kDarkGreen = QtColour(ui::colours::kDarkGreen);
    static constexpr QColor kGreen = QtColour(ui::colours::kGreen);
    static constexpr QColor kTrashed = QtColour(ui::colours::kDarkRed);
    static constexpr QColor kMadeThenTrashed = QtColour(ui::colours::kViolet);
    static constexpr QColor kBar{255, 255, 0};

    // A count the window shows: its label, its control and its colour.
    struct CountRow {
        const char* label;
        int controlId;
        QColor colour;
    };

    void setCancelHook(std::function<void()> hook) override { cancelHook_ = std::move(hook); }

protected:
    using ProgressWindow::ProgressWindow;

    void addCountRows(std::span<const CountRow> rows);
    // Finishes the layout with room for the widest text each figure takes, a count of 32 bits and,
    // in completeId, "Complete." at the end; the figures are left empty.
    void finishLayoutWithRoomFor(std::initializer_list<int> figures, int completeId);

    void reject() override;

private:
    std::function<void()> cancelHook_;
};
