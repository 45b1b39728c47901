#pragma once

#include "ui/OperationGuard.h"
#include "ui/Progress.h"
#include "ui/PumpPacer.h"
#include "windows/FileTypeCache.h"

#include <QColor>
#include <QDialog>
#include <functional>
#include <map>
#include <string>
#include <utility>

class QBoxLayout;
class QEventLoop;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class PathLabel;
class QLabel;
class QProgressBar;
class QPushButton;

// What the progress windows share: a modeless dialog that keeps the rest of the program from
// taking input while it is up, changes only when its operation calls it, and reports its buttons
// when asked. Each subclass lays out its own controls.
class ProgressWindow : public QDialog, public ui::Progress {
    Q_OBJECT

public:
    ~ProgressWindow() override;

    // Shows the window; the owner (the main window) takes no input until it is finished.
    void showProgress() override;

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
    void setBarPosition(int barId, int64_t position) override;
    void offsetBarPosition(int barId, int64_t delta) override;
    void setStatusIconAt(int controlId, StatusIcon icon) override;
    void pump() override;
    bool checkCancel() override;
    bool checkProceed() override;
    void enableOk(bool enabled) override;
    void enableProceed(bool enabled) override;
    void enableCancel(bool enabled) override;
    bool waitForAnswer() override;
    void finish() override;

    // For tests and callers that show the texts: what a control shows now.
    QString shownText(int controlId) const;
    QString percentText() const;
    QString secondaryPercentText() const;
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* proceedButton() const { return proceedButton_; }
    QPushButton* helpButton() const { return helpButton_; }
    int barValue() const;
    int barValue(int barId) const;
    // The colour a text is shown in (the style's own where the window gives none).
    QColor textColour(int controlId) const;
    // The picture in a mark, null when it shows none (0: the window's status mark).
    QPixmap markPicture(int controlId = 0) const;
    // The widget that shows the control with this id (a text, a label, a mark, a bar or its
    // percentage); null when the window has none.
    QWidget* control(int controlId) const;

    // Where the Help button's topic is shown (the frame's help opener).
    void setHelpHandler(std::function<void(const std::string& topic)> openHelp) override {
        openHelp_ = std::move(openHelp);
    }
    // Whether the second bar, its percentage and its label take part (false once disabled).
    bool secondaryBarEnabled() const;

protected:
    // owner: the main window (or null for the active window); themedBars: Config21, which keeps
    // the style's own bar colours.
    ProgressWindow(QWidget* owner, bool themedBars);

    // Building blocks for the subclasses, in the order they are laid out.
    // markId: the icon also serves as the mark with this id (setStatusIconAt), where a section's
    // file icon and its completion tick share one place.
    void addIconAndText(int controlId, int markId = 0);
    // colour: the text's own colour; an invalid one keeps the style's. labelId: the label can be
    // renamed through setText with this id (0: it keeps its text).
    void addLabelledText(const QString& label, int controlId, const QColor& colour = {},
                         int labelId = 0);
    // A path after its label, cut in the middle when too long; labelId as for addLabelledText.
    void addLabelledPath(const QString& label, int controlId, int labelId = 0);
    // A line of text that wraps, such as a phase or status line; colour as for addLabelledText.
    void addStatusLine(int controlId, const QColor& colour = {});
    // A picture at the end of the line laid out next, set through setStatusIconAt(controlId);
    // the window's first mark is also its status mark.
    void addMark(int controlId);
    // The same picture at the left of the frame being laid out, beside all its lines (without a
    // frame, as addMark).
    void addLeadingMark(int controlId);
    // The lines laid out until endGroup() go into a frame with this caption.
    void beginGroup(const QString& caption);
    // The group just laid out (null when none was begun), for a window that greys out a group.
    QGroupBox* endGroup();
    // A bar with its percentage right of it, which shows " 0 %" until the bar first moves.
    void addBar(const QColor& colour);
    // A bar addressed by its control id, with its percentage at the next id.
    void addBar(const QColor& colour, int barId);
    void addSecondaryBar(const QString& label, const QColor& colour);
    void addButtons(const QString& cancelText, bool withProceed);
    // The second button named proceedText (none when empty), Cancel, and Help when helpTopic is
    // given.
    void addButtons(const QString& cancelText, const QString& proceedText,
                    const std::string& helpTopic = {});
    // The same buttons in a column, from top to bottom, between the lines and the picture strip.
    void addButtonColumn(const QString& cancelText, const QString& proceedText,
                         const std::string& helpTopic);
    void finishLayout();

    void reject() override;
    void accept() override {} // Enter never closes a progress window
    void closeEvent(QCloseEvent* event) override;

private:
    QProgressBar* makeBar(const QColor& colour) const;
    // A bar and its percentage on the next line of the grid.
    std::pair<QProgressBar*, QLabel*> placeBar(const QColor& colour);
    QLabel* makeMark(int controlId);
    void updatePercent(QLabel* label, int64_t position);
    void placeButtons(QBoxLayout& buttons, const QString& cancelText, const QString& proceedText,
                      const std::string& helpTopic);
    void answer(bool proceed);
    void pumpNow();
    // Fits a window taller than the screen it opens on: what lies above the buttons scrolls.
    void fitScreen();
    void showIcon(QLabel* mark, StatusIcon icon);
    void openHelp();
    bool sessionEnding() const { return operations_ && operations_->sessionEnding(); }

    QWidget* owner_;
    // The main window's operation state: once the session ends, the operation is cancelled.
    const ui::OperationGuard* operations_ = nullptr;
    bool themedBars_;
    QGridLayout* grid_;
    int row_ = 0;
    // The window's own grid while a group is being laid out.
    QGridLayout* outerGrid_ = nullptr;
    int outerRow_ = 0;
    QGroupBox* group_ = nullptr;
    QHBoxLayout* groupRow_ = nullptr; // the frame's own layout: a leading mark, then its lines
    std::map<int, PathLabel*> texts_; // paths, cut in the middle when too long
    std::map<int, QLabel*> figures_;  // counts and sizes, always whole
    std::map<int, QLabel*> labels_;   // the labels that can be renamed
    QLabel* fileIcon_ = nullptr;
    QLabel* statusMark_ = nullptr; // the file icon, else the first mark
    std::map<int, QLabel*> marks_;
    struct AddressedBar {
        QProgressBar* bar;
        QLabel* percent;
        int64_t position = 0;
    };
    std::map<int, AddressedBar> bars_;
    QProgressBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* secondLabel_ = nullptr;
    QProgressBar* secondBar_ = nullptr;
    QLabel* secondPercent_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* proceedButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QBoxLayout* buttons_ = nullptr; // the row of buttons at the foot, or their column
    bool buttonColumn_ = false;
    bool fitted_ = false;
    std::string helpTopic_;
    std::function<void(const std::string&)> openHelp_;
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
