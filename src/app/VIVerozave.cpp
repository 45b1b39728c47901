#include "app/VIVerozave.h"

#include "app/CMainFrame.h"
#include "app/FrameCommands.h"
#include "app/Pictures.h"
#include "database/DatabaseCommands.h"

#include <QPainter>
#include <QTimer>

VIVerozave::VIVerozave(CMainFrame& frame, bool backgroundStart, QWidget* parent)
    : QWidget(parent), m_frame(frame) {
    if (backgroundStart)
        m_windowOpened = 0;
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CDocu& VIVerozave::GetDocument() {
    return m_frame.document();
}

bool VIVerozave::HasCommandHandler(int id) const {
    return frame::ModeByCommand(id) || id == frame::cmd::kPreviousPage ||
           id == frame::cmd::kNextPage || id == frame::cmd::kOpenDatabase ||
           (id == frame::cmd::kCreateDatabase && database::CanCreateInMode(m_frame.state().m_mode));
}

bool VIVerozave::OnCommand(int id) {
    if (const frame::Mode* mode = frame::ModeByCommand(id)) {
        SwitchMode(mode->mode);
        return true;
    }
    if (id == frame::cmd::kPreviousPage) {
        OnCommand129();
        return true;
    }
    if (id == frame::cmd::kNextPage) {
        OnCommand130();
        return true;
    }
    if (id == frame::cmd::kCreateDatabase) {
        database::RunCreateDatabase(m_frame,
                                    {m_openHooks.addToRecentList, {}, m_openHooks.openHelp});
        return true;
    }
    if (id == frame::cmd::kOpenDatabase) {
        OnOpenDatabase();
        return true;
    }
    return false;
}

void VIVerozave::OnOpenDatabase() {
    m_bCancelled = 0;
    m_bOpenCancelled = database::RunOpenDatabase(m_frame, m_openHooks) ? 1 : 0;
    if (!m_bOpenCancelled)
        m_strDatabasePath = m_frame.state().m_databasePath;
}

void VIVerozave::OpenDatabaseFromPath(const std::string& path) {
    database::RunOpenDatabaseFromPath(m_frame, path, m_openHooks);
}

void VIVerozave::OnStartBackgroundChecking() {}

void VIVerozave::SwitchMode(int mode) {
    const frame::Mode* row = frame::ModeByNumber(mode);
    if (!row)
        return;
    MainFrameState& state = m_frame.state();
    m_frame.setWindowTitle(QString::fromUtf8(row->title));
    m_frame.LoadMenu(row->menu);
    if (state.m_mode != mode)
        m_frame.SetModeFacePictures(mode);
    state.m_mode = mode;
    m_frame.ShowModeToolbars();
    m_frame.UpdateCommandStates();
}

void VIVerozave::paintEvent(QPaintEvent*) {
    // Hiding the window from inside its own paint is not allowed, so the start is queued.
    if (m_windowOpened == 0 && !m_backgroundStartQueued) {
        m_backgroundStartQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_backgroundStartQueued = false;
            if (m_windowOpened == 0)
                OnStartBackgroundChecking();
        });
    }
    QPainter painter(this);
    const QPixmap picture = Picture(518);
    if (picture.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), picture);
}
