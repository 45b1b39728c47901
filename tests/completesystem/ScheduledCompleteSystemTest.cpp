// A complete system in the checking schedule: its main record carries a backup number, not a kind
// letter, so the walk hands it to the file-contents passes, which check the files its main file
// lists.

#include "completesystem/CompleteSystemCreation.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "database/CreateDatabase.h"
#include "filecontents/add/FilesComponent.h"
#include "filecontents/check/CheckFixture.h"
#include "filecontents/check/ScheduledFilePasses.h"
#include "platform/FileTime.h"
#include "schedule/LogWords.h"
#include "schedule/ScheduledPass.h"
#include "schedule/SchedulingControl.h"
#include "store/CheckingSchedule.h"
#include "store/EncryptedDatabaseStore.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/LoggedPassRun.h"
#include "support/ManualTimers.h"
#include "support/RecordingLogMailer.h"
#include "support/RecordingPassTray.h"
#include "support/RecordingProgress.h"
#include "support/RecordingProgressRef.h"
#include "support/RecordingSoundPlayer.h"
#include "ui/OperationGuard.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using schedule::WalkMode;
using session::Kind;
using Lines = std::vector<std::string>;

// A test calls create() to make the database and its records, changes a file, and then calls
// walk(), which sets up the control and lets the timers run the passes. The passes read the walk's
// state from that control, so they can't run before walk() has built it.
struct ScheduledCompleteSystem : testsupport::Installation {
    // The record's digest, which the files component digests with as the program's does.
    static constexpr char kDigit = '1';
    const std::string sys = databasePath("sys");
    const std::string kept = tree + "/kept.txt";
    const std::string changed = tree + "/changed.txt";
    session::StoreContext context = store();
    // The walk over the fixture tree only, so the installation's own files stay out of P.
    const platform::MountTable mounts =
        platform::MountTable::Parse("1 0 254:0 / " + tree + " rw - ext4 /dev/vda rw\n");
    testsupport::RecordingSoundPlayer sound;
    testsupport::RecordingLogMailer mailer;
    testsupport::RecordingPassTray tray;
    testsupport::ManualTimers timers;
    ui::OperationGuard operation;
    session::KindEntryPointTable passes;
    checktest::ScriptedDialogs dialogs; // every change ignored
    testsupport::RecordingProgress checkWindow;
    // Empty until walk() builds it. As the last member it is destroyed first, while the timers,
    // settings, guard and passes it was given still exist.
    std::optional<schedule::SchedulingControl> control;

    // P made by its file-contents component; the other four components are stand-ins that make
    // nothing, their records written as creation writes them.
    void create() {
        // The files must exist before the component walks the tree. The ASSERT macros need a void
        // function and leave only create() when they fail, so the test checks the listed files
        // again for itself.
        testsupport::WriteFile(kept, "kept");
        testsupport::WriteFile(changed, "before");
        ASSERT_TRUE(
            database::CreateDatabasePass({databaseFolder, "sys", Kind::CompleteSystem, kDigit},
                                         openDatabase(), context, settings)
                .created);
        // This table serves creation only. The checking passes are registered in the member table,
        // in walk().
        session::KindEntryPointTable kinds;
        kinds.registerKind(Kind::FileContents,
                           {.componentCreate = [this](const session::ComponentContext& run) {
                               // The store is made inside the handler and lasts for that one
                               // creation.
                               store::EncryptedDatabaseStore storage(context, backupFolder);
                               filecontents::CreateCompleteFilesComponent(
                                   run, {context, settings, storage, mounts,
                                         *crypto::DigestAlgorithmFromDigit(kDigit)});
                           }});
        // Each of the other kinds gets a handler that does nothing, so the driver finds an entry
        // for it and still ends with Created.
        for (const Kind kind :
             {Kind::DirectoryStructure, Kind::Permissions, Kind::Registry, Kind::Services})
            kinds.registerKind(kind, {.componentCreate = [](const session::ComponentContext&) {}});
        testsupport::RecordingProgress window;
        window.answerWith(true);
        ASSERT_EQ(completesystem::CreateCompleteSystemDatabase(
                      sys, {.store = context,
                            .settings = settings,
                            .kinds = kinds,
                            .progress = window,
                            .choose =
                                [] {
                                    // The totals match the two files: "kept" has 4 bytes and
                                    // "before" 6, which makes 10.
                                    return completesystem::CreationChoices{.preScanFiles = 2,
                                                                           .preScanBytes = 10};
                                },
                            .showWindow = [] {}}),
                  frames::CreationResult::Created);
        // The handlers above write no records, so they are added here, each with the letter after
        // the path and again as its kind.
        for (const char* letter : {"D", "P", "R", "S"})
            appendIndexLine(Record(sys + letter, letter));
        // The test later compares the full list of prompts, so creation must leave none behind.
        ASSERT_EQ(prompter.texts(), Lines{});
    }

