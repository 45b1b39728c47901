/*
 * Builds a progress dialog row by row and lets a running operation drive it from the same thread.
 * The add calls fill the grid from the top and file each control under its id, so that later calls
 * can find it; finishLayout and then showProgress follow once the rows are in. Moving a bar or
 * polling for a press also processes window events at a limited pace, which keeps the window
 * alive. Buttons only raise flags or end a wait, and the operation reads them through checkCancel,
 * checkProceed or waitForAnswer. At the end, finish hides the window and lifts its modality.
 */
#include "windows/ProgressWindow.h"

#include "windows/BannerStrip.h"
#include "windows/PathLabel.h"
#include "windows/Pictures.h"
#include "windows/ViewFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>
#include <utility>

namespace {

constexpr int kIconSize = 32;
// The tick that marks a finished creation or component.
constexpr int kCompleteIcon = 370;

QString ToQString(const std::string& text) {
    // The length is passed along, so a zero byte inside the text does not cut it short.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString PercentText(int64_t position, int64_t lower, int64_t upper) {
    return QString::number(ui::ProgressPercent(position, lower, upper)) + u'%';
}

// What every percentage shows until its bar first moves; from then on it is PercentText's.
constexpr QStringView kFirstPercentText = u" 0 %";

} // namespace

// Without an owner the active window takes its place. The choice is written out twice because the
// base class is initialised before owner_ can be read.
ProgressWindow::ProgressWindow(QWidget* owner, bool themedBars)
    : QDialog(owner ? owner->window() : QApplication::activeWindow()),
      owner_(owner ? owner->window() : QApplication::activeWindow()), themedBars_(themedBars) {
    // The cast gives null for a missing owner or any other kind of window, and operations_ is then
    // left alone.
    if (const auto* frame = dynamic_cast<const ViewFrame*>(owner_))
        operations_ = &frame->state().m_operation;
    setModal(false);
    auto* outer = new QHBoxLayout(this);
    grid_ = new QGridLayout;
    grid_->setColumnStretch(1, 1);
    outer->addLayout(grid_, 1);
    outer->addWidget(new BannerStrip(this));
}

ProgressWindow::~ProgressWindow() {
    if (waiting_)
        waiting_->quit();
}

// Adds a file's icon with its path beside it. The row counter moves on only with the last widget
// of a row, so both share one. The newest icon is the one setFileIcon changes, while the first
// icon or mark of the window becomes the status mark.
void ProgressWindow::addIconAndText(int controlId, int markId) {
    fileIcon_ = new QLabel(this);
    fileIcon_->setFixedSize(kIconSize, kIconSize);
    auto* text = new PathLabel({}, this);
    text->setMinimumWidth(360);
    grid_->addWidget(fileIcon_, row_, 0);
    grid_->addWidget(text, row_++, 1, 1, 2);
    texts_[controlId] = text;
    if (markId != 0)
        marks_[markId] = fileIcon_;
    if (!statusMark_)
        statusMark_ = fileIcon_;
}

