/*
 * Routes commands by id to mode switching, the database windows and scheduled checking, and paints
 * the picture that fills the view. The constructor builds in order of need: the timers, the
 * scheduling control that uses them, then the tray, which uses both. An m_windowOpened of 0 stands
 * for a start in the background, which waits for the first paint. Ticks and tray clicks come
 * straight from the event loop, so they run under RunReportingErrors with the frame's prompter.
 */
#include "app/VIVerozave.h"

#include "app/CMainFrame.h"
#include "app/CPrpst.h"
#include "app/FolderPermissionsCommands.h"
#include "database/DatabaseCommands.h"
#include "schedule/CCheckingschedule.h"
#include "schedule/QtLogCommands.h"
#include "schedule/QtTimers.h"
#include "schedule/QtTrayIcon.h"
#include "schedule/TrayController.h"
#include "session/ShellCommands.h"
#include "ui/CommandGuard.h"
#include "windows/Pictures.h"

#include <QPainter>
#include <QTimer>
#include <map>

namespace {

// The commands of scheduled checking and its log that this view handles, by id.
using Handler = void (VIVerozave::*)();
// HasCommandHandler and OnCommand both look here, so one new row makes a command both announced
// and carried out.
const std::map<int, Handler>& SchedulingCommands() {
    static const std::map<int, Handler> kCommands = {
        {shell::cmd::kStartScheduledChecking, &VIVerozave::OnStartScheduledChecking},
        {shell::cmd::kStopScheduledChecking, &VIVerozave::OnStopScheduledChecking},
        {shell::cmd::kStartBackgroundChecking, &VIVerozave::OnStartBackgroundChecking},
        {shell::cmd::kCheckingSchedule, &VIVerozave::OnCheckingSchedule},
        {shell::cmd::kChangePassword, &VIVerozave::OnChangePassword},
        {shell::cmd::kConfiguration, &VIVerozave::OnConfiguration},
        // The standard Cut shows the summary of what the session logged.
        {shell::cmd::kCut, &VIVerozave::OnScheduledLogSummary},
        {shell::cmd::kViewLogFile, &VIVerozave::OnViewLogFile},
        {shell::cmd::kFolderPermissions, &VIVerozave::OnFolderPermissions},
    };
    return kCommands;
}

} // namespace

VIVerozave::VIVerozave(CMainFrame& frame, bool backgroundStart, QWidget* parent)
    : QWidget(parent), m_frame(frame) {
    if (backgroundStart)
        m_windowOpened = 0;
    // Tells Qt not to clear the background first, so paintEvent must cover the whole of rect() on
    // every path.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_showScheduledLogSummary = [this] { schedule::RunScheduledLogSummary(m_frame); };
    m_timers = std::make_unique<QtTimers>(*this, [this](int id) {
        ui::RunReportingErrors(m_frame.prompter(), [&] { OnTimer(id); });
    });
    schedule::SchedulingHooks hooks;
    hooks.showCountdown = [this](const std::string& text) { ShowCountdown(text); };
    hooks.showSessionLogSummary = [this] { OnScheduledLogSummary(); };
    // This hook reads m_scheduling and, for a background pass, m_tray. Both are still null here,
    // so it may run only after construction.
    hooks.logPassNotBuilt = [this](const std::string& path, session::Kind kind,
                                   schedule::WalkMode mode) {
        schedule::ScheduledPass(PassEnvironmentFor(mode == schedule::WalkMode::Background))
            .logKindWithoutPass(path, kind);
    };
    m_scheduling = std::make_unique<schedule::SchedulingControl>(
        *m_timers, m_frame.settings(), m_frame.state().m_operation, m_frame.kindEntryPoints(),
        m_sound, [this] { return m_frame.store(); }, std::move(hooks));
    CreateTray();
}