    // The clock is fixed, which lets the test compare the recorded time exactly. The tray is given
    // to the background pass alone. Needs the control to be built already, as it reads its state.
    schedule::PassEnvironment passEnvironment(bool background) {
        return {.store = context,
                .logIv = crypto::LogIv(),
                .settings = settings,
                .mailer = mailer,
                .scheduling = control->state(),
                .tray = background ? &tray : nullptr,
                .clock = [] { return platform::FileTimeFromUnix(testsupport::kPassUnixTime, 0); }};
    }

    // The continuous or background pass, reported to the session log.
    void runPass(const std::string& path, bool background) {
        // The window and background passes share this one kind; the flag decides whether it gets
        // the tray and plural totals. No progress window is opened in either case.
        filecontents::LoggedFileContentsPass kind(
            {.store = context,
             .settings = settings,
             .sound = sound,
             .fileTypeText = [](const std::string&) { return std::string("Plain Text Document"); },
             .restore = {context, nullptr, nullptr, {}, {}},
             .openProgress = nullptr,
             .tray = background ? &tray : nullptr,
             .sessionEnding = [] { return false; },
             .pluralTotals = background,
             .digestWorkers = 2});
        schedule::ScheduledPass(passEnvironment(background)).run(path, kind);
    }

    // The standard pass: the check of all files with its prompts.
    void runStandard(const std::string& path) {
        // The environment is filled by position first, and the members this pass needs are then
        // set by name. A change to the order of its fields has to be followed here.
        filecontents::CheckEnvironment env{context, settings, dialogs, sound, {},
                                           {},      nullptr,  nullptr, {}};
        // The caller owns the window it receives and may destroy it, so it gets a thin object that
        // refers to checkWindow, and the recording stays with the fixture.
        env.openProgress = [this](const std::string&) {
            return std::unique_ptr<ui::Progress>(
                std::make_unique<testsupport::RecordingProgressRef>(checkWindow));
        };
        env.fileTypeText = [](const std::string&) { return std::string("Plain Text Document"); };
        env.digestWorkers = 2;
        filecontents::CheckScheduledFilesStandard(env, path);
    }