namespace {

// A text's own colour; an invalid one keeps the style's.
void Tint(QLabel& label, const QColor& colour) {
    if (!colour.isValid())
        return;
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

} // namespace

// The caption takes columns 0 and 1 and the figure column 2, in line with the percentages of the
// bars. A labelId other than 0 lets setText change the caption too.
void ProgressWindow::addLabelledText(const QString& label, int controlId, const QColor& colour,
                                     int labelId) {
    auto* caption = new QLabel(label, this);
    if (labelId != 0)
        labels_[labelId] = caption;
    // A figure is never cut: the window grows to show it whole.
    auto* value = new QLabel(this);
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Tint(*value, colour);
    grid_->addWidget(caption, row_, 0, 1, 2);
    grid_->addWidget(value, row_++, 2);
    figures_[controlId] = value;
}

void ProgressWindow::addLabelledPath(const QString& label, int controlId, int labelId) {
    auto* text = new PathLabel({}, this);
    text->setMinimumWidth(360);
    auto* caption = new QLabel(label, this);
    if (labelId != 0)
        labels_[labelId] = caption;
    grid_->addWidget(caption, row_, 0);
    grid_->addWidget(text, row_++, 1, 1, 2);
    texts_[controlId] = text;
}

void ProgressWindow::addStatusLine(int controlId, const QColor& colour) {
    auto* line = new QLabel(this);
    line->setTextFormat(Qt::PlainText);
    Tint(*line, colour);
    line->setWordWrap(true);
    // Room for two lines, so a longer phase text does not move the buttons.
    line->setMinimumHeight(2 * line->fontMetrics().lineSpacing());
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid_->addWidget(line, row_++, 0, 1, 3);
    figures_[controlId] = line;
}

QLabel* ProgressWindow::makeMark(int controlId) {
    auto* mark = new QLabel(this);
    mark->setFixedSize(kIconSize, kIconSize);
    marks_[controlId] = mark;
    if (!statusMark_)
        statusMark_ = mark;
    return mark;
}

// Puts the mark in column 3 without moving to the next row, so it stands beside the row added
// after it. Call it before that row.
void ProgressWindow::addMark(int controlId) {
    grid_->addWidget(makeMark(controlId), row_, 3);
}

// Inside a group the mark goes in front of the inner grid and beside all its rows; with no group
// open it becomes an ordinary mark at the right.
void ProgressWindow::addLeadingMark(int controlId) {
    if (!groupRow_) {
        addMark(controlId);
        return;
    }
    groupRow_->insertWidget(0, makeMark(controlId), 0, Qt::AlignVCenter);
}

// Points grid_ and row_ at a grid inside the box, so the same add calls fill the group until
// endGroup. Only one outer grid is remembered, so a group must be ended before the next begins.
// Begun at row 3, the group counts its own rows from 0; endGroup then puts the box in row 3 and
// goes on at 4.
void ProgressWindow::beginGroup(const QString& caption) {
    group_ = new QGroupBox(caption, this);
    // A leading mark goes before the lines, beside all of them.
    groupRow_ = new QHBoxLayout(group_);
    auto* inner = new QGridLayout;
    inner->setColumnStretch(1, 1);
    groupRow_->addLayout(inner, 1);
    outerGrid_ = grid_;
    outerRow_ = row_;
    grid_ = inner;
    row_ = 0;
}

QGroupBox* ProgressWindow::endGroup() {
    // With no group open there is nothing to place, and the caller gets null.
    if (!outerGrid_)
        return nullptr;
    grid_ = outerGrid_;
    row_ = outerRow_;
    QGroupBox* group = group_;
    grid_->addWidget(group, row_++, 0, 1, 3);
    outerGrid_ = nullptr;
    group_ = nullptr;
    groupRow_ = nullptr;
    return group;
}

// Makes a bar with the range stored at that moment; a later setRange also reaches bars already
// made. The const_cast is needed because the bar's parent must be a non-const widget, while this
// method is const.
QProgressBar* ProgressWindow::makeBar(const QColor& colour) const {
    auto* bar = new QProgressBar(const_cast<ProgressWindow*>(this));
    bar->setTextVisible(false);
    bar->setRange(static_cast<int>(lower_), static_cast<int>(upper_));
    bar->setValue(static_cast<int>(lower_));
    bar->setFixedHeight(18);
    if (!themedBars_)
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: black; border: 1px solid "
                                          "#505050; } QProgressBar::chunk { background: %1; }")
                               .arg(colour.name()));
    return bar;
}

std::pair<QProgressBar*, QLabel*> ProgressWindow::placeBar(const QColor& colour) {
    QProgressBar* bar = makeBar(colour);
    auto* percent = new QLabel(kFirstPercentText.toString(), this);
    percent->setMinimumWidth(40);
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid_->addWidget(bar, row_, 0, 1, 2);
    grid_->addWidget(percent, row_++, 2);
    return {bar, percent};
}

void ProgressWindow::addBar(const QColor& colour) {
    std::tie(bar_, percent_) = placeBar(colour);
}

// Adds a bar that is moved by its id. Its percentage is filed among the figures under the next id,
// so bar 100 has its text at 101, and that id must not be used for another figure.
void ProgressWindow::addBar(const QColor& colour, int barId) {
    const auto [bar, percent] = placeBar(colour);
    bars_[barId] = {bar, percent, lower_};
    figures_[barId + 1] = percent;
}

