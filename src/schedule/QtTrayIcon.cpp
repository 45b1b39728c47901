/*
 * Puts a TrayModel on screen as two tray icons and brings the user's clicks and menu choices back.
 * show() draws nothing until trayAvailable() has found a tray, because it goes by the answer
 * stored there. Clicks on either icon come through the event queue to onActivated(), which passes
 * them to the click handler, while popUpMenu() waits for a choice and returns its command number.
 * hideWindow() and showWindowMaximised() work as a pair through hiddenWithWindow_, which remembers
 * the dialogs that went away with the window.
 */
#include "schedule/QtTrayIcon.h"

#include "windows/Pictures.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QWidget>

namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A filled submenu is tested first, so the command of such an item is never looked at. Command 0
// without a submenu means a separator, which leaves 0 free for popUpMenu() to return when nothing
// was chosen.
void AddItems(QMenu& menu, const std::vector<schedule::tray::MenuItem>& items) {
    for (const schedule::tray::MenuItem& item : items) {
        if (!item.submenu.empty()) {
            AddItems(*menu.addMenu(Q(item.text)), item.submenu);
        } else if (item.command == 0) {
            menu.addSeparator();
        } else {
            QAction* action = menu.addAction(Q(item.text));
            action->setData(item.command);
        }
    }
}

// Whether widget is one of the window's own top-level windows (its dialogs and progress windows).
bool OwnedBy(const QWidget* widget, const QWidget& window) {
    // The walk starts at the parent, so the window does not count as its own, and goes up the
    // whole chain, so a dialog opened from another dialog counts too.
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (parent == &window)
            return true;
    return false;
}

} // namespace

QtTrayIcon::QtTrayIcon(QWidget& window, StatusTip statusTip, QObject* parent)
    : QObject(parent), window_(window), statusTip_(std::move(statusTip)) {
    // Nothing is painted yet. With kNoSlot in every place, the first levels that differ from it
    // make show() paint the bar.
    slotsShown_.fill(schedule::TrayModel::kNoSlot);
    main_.setObjectName(QStringLiteral("trayIcon"));
    progress_.setObjectName(QStringLiteral("trayProgressIcon"));
    progress_.setToolTip(Q(schedule::tray::kInProgressTip));
    // Both icons answer clicks alike: the progress icon stands beside the main one. A click is
    // answered once the tray has finished delivering it, since the answer may take the clicked
    // icon away (or run the menu's own event loop) and the icon must not go from under its event.
    connect(&main_, &QSystemTrayIcon::activated, this, &QtTrayIcon::onActivated,
            Qt::QueuedConnection);
    connect(&progress_, &QSystemTrayIcon::activated, this, &QtTrayIcon::onActivated,
            Qt::QueuedConnection);
}

QtTrayIcon::~QtTrayIcon() {
    if (menu_)
        menu_->close();
}

QPixmap QtTrayIcon::PaintProgress(const std::array<int, schedule::tray::kSlotCount>& slotLevels) {
    // Seven cells side by side, each the slot's level picture, the first to fill on the left.
    constexpr int kSize = 64;
    // With seven slots a cell is 64 / 7 = 9 pixels wide and the seven take 63, so the left margin
    // is (64 - 63) / 2 = 0. Cells begin at x = 0, 9, 18 and so on up to 54.
    constexpr int kCell = kSize / schedule::tray::kSlotCount;
    constexpr int kLeft = (kSize - kCell * schedule::tray::kSlotCount) / 2;
    constexpr int kHeight = kSize / 2;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    for (int i = 0; i < schedule::tray::kSlotCount; ++i) {
        // The slots run backwards: the leftmost cell, i = 0, shows slot 6 and the rightmost shows
        // slot 0.
        const int slot = schedule::tray::kSlotCount - 1 - i;
        const int level =
            std::clamp(slotLevels[static_cast<size_t>(slot)], 0, schedule::tray::kFullLevel);
        // One pixel of the cell's width stays clear as a gap, so each picture is stretched to 8 by
        // 32 pixels, starting 16 pixels from the top.
        const QRect cell(kLeft + i * kCell, (kSize - kHeight) / 2, kCell - 1, kHeight);
        const QPixmap picture =
            IconResource(schedule::tray::kFirstLevelImage + level).pixmap(16, 16);
        painter.drawPixmap(cell, picture);
    }
    return pixmap;
}

bool QtTrayIcon::trayAvailable() {
    available_ = QSystemTrayIcon::isSystemTrayAvailable();
    return available_;
}

void QtTrayIcon::show(const schedule::TrayModel& model) {
    const bool mainShown = available_ && model.iconShown;
    // The face is set again only when it changed. Hiding the icon leaves its picture and tip in
    // place, so mainShown_ stays true to it while it is hidden.
    if (mainShown && !(model.shown == mainShown_)) {
        main_.setIcon(IconResource(model.shown.image));
        main_.setToolTip(Q(model.shown.tip));
        mainShown_ = model.shown;
    }
    main_.setVisible(mainShown);

    const bool barShown = available_ && model.barShown();
    // Painting the seven cells is the costly part, so it is skipped while the levels are those
    // already in the icon.
    if (barShown && model.slotLevels != slotsShown_) {
        progress_.setIcon(QIcon(PaintProgress(model.slotLevels)));
        slotsShown_ = model.slotLevels;
    }
    progress_.setVisible(barShown);
}

int QtTrayIcon::popUpMenu(int menu) {
    QMenu popup;
    popup.setObjectName(QStringLiteral("trayMenu%1").arg(menu));
    AddItems(popup, schedule::tray::MenuItems(menu));
    menu_ = &popup;
    // exec() runs its own event loop until the menu closes, so other events are handled meanwhile.
    // popup lives on this stack frame, which is why menu_ is set only around this call.
    const QAction* chosen = popup.exec(QCursor::pos());
    menu_ = nullptr;
    return chosen ? chosen->data().toInt() : 0;
}

void QtTrayIcon::hideWindow() {
    hiddenWithWindow_.clear();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && OwnedBy(widget, window_)) {
            // Only widgets visible now are noted, so a dialog that was already hidden does not
            // appear when the window comes back.
            hiddenWithWindow_.emplace_back(widget);
            widget->hide();
        }
    window_.hide();
}

void QtTrayIcon::showWindowMaximised() {
    window_.showMaximized();
    // A dialog may be deleted while it is hidden; its QPointer is then null and it is passed over.
    for (const QPointer<QWidget>& widget : hiddenWithWindow_)
        if (widget)
            widget->show();
    hiddenWithWindow_.clear();
    window_.raise();
    window_.activateWindow();
}

void QtTrayIcon::showStatusTip(const std::string& tip) {
    if (statusTip_)
        statusTip_(tip);
}

void QtTrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason) {
    if (!clicked_)
        return;
    using Click = schedule::TrayController::Click;
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        clicked_(Click::Trigger);
        break;
    case QSystemTrayIcon::Context:
        clicked_(Click::Context);
        break;
    // Double clicks, middle clicks and unknown reasons all arrive as Other.
    default:
        clicked_(Click::Other);
        break;
    }
}