    // One walk of the mode over the schedule holding the complete system. Only file contents has
    // passes, as the program registers them; a database handed to another kind gets the entry for
    // a pass not in this version.
    void walk(WalkMode mode) {
        // The control is built before the passes are registered because their handlers look at its
        // state when they run. The store is given as a function, so a fresh context is made
        // whenever one is asked for.
        control.emplace(
            timers, settings, operation, passes, sound, [this] { return store(); },
            schedule::SchedulingHooks{
                .logPassNotBuilt = [this](const std::string& path, Kind kind, WalkMode walked) {
                    // Runs if the walk hands a database to a kind that has no pass. The entry it
                    // writes is what the test looks for, and must not find, in the log.
                    schedule::ScheduledPass(passEnvironment(walked == WalkMode::Background))
                        .logKindWithoutPass(path, kind);
                }});
        passes.registerKind(
            Kind::FileContents,
            {.scheduledWindowPass =
                 [this](const std::string& path) {
                     // Standard and continuous walks both come in through this handler, so the
                     // mode is read from the control at the moment of the call.
                     if (control->state().m_walkMode == WalkMode::Standard)
                         runStandard(path);
                     else
                         runPass(path, false);
                 },
             .backgroundPass = [this](const std::string& path) { runPass(path, true); }});
        // Without this link, advancing the manual timers would never reach the control.
        timers.onFire = [this](int id) { control->onTimer(id); };
        // The schedule and the settings are written before the start, so the control finds them
        // when it begins.
        writeSchedule(store::ScheduleLineFor(sys));
        setConfig(session::Setting::CheckingHours, "0");
        setConfig(session::Setting::CheckingMinutes, "0");
        // With 0 hours and 0 minutes the interval is 10 seconds, or 10'000 milliseconds, the exact
        // amount the timers are advanced at the end.
        setConfig(session::Setting::CheckingSeconds, "10");
        // Continuous and background walks share "N"; which of the two runs depends on the start
        // call below.
        setConfig(session::Setting::CheckingMode, mode == WalkMode::Standard ? "P" : "N");
        if (mode == WalkMode::Background)
            control->startBackground();
        else
            control->startWindow();
        timers.advance(10'000);
    }

    // A walk that logs nothing may leave no file. That case returns an empty string here, because
    // the decryption is told to throw on missing input. The IV is the one the pass environment
    // carries.
    std::string sessionLog() const {
        const std::string path = scheduleFolder + "Scheduled Checking Log File~";
        if (!std::filesystem::exists(path))
            return {};
        return crypto::DecryptToMemory(
                   path, key, crypto::LogIv(),
                   crypto::StoreCall{crypto::MissingInput::Throw, "", nullptr, nullptr})
            .text;
    }

    // Returns every index line that isn't the complete system's main record. The fixture registers
    // one system, so these are its four component records.
    Lines componentRecords() {
        Lines records;
        for (const std::string& line : testsupport::Lines(indexText()))
            if (!crypto::LineIsRecordOf(line, sys))
                records.push_back(line);
        return records;
    }
};

// Each walk: the logging passes write the changed file (and only it) to the session log; the
// standard pass shows it in its prompt. Either records the check in the main record alone.
TEST(ScheduledCompleteSystem, EveryWalkChecksItsMainFileWithTheFileContentsPasses) {
    // Each mode gets a new fixture, so no log, prompt or recorded time carries over from the walk
    // before.
    for (const WalkMode mode : {WalkMode::Standard, WalkMode::Continuous, WalkMode::Background}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ScheduledCompleteSystem f;
        f.create();
        // Read before the walk and compared again at the end: checking must leave the list of
        // files as it was, even for the changed file.
        const Lines listed = testsupport::Lines(f.databaseText(f.sys));
        ASSERT_EQ(listed.size(), 2u);
        const Lines components = f.componentRecords();
        ASSERT_EQ(components.size(), 4u);
        // "after!" has 6 bytes, as "before" has, so the size can't give the change away and the
        // contents must be compared.
        testsupport::WriteFile(f.changed, "after!");

        f.walk(mode);

        const std::string log = f.sessionLog();
        // If the main record's number were not taken as file contents, the hook's entry would
        // stand here. A missing log reads as empty and passes too, so the branches below prove
        // that the check ran.
        EXPECT_EQ(log.find(schedule::logwords::kNotInThisVersionAfter), std::string::npos) << log;
        if (mode == WalkMode::Standard) {
            // Asserted before the first entry is indexed; a second entry would mean that the
            // unchanged file was shown as well.
            ASSERT_EQ(f.dialogs.details.size(), 1u);
            EXPECT_EQ(f.dialogs.details[0].path, f.changed);
            EXPECT_EQ(f.dialogs.summaries.size(), 1u);
            EXPECT_EQ(f.prompter.texts(), Lines{f.changed + " has been changed! "});
        } else {
            // Finding the changed path proves that the pass ran, and the absence of the kept one
            // that it compared contents.
            EXPECT_NE(log.find(f.changed), std::string::npos) << log;
            EXPECT_EQ(log.find(f.kept), std::string::npos) << log;
            EXPECT_EQ(f.prompter.texts(), Lines{});
        }
        const std::optional<crypto::DatabaseIndexRecord> main =
            crypto::FindDatabaseIndexRecord(f.indexText(), f.sys);
        ASSERT_TRUE(main);
        // The standard pass isn't given the fixed clock, so only the presence of a time can be
        // tested. The logged passes take theirs from passEnvironment(), and the exact value is
        // known.
        if (mode == WalkMode::Standard)
            EXPECT_TRUE(main->lastChecked);
        else
            EXPECT_EQ(main->lastChecked, platform::FileTimeFromUnix(testsupport::kPassUnixTime, 0));
        EXPECT_EQ(f.componentRecords(), components);
        EXPECT_EQ(testsupport::Lines(f.databaseText(f.sys)), listed);
    }
}

} // namespace