// Needs m_timers and m_scheduling to exist. The link is made both ways at the end: setControl
// gives the tray the scheduling control, and SetBackgroundShell gives the scheduling control the
// tray.
void VIVerozave::CreateTray() {
    MainFrameState& state = m_frame.state();
    m_trayIcon = std::make_unique<QtTrayIcon>(m_frame, [this](const std::string& tip) {
        m_frame.SetStatusText(tip.empty() ? "Ready" : tip);
    });
    m_tray = std::make_unique<schedule::TrayController>(
        *m_trayIcon, *m_timers, m_frame.settings(),
        schedule::TrayController::Shared{state.m_animatedIcon, state.m_trayProgressBar,
                                         m_windowOpened, m_scheduling->state().m_strScheduledPath,
                                         state.m_operation});
    m_trayIcon->setClickHandler([this](schedule::TrayController::Click click) {
        ui::RunReportingErrors(m_frame.prompter(), [&] { m_tray->clicked(click); });
    });
    m_tray->setControl(*m_scheduling);
    SetBackgroundShell(m_tray.get());
}

// Defined here, where the types that the unique_ptr members hold are complete.
VIVerozave::~VIVerozave() = default;

CDocu& VIVerozave::GetDocument() {
    return m_frame.document();
}

// Create and Check depend on the current mode, so the same id can have a handler in one mode and
// none in another. File contents counts for Check even without a check of its own, because
// OnCommand answers it with a message.
bool VIVerozave::HasCommandHandler(int id) const {
    const session::KindEntryPointTable& kinds = m_frame.kindEntryPoints();
    return shell::ModeByCommand(id).has_value() || id == shell::cmd::kPreviousPage ||
           id == shell::cmd::kNextPage || id == shell::cmd::kOpenDatabase ||
           (id == shell::cmd::kCreateDatabase && kinds.canCreate(m_frame.state().m_mode)) ||
           (id == shell::cmd::kCheckDatabase &&
            (kinds.canCheck(m_frame.state().m_mode) ||
             m_frame.state().m_mode == session::Kind::FileContents)) ||
           SchedulingCommands().count(id) != 0;
}

// False means that nothing was done: the id is unknown here, or it is Check in a mode that has
// neither a check nor the message.
bool VIVerozave::OnCommand(int id) {
    if (const std::optional<shell::Mode> mode = shell::ModeByCommand(id)) {
        SwitchMode(mode->kind);
        return true;
    }
    if (id == shell::cmd::kPreviousPage) {
        OnCommand129();
        return true;
    }
    if (id == shell::cmd::kNextPage) {
        OnCommand130();
        return true;
    }
    if (id == shell::cmd::kCreateDatabase) {
        database::RunCreateDatabase(m_frame,
                                    {m_openHooks.addToRecentList, {}, m_openHooks.openHelp});
        return true;
    }
    if (id == shell::cmd::kOpenDatabase) {
        OnOpenDatabase();
        return true;
    }
    if (const auto found = SchedulingCommands().find(id); found != SchedulingCommands().end()) {
        (this->*found->second)();
        return true;
    }
    if (id == shell::cmd::kCheckDatabase) {
        const session::Kind mode = m_frame.state().m_mode;
        const session::KindEntryPointTable& kinds = m_frame.kindEntryPoints();
        if (kinds.canCheck(mode)) {
            kinds.of(mode).check();
            return true;
        }
        // The file contents are checked in the open database's list, which this view is not.
        if (mode == session::Kind::FileContents) {
            m_frame.prompter().inform(std::string(kOpenBeforeCheckingText));
            return true;
        }
        return false;
    }
    return false;
}

void VIVerozave::OnOpenDatabase() {
    m_bCancelled = 0;
    // A true result is recorded as cancelled. The path is copied only otherwise, so a cancelled
    // opening leaves the earlier m_strDatabasePath in place.
    m_bOpenCancelled = database::RunOpenDatabase(m_frame, m_openHooks) ? 1 : 0;
    if (!m_bOpenCancelled)
        m_strDatabasePath = m_frame.state().m_databasePath;
}

void VIVerozave::OpenDatabaseFromPath(const std::string& path) {
    database::RunOpenDatabaseFromPath(m_frame, path, m_openHooks);
}

void VIVerozave::OnStartScheduledChecking() {
    m_scheduling->startWindow();
}

void VIVerozave::OnStopScheduledChecking() {
    m_scheduling->stopCommand();
}

void VIVerozave::OnStartBackgroundChecking() {
    m_scheduling->startBackground();
    // With no shell, this ends the state of a background start here; left at 0, the next paint
    // would queue the start again.
    if (!m_backgroundShell)
        m_windowOpened = 1;
}

