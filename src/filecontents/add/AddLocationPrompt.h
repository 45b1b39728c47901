#pragma once

#include "filecontents/add/AddPrescan.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QLineEdit;

// A plain dialog for the location of "According to Location": the folder (typed or browsed, "*"
// for every file system) and the two notify choices.
class AddLocationPrompt : public QDialog {
    Q_OBJECT

public:
    explicit AddLocationPrompt(QWidget* parent = nullptr);

    void setChoice(const filecontents::LocationChoice& choice);
    filecontents::LocationChoice choice() const;

    // Shows the dialog holding the last choices; empty when it was cancelled.
    static std::optional<filecontents::LocationChoice>
    Ask(QWidget* parent, const filecontents::LocationChoice& last);

private:
    void browse();

    QLineEdit* location_;
    QCheckBox* notifyListed_;
    QCheckBox* notifyNotAddable_;
};
