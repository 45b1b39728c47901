#pragma once

#include "schedule/TrayController.h"
#include "schedule/TrayHost.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <string>
#include <vector>

class QMenu;
class QWidget;

// The tray of background checking on the desktop: the main icon, and one second icon painted from
// the seven progress slotLevels while a pass shows its bar. Clicks go to the handler; the menu is
// popped up here rather than attached to the icon, so that the schedule is held before it opens.
class QtTrayIcon : public QObject, public schedule::TrayHost {
    Q_OBJECT

public:
    using ClickHandler = std::function<void(schedule::TrayController::Click)>;
    using StatusTip = std::function<void(const std::string&)>;

    // window: the main window the tray stands in for. statusTip: shows a text in its status bar
    // (an empty text gives the pane back).
    QtTrayIcon(QWidget& window, StatusTip statusTip, QObject* parent = nullptr);
    ~QtTrayIcon() override;

    void setClickHandler(ClickHandler handler) { clicked_ = std::move(handler); }

    QSystemTrayIcon& mainIcon() { return main_; }
    QSystemTrayIcon& progressIcon() { return progress_; }
    // The menu while it is open, else null.
    QMenu* openMenu() const { return menu_; }

    // The progress icon's picture for these slotLevels (levels 0 to 16, or none shown).
    static QPixmap PaintProgress(const std::array<int, schedule::tray::kSlotCount>& slotLevels);

    // TrayHost
    bool trayAvailable() override;
    void show(const schedule::TrayModel& model) override;
    int popUpMenu(int menu) override;
    void hideWindow() override;
    void showWindowMaximised() override;
    void showStatusTip(const std::string& tip) override;

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QWidget& window_;
    StatusTip statusTip_;
    ClickHandler clicked_;
    QSystemTrayIcon main_;
    QSystemTrayIcon progress_;
    bool available_ = false;
    schedule::TrayFace mainShown_{-1, {}};
    std::array<int, schedule::tray::kSlotCount> slotsShown_{};
    QMenu* menu_ = nullptr; // while open
    std::vector<QPointer<QWidget>> hiddenWithWindow_;
};