void ProgressWindow::addSecondaryBar(const QString& label, const QColor& colour) {
    secondLabel_ = new QLabel(label, this);
    grid_->addWidget(secondLabel_, row_++, 0, 1, 3);
    std::tie(secondBar_, secondPercent_) = placeBar(colour);
}

void ProgressWindow::addButtons(const QString& cancelText, bool withProceed) {
    addButtons(cancelText, withProceed ? tr("Proceed") : QString());
}

void ProgressWindow::addButtons(const QString& cancelText, const QString& proceedText,
                                const std::string& helpTopic) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    placeButtons(*buttons, cancelText, proceedText, helpTopic);
    grid_->addLayout(buttons, row_++, 0, 1, 3);
    buttons_ = buttons;
}

// Places the buttons in a column of their own, between the rows and the picture strip. The cast
// holds because the constructor made the outer layout a box layout.
void ProgressWindow::addButtonColumn(const QString& cancelText, const QString& proceedText,
                                     const std::string& helpTopic) {
    auto* buttons = new QVBoxLayout;
    placeButtons(*buttons, cancelText, proceedText, helpTopic);
    buttons->addStretch(1);
    static_cast<QBoxLayout*>(layout())->insertLayout(1, buttons);
    buttons_ = buttons;
    buttonColumn_ = true;
}

// Makes the buttons for both arrangements. An empty proceedText or helpTopic leaves that button
// out, so other methods test the pointers before using them.
void ProgressWindow::placeButtons(QBoxLayout& buttons, const QString& cancelText,
                                  const QString& proceedText, const std::string& helpTopic) {
    if (!proceedText.isEmpty()) {
        proceedButton_ = new QPushButton(proceedText, this);
        proceedButton_->setDefault(true);
        // Starts greyed out; the operation allows it through enableProceed.
        proceedButton_->setEnabled(false);
        connect(proceedButton_, &QPushButton::clicked, this, [this] {
            proceedPressed_ = true;
            answer(true);
        });
        buttons.addWidget(proceedButton_);
    }
    cancelButton_ = new QPushButton(cancelText, this);
    // Keeps Enter from cancelling just because this button has the focus.
    cancelButton_->setAutoDefault(false);
    // Cancel takes the same way as Esc and the close box, so reject decides for all of them.
    connect(cancelButton_, &QPushButton::clicked, this, &ProgressWindow::reject);
    buttons.addWidget(cancelButton_);
    if (!helpTopic.empty()) {
        helpTopic_ = helpTopic;
        helpButton_ = new QPushButton(tr("Help"), this);
        helpButton_->setAutoDefault(false);
        connect(helpButton_, &QPushButton::clicked, this, &ProgressWindow::openHelp);
        buttons.addWidget(helpButton_);
    }
}

// Gives spare height to the first unused row, which keeps the rows together at the top. The size
// set here is what fitScreen measures, so this comes before showProgress.
void ProgressWindow::finishLayout() {
    grid_->setRowStretch(row_, 1);
    adjustSize();
}

