#pragma once

#include "completesystem/CompleteSystemCheck.h"

#include <QDialog>
#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QPushButton;

// "Scan selection.": the components of the complete system to check, every box ticked each time
// it opens. OK takes any choice, none included: the check then runs nothing and goes straight to
// View Report.
class CScanselection : public QDialog {
    Q_OBJECT

public:
    explicit CScanselection(QWidget* parent = nullptr,
                            std::function<void(const std::string& topic)> openHelp = {});

    // The boxes, in the order of completesystem::kComponents.
    completesystem::ComponentChoice chosen() const;

    QCheckBox* box(size_t position) const { return boxes_.at(position); }
    QPushButton* okButton() const { return ok_; }

private:
    std::array<QCheckBox*, completesystem::kComponents.size()> boxes_{};
    QPushButton* ok_ = nullptr;
};
