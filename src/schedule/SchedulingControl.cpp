#include "schedule/SchedulingControl.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "schedule/BackgroundShell.h"
#include "session/KindEntryPoints.h"
#include "session/Settings.h"
#include "session/StoreContext.h"
#include "store/CheckingSchedule.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"
#include "ui/OperationGuard.h"
#include "ui/Prompter.h"
#include "ui/SoundPlayer.h"
#include "ui/Timers.h"

#include <algorithm>
#include <exception>

namespace schedule {

namespace {

constexpr int kWalkTimers[] = {timer::kStandardWalk, timer::kContinuousWalk,
                               timer::kBackgroundWalk};

int64_t ClampedSetting(session::Settings& settings, session::Setting setting, int64_t high) {
    return std::clamp<int64_t>(settings.number(setting, session::AnyNumberOr(0)), 0, high);
}

// The kind whose pass checks the database: its record's letter, or file contents for a backup
// number and for a database without a record.
session::Kind KindToCheck(const std::string& indexText, const std::string& path) {
    const std::optional<crypto::DatabaseIndexRecord> record =
        crypto::FindDatabaseIndexRecord(indexText, path);
    if (!record)
        return session::Kind::FileContents;
    return session::KindOfIndexField(record->kind).value_or(session::Kind::FileContents);
}

void ShowReadFailure(ui::Prompter& prompter, const platform::FileError& error) {
    prompter.error(ui::CouldntText("read", error.path(), error.causeName()));
}

} // namespace

int WalkTimer(WalkMode mode) {
    return kWalkTimers[static_cast<int>(mode)];
}

CheckingInterval ReadCheckingInterval(session::Settings& settings) {
    return {ClampedSetting(settings, session::Setting::CheckingHours, 24),
            ClampedSetting(settings, session::Setting::CheckingMinutes, 59),
            ClampedSetting(settings, session::Setting::CheckingSeconds, 59)};
}

SchedulingControl::SchedulingControl(ui::Timers& timers, session::Settings& settings,
                                     ui::OperationGuard& operation,
                                     const session::KindEntryPointTable& kinds,
                                     ui::SoundPlayer& sound,
                                     std::function<session::StoreContext()> store,
                                     SchedulingHooks hooks)
    : m_timers(timers), m_settings(settings), m_operation(operation), m_kinds(kinds),
      m_sound(sound), m_store(std::move(store)), m_hooks(std::move(hooks)) {}

bool SchedulingControl::readStartSettings() {
    // A countdown sound that cannot be read stays silent.
    m_state.m_nCountdownSound = static_cast<int>(
        m_settings.number(session::Setting::SilentCountdown, session::AnyNumberOr(1)));
    m_state.m_intervalMs = ReadCheckingInterval(m_settings).milliseconds();
    m_state.m_nCountdownSeconds = static_cast<int>(m_state.m_intervalMs / 1000);
    return m_state.m_nCountdownSeconds != 0;
}

void SchedulingControl::arm(int walkTimer) {
    m_timers.arm(walkTimer, m_state.m_intervalMs);
    m_timers.arm(timer::kCountdown, timer::kCountdownTickMs);
    m_state.m_bCheckingArmed = 1;
}

void SchedulingControl::startWindow() {
    const bool interval = readStartSettings();
    const std::string mode = m_settings.text(session::Setting::CheckingMode);
    if (!interval) {
        // An interval of 0 leaves checking idle. A walk armed before it was read would otherwise
        // go on, and the pass that has just ended, which armed its walk with the interval it had,
        // would next arm it with 0: passes back to back.
        leaveWindow();
        return;
    }
    // Only the two letters choose a mode; anything else leaves checking idle.
    if (mode == "N")
        arm(timer::kContinuousWalk);
    else if (mode == "P")
        arm(timer::kStandardWalk);
}

void SchedulingControl::startBackground() {
    m_state.m_bSessionLogWritten = 0;
    stop();
    if (m_shell)
        m_shell->enterBackground();
    if (readStartSettings())
        arm(timer::kBackgroundWalk);
}

void SchedulingControl::killTimers() {
    for (const int id : kWalkTimers)
        m_timers.kill(id);
    m_timers.kill(timer::kCountdown);
    m_waitingWalk.reset();
    m_state.m_nCountdownSeconds = 0;
}

void SchedulingControl::stop() {
    killTimers();
    showCountdown();
    if (m_state.m_bSessionLogWritten == 1 && m_hooks.showSessionLogSummary)
        m_hooks.showSessionLogSummary();
    m_state.m_bSessionLogWritten = 0;
}

void SchedulingControl::stopCommand() {
    if (m_shell)
        m_shell->stopCommandGiven();
    stop();
}

void SchedulingControl::leaveWindow() {
    killTimers();
    m_state.m_bCheckingArmed = 0;
}

void SchedulingControl::onTimer(int id) {
    if (id == timer::kCountdown) {
        countdownTick();
        return;
    }
    for (const WalkMode mode : {WalkMode::Standard, WalkMode::Continuous, WalkMode::Background})
        if (id == WalkTimer(mode))
            walk(mode);
}

void SchedulingControl::showCountdown() {
    if (m_hooks.showCountdown)
        m_hooks.showCountdown(CountdownText(m_state.m_nCountdownSeconds));
}

void SchedulingControl::countdownTick() {
    if (m_waitingWalk && !m_operation.running()) {
        const WalkMode mode = *m_waitingWalk;
        m_waitingWalk.reset();
        walk(mode);
        return;
    }
    if (m_state.m_nCountdownSeconds < 1)
        return;
    --m_state.m_nCountdownSeconds;
    showCountdown();
    if (m_state.m_nCountdownSound == 0)
        m_sound.play({ui::SoundRequest::Source::Resource, "blp"});
}

void SchedulingControl::walk(WalkMode mode) {
    if (m_state.m_bCheckingArmed == 0)
        return;
    const ui::OperationGuard::Scope operation(m_operation);
    if (!operation.started()) {
        // Another engine runs: the walk waits for it rather than start a second one.
        m_waitingWalk = mode;
        return;
    }
    const session::StoreContext store = m_store();
    // The schedule and the index are read once, into memory, for the whole walk. What cannot be
    // read is told and no pass runs; the timers stay armed for the next interval.
    std::vector<std::string> paths;
    std::string indexText;
    try {
        const std::optional<store::CheckingSchedule> schedule =
            store::ScheduleOf(store, crypto::kComponentDecryptFile);
        if (!schedule)
            return;
        paths = store::SchedulePaths(schedule->read());
        if (paths.empty())
            return;
        const std::optional<std::string> backupFolder = store.backupFolder();
        if (!backupFolder)
            return;
        crypto::InstallationPaths folders;
        folders.backupFolder = *backupFolder;
        indexText = crypto::ReadDatabaseIndex(
            {crypto::DatabaseIndexPath(folders), store.key, store.indexIv,
             crypto::CallFor(crypto::kTrimmedTextDecrypt, &store.prompter)});
    } catch (const platform::FileError& error) {
        ShowReadFailure(store.prompter, error);
        return;
    } catch (const ui::DamagedFile& damaged) {
        store.prompter.error(std::string(damaged.what()) + "\n" +
                             std::string(store::kDamagedScheduleChecksNothing));
        return;
    }
    for (const std::string& path : paths) {
        // At the end of the session the walk stops between passes.
        if (m_operation.sessionEnding())
            return;
        runPass(mode, path, KindToCheck(indexText, path));
    }
}

void SchedulingControl::runPass(WalkMode mode, const std::string& path, session::Kind kind) {
    const int walkTimer = WalkTimer(mode);
    // No firing starts a second walk while the pass runs, however long it waits on the user.
    m_timers.kill(walkTimer);
    m_timers.kill(timer::kCountdown);
    m_state.m_nCountdownSeconds = 0;
    m_state.m_bCheckingArmed = 0;
    m_state.m_strScheduledPath = path;
    m_state.m_walkMode = mode;

    const session::KindEntryPoints& entry = m_kinds.of(kind);
    const auto& pass =
        mode == WalkMode::Background ? entry.backgroundPass : entry.scheduledWindowPass;
    try {
        if (pass)
            pass(path);
        else if (m_hooks.logPassNotBuilt)
            m_hooks.logPassNotBuilt(path, kind, mode);
    } catch (const std::exception& error) {
        // A walk hands several databases on: the box names the one it is about.
        m_store().prompter.error(ui::CouldntText("check", path, error.what()));
    }

    // The next interval counts from the end of the pass.
    m_state.m_bCheckingArmed = 1;
    m_state.m_nCountdownSeconds = static_cast<int>(m_state.m_intervalMs / 1000);
    m_timers.arm(timer::kCountdown, timer::kCountdownTickMs);
    m_timers.arm(walkTimer, m_state.m_intervalMs);
    // A window pass reads the settings again, so a change made meanwhile counts from now on.
    if (mode != WalkMode::Background)
        startWindow();
}

} // namespace schedule