// Makes a window taller than its screen scroll. It does its work once, and only when the buttons
// are in place and no group is open. With 1040 pixels available and a frame of 30, the room is
// 1010: a window 900 high is left as it is, one 1200 high is rebuilt and set to 1010.
void ProgressWindow::fitScreen() {
    if (fitted_ || !buttons_ || outerGrid_)
        return;
    fitted_ = true;
    const QWidget* placed = owner_ && owner_->isVisible() ? owner_ : this;
    const QScreen* shownOn = placed->screen();
    if (!shownOn)
        return;
    // The frame the window manager adds: the main window's where it is up, else a title bar.
    int frame = placed->frameGeometry().height() - placed->height();
    if (placed == this)
        frame = std::max(frame, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    const int room = shownOn->availableGeometry().height() - frame;
    if (height() <= room)
        return;
    // Everything above the buttons (or beside their column) moves, as it is laid out, into an
    // area that scrolls; the buttons and the picture strip stay where they are.
    auto* outer = static_cast<QBoxLayout*>(layout());
    if (!buttonColumn_) {
        // The button row sits inside the grid here. It has to leave the grid and lose its parent
        // before another layout can take it, or it would scroll away with the rows.
        grid_->removeItem(buttons_);
        buttons_->setParent(nullptr);
    }
    outer->removeItem(grid_);
    grid_->setParent(nullptr);
    grid_->setContentsMargins(0, 0, 0, 0);
    auto* sections = new QWidget;
    // Setting the layout also moves the widgets it manages into the new widget, so they scroll
    // with it. The pointers in the id maps stay valid.
    sections->setLayout(grid_);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(sections);
    // The scroll bar's width is added to the area and to the window, so the bar does not take room
    // from the rows.
    const int barWidth = scroll->verticalScrollBar()->sizeHint().width();
    scroll->setMinimumWidth(sections->minimumSizeHint().width() + barWidth);
    auto* column = new QVBoxLayout;
    column->addWidget(scroll, 1);
    if (!buttonColumn_)
        column->addLayout(buttons_);
    outer->insertLayout(0, column, 1);
    // The least height the old layout asked for goes with it.
    outer->activate();
    resize(width() + barWidth, room);
}

void ProgressWindow::showProgress() {
    fitScreen();
    // Application-modal but shown without a local event loop: the operation goes on running while
    // every other window of the program is kept from input, as a disabled owner would be.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    // Draws the window at once, without waiting for the pacer, before the operation goes on.
    pumpNow();
}

// Looks among the paths, then the figures, then the captions, and changes the first control with
// that id; an unknown id is ignored. A path goes through setFullText, so the label keeps the whole
// text even when it shows a shortened one.
void ProgressWindow::setText(int controlId, const std::string& text) {
    if (const auto it = texts_.find(controlId); it != texts_.end())
        it->second->setFullText(ToQString(text));
    else if (const auto figure = figures_.find(controlId); figure != figures_.end())
        figure->second->setText(ToQString(text));
    else if (const auto caption = labels_.find(controlId); caption != labels_.end())
        caption->second->setText(ToQString(text));
}

void ProgressWindow::setFileIcon(const std::string& path) {
    if (fileIcon_)
        fileIcon_->setPixmap(fileTypes_.describe(ToQString(path)).icon.pixmap(kIconSize));
}

void ProgressWindow::setStatusIcon(StatusIcon icon) {
    showIcon(statusMark_, icon);
}

void ProgressWindow::setStatusIconAt(int controlId, StatusIcon icon) {
    if (const auto it = marks_.find(controlId); it != marks_.end())
        showIcon(it->second, icon);
}

void ProgressWindow::showIcon(QLabel* mark, StatusIcon icon) {
    if (!mark)
        return;
    switch (icon) {
    case StatusIcon::None:
        mark->clear();
        break;
    case StatusIcon::Intact:
        mark->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(kIconSize));
        break;
    case StatusIcon::Changed:
        mark->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(kIconSize));
        break;
    case StatusIcon::Complete:
        mark->setPixmap(IconResource(kCompleteIcon).pixmap(kIconSize));
        break;
    }
}

// Sets the range shared by all bars. The percentages are not worked out again here; each follows
// at the next move of its bar.
void ProgressWindow::setRange(int64_t lower, int64_t upper) {
    lower_ = lower;
    upper_ = upper;
    for (QProgressBar* bar : {bar_, secondBar_}) {
        if (bar)
            bar->setRange(static_cast<int>(lower), static_cast<int>(upper));
    }
    for (auto& [id, addressed] : bars_)
        addressed.bar->setRange(static_cast<int>(lower), static_cast<int>(upper));
}

void ProgressWindow::setStep(int64_t step) {
    step_ = step;
}

// Handles waiting events first, then moves the main bar. The position is stored unclamped, so
// offsets count from the true place: at 110 in a range of 0 to 100 the bar shows 100, and an
// offset of -20 leads to 90, not 80.
void ProgressWindow::setPosition(int64_t position) {
    pump();
    position_ = position;
    if (bar_) {
        // The bar itself stops at its ends; the percentage shows where the count really is.
        bar_->setValue(static_cast<int>(std::clamp(position, lower_, upper_)));
        updatePercent(percent_, position);
    }
}

void ProgressWindow::offsetPosition(int64_t delta) {
    setPosition(position_ + delta);
}

void ProgressWindow::stepIt() {
    setPosition(position_ + step_);
}