// The shell is held both here and in the scheduling control, so change it only through this method
// or the two will disagree.
void VIVerozave::SetBackgroundShell(schedule::BackgroundShell* shell) {
    m_backgroundShell = shell;
    m_scheduling->setShell(shell);
}

void VIVerozave::OnCheckingSchedule() {
    // Checking stops before the schedule can be edited, and nothing here starts it again
    // afterwards.
    OnStopScheduledChecking();
    CCheckingschedule::Run(m_frame.state(), m_frame.prompter(), m_frame.settings(),
                           schedule::RestoreRanges::Applied, &m_frame);
}

void VIVerozave::OnChangePassword() {
    m_frame.prompter().inform(
        "A File contents database must be open before you can change your password.");
}

void VIVerozave::OnConfiguration() {
    CPrpst::RunCommand(m_frame);
}

void VIVerozave::OnScheduledLogSummary() {
    // An empty function is allowed and shows nothing.
    if (m_showScheduledLogSummary)
        m_showScheduledLogSummary();
}

void VIVerozave::OnViewLogFile() {
    // Checking stops while the kept log is shown and stays stopped; what this session logged is
    // left for the summary of the next stop.
    m_scheduling->holdScheduledChecking();
    ShowCountdown(schedule::CountdownText(0));
    schedule::RunViewLogFile(m_frame);
}

void VIVerozave::OnFolderPermissions() {
    folderpermissions::OnFolderPermissions(m_frame);
}

void VIVerozave::ShowCountdown(const std::string& text) {
    m_frame.state().m_countdownText = text;
    m_frame.RefreshInfoBars();
}

// The tray looks at the id first; scheduling gets only the ticks that the tray turns down.
void VIVerozave::OnTimer(int id) {
    if (!m_tray->onTimer(id))
        m_scheduling->onTimer(id);
}

// Only a background pass gets a tray; for a window pass the pointer is null. The named fields must
// stay in the order in which PassEnvironment declares them, as C++ requires.
schedule::PassEnvironment VIVerozave::PassEnvironmentFor(bool background) {
    return {.store = m_frame.store(),
            .logIv = m_frame.state().m_logIv,
            .settings = m_frame.settings(),
            .mailer = m_frame.logMailer(),
            .scheduling = m_scheduling->state(),
            .tray = background ? &passTray() : nullptr};
}

schedule::WalkMode VIVerozave::walkMode() {
    return m_scheduling->state().m_walkMode;
}

schedule::PassTray& VIVerozave::passTray() {
    return *m_tray;
}

void VIVerozave::StopTimers() {
    // Scheduling leaves before the timers are killed. The tray shares m_timers, so killAll ends
    // its timers as well.
    m_scheduling->leaveWindow();
    m_timers->killAll();
    // Checking has ended, so a window standing in for a missing tray stops showing its tip.
    m_tray->stopCommandGiven();
}

void VIVerozave::SwitchMode(session::Kind kind) {
    const shell::Mode row = shell::ModeOf(kind);
    MainFrameState& state = m_frame.state();
    m_frame.setWindowTitle(QString::fromUtf8(row.title));
    m_frame.LoadMenu(row.menu);
    // Compared before m_mode is overwritten, so choosing the current mode again doesn't load the
    // face pictures anew, while title and menu are set each time.
    if (state.m_mode != kind)
        m_frame.SetModeFacePictures(kind);
    // Must come before the command states are updated, as HasCommandHandler answers by this mode.
    state.m_mode = kind;
    m_frame.ShowModeToolbars();
    m_frame.UpdateCommandStates();
}

void VIVerozave::paintEvent(QPaintEvent*) {
    // Hiding the window from inside its own paint is not allowed, so the start is queued.
    if (m_windowOpened == 0 && !m_backgroundStartQueued) {
        // More paints can arrive before the queued start runs; the flag keeps them from queuing
        // another.
        m_backgroundStartQueued = true;
        // m_windowOpened is tested again inside, as it may have changed while the start was
        // waiting. With this view as context, the call is dropped if the view is destroyed first.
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
    // Stretched to the whole view, without keeping the picture's proportions.
    painter.drawPixmap(rect(), picture);
}
