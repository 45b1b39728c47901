#pragma once

#include <QFileDialog>

// The open-file dialog of the "Specific File" command (and of choosing a report file): an
// ordinary file dialog whose OK button reads "Add".
class CFileadd : public QFileDialog {
    Q_OBJECT

public:
    CFileadd(QWidget* parent = nullptr, const QString& title = "Add file to database.",
             const QString& filter = "All Files (*)");
};