void ProgressWindow::setSecondaryPosition(int64_t position) {
    pump();
    secondPosition_ = position;
    if (secondBar_) {
        secondBar_->setValue(static_cast<int>(std::clamp(position, lower_, upper_)));
        updatePercent(secondPercent_, position);
    }
}

void ProgressWindow::offsetSecondaryPosition(int64_t delta) {
    setSecondaryPosition(secondPosition_ + delta);
}

void ProgressWindow::setBarPosition(int barId, int64_t position) {
    pump();
    // Looked up after the events have run. An unknown id still lets them run but moves nothing.
    const auto it = bars_.find(barId);
    if (it == bars_.end())
        return;
    AddressedBar& addressed = it->second;
    addressed.position = position;
    addressed.bar->setValue(static_cast<int>(std::clamp(position, lower_, upper_)));
    updatePercent(addressed.percent, position);
}

void ProgressWindow::offsetBarPosition(int barId, int64_t delta) {
    const auto it = bars_.find(barId);
    setBarPosition(barId, (it == bars_.end() ? 0 : it->second.position) + delta);
}

// Greys the second bar out with its caption and percentage but does not hide it;
// setSecondaryPosition goes on moving it.
void ProgressWindow::disableSecondaryBar() {
    if (!secondBar_)
        return;
    for (QWidget* widget : {static_cast<QWidget*>(secondLabel_), static_cast<QWidget*>(secondBar_),
                            static_cast<QWidget*>(secondPercent_)})
        widget->setEnabled(false);
}

bool ProgressWindow::secondaryBarEnabled() const {
    return secondBar_ && secondBar_->isEnabled() && secondLabel_->isEnabled() &&
           secondPercent_->isEnabled();
}

void ProgressWindow::updatePercent(QLabel* label, int64_t position) {
    const QString text = PercentText(position, lower_, upper_);
    // Touches the label only when the text changes. The starting text has blanks in it, so it
    // differs from every real percentage and the first move replaces it, even at 0%.
    if (label->text() != text)
        label->setText(text);
}

// Lets events run only when the pacer says it is time, so an operation can call this for every
// small step at little cost.
void ProgressWindow::pump() {
    if (!pacer_.due())
        return;
    pumpNow();
}

void ProgressWindow::pumpNow() {
    // Button clicks are delivered here, in the middle of the operation's own call. That is why
    // their handlers only set flags or end a wait.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Restarted after the events, so the time spent handling them does not count towards the next
    // interval.
    pacer_.restart();
    // A minimised progress window takes the program down to the task bar with it.
    if (owner_ && isMinimized() && !owner_->isMinimized())
        owner_->showMinimized();
}

bool ProgressWindow::checkCancel() {
    pump();
    // The end of the session is a Cancel that every later poll sees too.
    if (sessionEnding())
        return true;
    // Reading a press also uses it up: one click gives true once, and the next poll gives false
    // unless Cancel was pressed again.
    const bool pressed = cancelPressed_;
    cancelPressed_ = false;
    return pressed;
}

bool ProgressWindow::checkProceed() {
    pump();
    // The end of the session counts as no consent here, where checkCancel answers true, so both
    // polls tell the operation to stop.
    if (sessionEnding())
        return false;
    const bool pressed = proceedPressed_;
    proceedPressed_ = false;
    return pressed;
}

// For a window whose cancel button serves as its OK: enabling it also gives it the focus.
void ProgressWindow::enableOk(bool enabled) {
    enableCancel(enabled);
    if (cancelButton_ && enabled)
        cancelButton_->setFocus();
}

void ProgressWindow::enableCancel(bool enabled) {
    if (cancelButton_)
        cancelButton_->setEnabled(enabled);
}

void ProgressWindow::openHelp() {
    if (openHelp_)
        openHelp_(helpTopic_);
}

void ProgressWindow::enableProceed(bool enabled) {
    if (proceedButton_) {
        proceedButton_->setEnabled(enabled);
        if (enabled)
            proceedButton_->setFocus();
    }
}

