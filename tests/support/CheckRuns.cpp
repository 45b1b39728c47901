/*
 * Supplies the surroundings of a check, so that a test brings only its database and its comparison
 * run or pass kind. RecordDatabase lays down a file with its index record, and the standalone
 * check or the scheduled pass then runs with what the test scripted. A pass takes its key,
 * prompter and settings from the Installation, so SessionLog needs that same one to read the log
 * back.
 */
#include "support/CheckRuns.h"

#include "crypto/DatabaseIndex.h"
#include "platform/FileTime.h"
#include "session/KindEntryPoints.h"
#include "support/RecordingProgressRef.h"

namespace testsupport {

// Lets a test tell a check that opened no window (opened 0, entries -1) from one that opened it
// with a count of 0 (opened 1, entries 0).
std::unique_ptr<ui::Progress> ScriptedCheckWindows::openWindow(const std::string&, int64_t count) {
    ++opened;
    entries = count;
    return std::make_unique<RecordingProgressRef>(*shown);
}

void RecordDatabase(Installation& inst, const std::string& path, const std::string& kind,
                    const std::string& text) {
    // The file comes first because the record's seal is computed from what is at path; text
    // written there later is not covered by that seal.
    inst.writeDatabase(path, text);
    inst.appendIndexLine(crypto::FormatDatabaseIndexRecord(
        path, std::nullopt, kind, platform::FileTimeNow(), crypto::SealOfFile(path)));
}

frames::CheckEnd RunStandaloneCheckOf(session::Kind kind, const session::StoreContext& store,
                                      session::Settings& settings,
                                      frames::StandaloneCheckWindows& windows,
                                      frames::ComparisonRun& run, const ui::Completion& completion,
                                      int itemId, std::function<void()> reportView) {
    // The table is local and holds the report view of this kind alone, so it serves only until
    // this call returns.
    session::KindEntryPointTable table;
    table.registerReportView(kind, std::move(reportView));
    return frames::RunStandaloneCheck({.kind = kind,
                                       .store = store,
                                       .settings = settings,
                                       .windows = windows,
                                       .entryPoints = table,
                                       .itemId = itemId,
                                       .completion = completion},
                                      run);
}

schedule::PassFeedback::Setup FixedPassShow::open(const std::string&, int64_t) {
    // The lambda holds this object, which must outlive the pass, and reads ending at each call, so
    // a test can end the session midway.
    return {.window = window_,
            .meter = nullptr,
            .tray = tray_,
            .sound = sound_,
            .changeSound = changeSound_,
            .sessionEnding = [this] { return ending; }};
}

void RunScheduledPass(Installation& inst, const std::string& database, schedule::PassKind& kind,
                      int64_t unixTime, schedule::LogMailer& mailer,
                      schedule::SchedulingState& scheduling, schedule::PassTray* tray) {
    // The clock gives the same instant at every call, so no time passes by it during the pass.
    schedule::ScheduledPass(
        {.store = {inst.key, crypto::IndexIv(), inst.prompter, crypto::ScheduleIv()},
         .logIv = crypto::LogIv(),
         .settings = inst.settings,
         .mailer = mailer,
         .scheduling = scheduling,
         .tray = tray,
         .clock = [unixTime] { return platform::FileTimeFromUnix(unixTime, 0); }})
        .run(database, kind);
}

std::string SessionLog(const Installation& inst, crypto::MissingInput missing) {
    // The log is opened with the same key and IV the pass was given; missing lets the caller
    // choose how an absent log is treated.
    return crypto::DecryptToMemory(inst.scheduleFolder + "Scheduled Checking Log File~", inst.key,
                                   crypto::LogIv(), {missing, "", nullptr, nullptr})
        .text;
}

} // namespace testsupport
