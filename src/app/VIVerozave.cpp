#include "app/VIVerozave.h"

#include "app/CMainFrame.h"
#include "app/Pictures.h"
#include "database/DatabaseCommands.h"
#include "session/FrameCommands.h"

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
    const session::KindEntryPointTable& kinds = m_frame.kindEntryPoints();
    return frame::ModeByCommand(id) || id == frame::cmd::kPreviousPage ||
           id == frame::cmd::kNextPage || id == frame::cmd::kOpenDatabase ||
           (id == frame::cmd::kCreateDatabase && kinds.canCreate(m_frame.state().m_mode)) ||
           (id == frame::cmd::kCheckDatabase && kinds.canCheck(m_frame.state().m_mode));
}

bool VIVerozave::OnCommand(int id) {
    if (const frame::Mode* mode = frame::ModeByCommand(id)) {
        SwitchMode(mode->kind);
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
    if (id == frame::cmd::kCheckDatabase) {
        const auto& check = m_frame.kindEntryPoints().of(m_frame.state().m_mode).check;
        if (check)
            check();
        return static_cast<bool>(check);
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

void VIVerozave::SwitchMode(session::Kind kind) {
    const frame::Mode& row = frame::ModeOf(kind);
    MainFrameState& state = m_frame.state();
    m_frame.setWindowTitle(QString::fromUtf8(row.title));
    m_frame.LoadMenu(row.menu);
    if (state.m_mode != kind)
        m_frame.SetModeFacePictures(kind);
    state.m_mode = kind;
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