// Waits in a local event loop until Proceed or Cancel is pressed; true means Proceed. The end of
// the session gives false, both before the wait and after it.
bool ProgressWindow::waitForAnswer() {
    if (sessionEnding())
        return false;
    // A press made while the operation was still working counts as the answer.
    if (proceedPressed_ || cancelPressed_) {
        // If both were pressed beforehand, Proceed wins.
        const bool proceed = proceedPressed_;
        proceedPressed_ = cancelPressed_ = false;
        return proceed;
    }
    QEventLoop loop;
    waiting_ = &loop;
    // Set before the loop starts, so a loop that ends without an answer counts as a refusal.
    answer_ = false;
    loop.exec();
    waiting_ = nullptr;
    // The press that ended the loop raised its flag as well. Left standing, it would be reported
    // again by the next poll.
    cancelPressed_ = false;
    proceedPressed_ = false;
    return answer_ && !sessionEnding();
}

// Ends a wait in progress; with none, the flag raised by the caller is the only trace of the
// press.
void ProgressWindow::answer(bool proceed) {
    if (waiting_) {
        answer_ = proceed;
        waiting_->quit();
    }
}

// Replaces the dialog's own reject without calling it, since that would hide the window while the
// operation is still running.
void ProgressWindow::reject() {
    // Cancel greyed out while the second button waits (a creation's OK): Esc and the close box
    // have nothing to cancel, and the window stays until that button is pressed.
    if (proceedButton_ && proceedButton_->isEnabled() && cancelButton_ &&
        !cancelButton_->isEnabled())
        return;
    // Cancel, Esc and the title bar only raise the flag; the operation decides when to stop.
    cancelPressed_ = true;
    answer(false);
}

// Until finish has been called, a request to close is refused and treated as Cancel.
void ProgressWindow::closeEvent(QCloseEvent* event) {
    if (closing_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    reject();
}

void ProgressWindow::finish() {
    // Set first, so that a close arriving from here on is let through.
    closing_ = true;
    hide();
    // Comes after hide, because Qt does not apply a change of modality to a window that is
    // showing.
    setWindowModality(Qt::NonModal);
}

// Searches in the same order as setText and gives a path in full, even when its label shows it
// shortened. An unknown id gives an empty text.
QString ProgressWindow::shownText(int controlId) const {
    if (const auto it = texts_.find(controlId); it != texts_.end())
        return it->second->fullText();
    if (const auto figure = figures_.find(controlId); figure != figures_.end())
        return figure->second->text();
    const auto caption = labels_.find(controlId);
    return caption == labels_.end() ? QString() : caption->second->text();
}

QString ProgressWindow::percentText() const {
    return percent_ ? percent_->text() : QString();
}

QString ProgressWindow::secondaryPercentText() const {
    return secondPercent_ ? secondPercent_->text() : QString();
}

// Gives what the bar shows, which stops at the ends of the range, not the stored position; 0 when
// there is no bar.
int ProgressWindow::barValue() const {
    return bar_ ? bar_->value() : 0;
}

int ProgressWindow::barValue(int barId) const {
    const auto it = bars_.find(barId);
    return it == bars_.end() ? 0 : it->second.bar->value();
}

// Covers figures and status lines only; any other id gives an invalid colour.
QColor ProgressWindow::textColour(int controlId) const {
    const auto it = figures_.find(controlId);
    return it == figures_.end() ? QColor() : it->second->palette().color(QPalette::WindowText);
}

QPixmap ProgressWindow::markPicture(int controlId) const {
    const QLabel* mark = statusMark_;
    // Id 0 asks for the status mark, the first icon or mark that was added.
    if (controlId != 0) {
        const auto it = marks_.find(controlId);
        mark = it == marks_.end() ? nullptr : it->second;
    }
    return mark ? mark->pixmap() : QPixmap();
}

// Finds the widget behind any id, bars last; null means that no control was added under it. The id
// after a bar's gives its percentage label, which is filed among the figures.
QWidget* ProgressWindow::control(int controlId) const {
    if (const auto it = texts_.find(controlId); it != texts_.end())
        return it->second;
    if (const auto it = figures_.find(controlId); it != figures_.end())
        return it->second;
    if (const auto it = labels_.find(controlId); it != labels_.end())
        return it->second;
    if (const auto it = marks_.find(controlId); it != marks_.end())
        return it->second;
    const auto it = bars_.find(controlId);
    return it == bars_.end() ? nullptr : it->second.bar;
}
