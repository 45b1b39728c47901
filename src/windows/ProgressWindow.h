#pragma once

#include "ui/OperationGuard.h"
#include "ui/Progress.h"
#include "ui/PumpPacer.h"
#include "windows/FileTypeCache.h"

#include <QColor>
#include <QDialog>
#include <map>

class QEventLoop;
class QGridLayout;
class PathLabel;
class QLabel;
class QProgressBar;
class QPushButton;

// What the five progress windows share: a modeless dialog that keeps the rest of the program from
// taking input while it is up, changes only when its operation calls it, and reports its buttons
// when asked. Each subclass lays out its own controls.
class ProgressWindow : public QDialog, public ui::Progress {
    Q_OBJECT

public:
    ~ProgressWindow() override;

    // Shows the window; the owner (the main window) takes no input until it is finished.
    void showProgress();

    void setText(int controlId, const std::string& text) override;
    void setFileIcon(const std::string& path) override;
    void setStatusIcon(StatusIcon icon) override;
    void setRange(int64_t lower, int64_t upper) override;
    void setStep(int64_t step) override;
    void setPosition(int64_t position) override;
    void offsetPosition(int64_t delta) override;
    void stepIt() override;
    void setSecondaryPosition(int64_t position) override;
    void offsetSecondaryPosition(int64_t delta) override;
    void disableSecondaryBar() override;
    void pump() override;
    bool checkCancel() override;
    bool checkProceed() override;
    void enableOk(bool enabled) override;
    void enableProceed(bool enabled) override;
    bool waitForAnswer() override;
    void finish() override;

    // For tests and callers that show the texts: what a control shows now.
    QString shownText(int controlId) const;
    QString percentText() const;
    QString secondaryPercentText() const;
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* proceedButton() const { return proceedButton_; }
    int barValue() const;
    // Whether the second bar, its percentage and its label take part (false once disabled).
    bool secondaryBarEnabled() const;

protected:
    // owner: the main window (or null for the active window); themedBars: Config21, which keeps
    // the style's own bar colours.
    ProgressWindow(QWidget* owner, bool themedBars);

    // Building blocks for the subclasses, in the order they are laid out.
    void addIconAndText(int controlId);
    void addLabelledText(const QString& label, int controlId);
    void addBar(const QColor& colour);
    void addSecondaryBar(const QString& label, const QColor& colour);
    void addButtons(const QString& cancelText, bool withProceed);
    void finishLayout();

    void reject() override;
    void accept() override {} // Enter never closes a progress window
    void closeEvent(QCloseEvent* event) override;

private:
    QProgressBar* makeBar(const QColor& colour) const;
    void updatePercent(QLabel* label, int64_t position);
    void answer(bool proceed);
    void pumpNow();
    bool sessionEnding() const { return operations_ && operations_->sessionEnding(); }

    QWidget* owner_;
    // The main window's operation state: once the session ends, the operation is cancelled.
    const ui::OperationGuard* operations_ = nullptr;
    bool themedBars_;
    QGridLayout* grid_;
    int row_ = 0;
    std::map<int, PathLabel*> texts_; // paths, cut in the middle when too long
    std::map<int, QLabel*> figures_;  // counts and sizes, always whole
    QLabel* fileIcon_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* secondLabel_ = nullptr;
    QProgressBar* secondBar_ = nullptr;
    QLabel* secondPercent_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* proceedButton_ = nullptr;
    int64_t lower_ = ui::kProgressLower;
    int64_t upper_ = ui::kProgressUpper;
    int64_t step_ = ui::kProgressStep;
    int64_t position_ = 0;
    int64_t secondPosition_ = 0;
    bool cancelPressed_ = false;
    bool proceedPressed_ = false;
    bool closing_ = false;
    ui::PumpPacer pacer_;
    QEventLoop* waiting_ = nullptr;
    bool answer_ = false;
    FileTypeCache fileTypes_;
};
