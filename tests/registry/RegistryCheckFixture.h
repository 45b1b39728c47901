/*
 * Builds a small registry in a test folder, records its text as a database, and runs the same
 * comparison through four routes. A test fills live, calls create() to store the database, then
 * changes live; a change made before create() becomes part of the stored text and is not reported.
 * The check, standalone, component and loggedPass methods all read that one database, so their
 * results can be compared. Reports and the session log stay in the installation between calls, so
 * a later call can find what an earlier one left.
 */
#pragma once

// A registry database made from a seeded store, and its checks in every frame: the checker with a
// recording observer, the standalone check, the complete-system component and the logged pass.

#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "frames/CheckFrame.h"
#include "platform/FileTime.h"
#include "platform/Registry.h"
#include "registry/RegistryCheck.h"
#include "registry/RegistryChecker.h"
#include "registry/RegistryWalk.h"
#include "schedule/ComparisonPass.h"
#include "schedule/ScheduledPass.h"
#include "session/KindEntryPoints.h"
#include "session/KindReport.h"
#include "store/OpenForWork.h"
#include "support/CheckRuns.h"
#include "support/Installation.h"
#include "support/LoggedPassRun.h"
#include "support/RecordingCheckObserver.h"
#include "support/RecordingLogMailer.h"
#include "support/RecordingProgress.h"
#include "support/RecordingProgressRef.h"
#include "support/RecordingSoundPlayer.h"
#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace registrytest {

using namespace std::string_literals;
using platform::RegRoot;
namespace reg = platform::reg;
using Lines = std::vector<std::string>;

// The data is the raw bytes to store, so a string carries its own ending NUL and a DWORD of 1 is
// 01 00 00 00. A failed ASSERT returns from this helper only; the calling test runs on.
inline void Set(const platform::Registry& store, RegRoot root, const std::string& path,
                const std::string& name, uint32_t type, const std::string& data) {
    platform::RegKey key;
    ASSERT_EQ(store.createKey(root, path, key), reg::kSuccess);
    ASSERT_EQ(key.setValue(name, type, data), reg::kSuccess);
}

// A key without values gets a record of its own, where a key with values appears only through
// them. Tests need this to seed such keys.
inline void MakeKey(const platform::Registry& store, RegRoot root, const std::string& path) {
    platform::RegKey key;
    ASSERT_EQ(store.createKey(root, path, key), reg::kSuccess);
}

// Deleting a value and setting it again moves it behind the key's other values, which the checker
// finds as one removal and one addition.
inline void DeleteValue(const platform::Registry& store, RegRoot root, const std::string& path,
                        const std::string& name) {
    platform::RegKey key;
    ASSERT_EQ(store.openKey(root, path, platform::RegAccess::ReadWrite, key), reg::kSuccess);
    ASSERT_EQ(key.deleteValue(name), reg::kSuccess);
}

// Every record of the five roots, as creation writes them.
inline std::string DatabaseText(const platform::Registry& store) {
    struct Sink : registry::RegistryWalkSink {
        void record(const registry::RegistryValueRecord& record,
                    const registry::RegistryWalkState&) override {
            record.appendLineTo(text);
        }
        std::string text;
    } sink;
    registry::RegistryWalkState state;
    // One state and one sink serve all the roots, so the text holds them in index order, the order
    // a later walk meets them.
    for (int root = 0; root < platform::kRegRootCount; ++root) {
        state.rootIndex = root;
        EXPECT_TRUE(registry::WalkRegistryRoot(store, state, sink));
    }
    return sink.text;
}

// "C path", "R path" or "A path".
inline std::string Named(const registry::RegistryChange& change) {
    return std::string(registry::CodeText(change.code)) + " " + change.path;
}

// The records of a report as "CODE path", in order.
inline Lines ReportNames(const std::string& report) {
    Lines names;
    // Field 3 is the code for every kind of record, since a changed record puts its live type and
    // data after it: path, REG_SZ, a, C, REG_SZ, b gives "C path".
    for (const std::string_view line : platform::SplitLines(report))
        names.push_back(std::string(platform::FieldAt(line, 3)) + " " +
                        std::string(platform::FieldAt(line, 0)));
    return names;
}

using ScriptedWindows = testsupport::ScriptedCheckWindows;

struct RegistryFixture : testsupport::Installation {
    testsupport::ScopedTimeZone utc{"UTC"};
    platform::Registry live{file("live")};
    // A complete system's path; its registry component doubles as the standalone database.
    const std::string system = databasePath("system");
    // Built from system, so it must stay declared after it: members are initialised in declaration
    // order.
    const std::string db = system + "R";
    // The standalone check and the component both write here; remove the file between them, or the
    // second could seem to have stored the first one's report.
    const std::string reportPath = installFolder + "RegChk084261495k";
    // Plays add up over the fixture's life: two logged passes that each find changes leave two.
    testsupport::RecordingSoundPlayer sound;

    void create() { create(DatabaseText(live)); }
    // Takes any text, so a test can store an empty or damaged database.
    void create(const std::string& text) { testsupport::RecordDatabase(*this, db, "R", text); }

    // The checker alone, into observer.
    void check(ui::CheckObserver<registry::RegistryChange>& observer,
               const platform::Registry& store) {
        registry::RegistryChecker checker(store);
        // The parameter hides the store() method, hence this->. If opening fails, the ASSERT
        // leaves the observer empty and changes() returns no names, with the failure already
        // recorded.
        std::optional<store::OpenedDatabase> opened =
            store::OpenForWork(this->store(), db, frames::CheckOpenNeeds(), {});
        ASSERT_TRUE(opened);
        checker.prepare(*opened);
        checker.compare(observer);
    }
    Lines changes(const platform::Registry& store) {
        testsupport::RecordingCheckObserver<registry::RegistryChange> observer;
        check(observer, store);
        Lines names;
        for (const registry::RegistryChange& change : observer.changes)
            names.push_back(Named(change));
        return names;
    }

    frames::CheckEnd standalone(ScriptedWindows& windows) {
        // Only the database choice is filled in here; the caller scripts the window's other
        // answers beforehand and reads its texts afterwards.
        windows.chosen = db;
        registry::RegistryReportRun run(live, registry::kCheckWindowIds);
        return testsupport::RunStandaloneCheckOf(session::Kind::Registry, store(), settings,
                                                 windows, run, registry::kCheckWindowCompletion);
    }

    frames::ComponentOutcome component(ui::Progress& section,
                                       session::ComponentCancelState& cancel) {
        return registry::CheckCompleteRegistryComponent(
            {.completeSystemPath = system, .progress = section, .cancel = cancel},
            {.store = store(), .settings = settings, .registry = live});
    }

    std::string report() {
        return session::KindReport(session::Kind::Registry, reportPath).read(store()).text;
    }

    // One logged pass, in the tray or the window when one is given; returns the session log.
    std::string loggedPass(schedule::PassTray* tray = nullptr, ui::Progress* window = nullptr) {
        testsupport::RecordingLogMailer mailer;
        testsupport::FixedPassShow show(sound, window, tray, ui::SoundRequest{});
        registry::ProgressRegistryShow display(registry::kCheckWindowIds);
        // The checker and the pass share one display, declared before both because they are given
        // its address.
        registry::RegistryChecker checker(live, &display);
        schedule::ComparisonPass<registry::RegistryChange> kind(
            session::Kind::Registry, checker, registry::RegistryLogFormat(), show, &display);
        schedule::SchedulingState scheduling;
        testsupport::RunScheduledPass(*this, db, kind, testsupport::kPassUnixTime, mailer,
                                      scheduling, tray);
        // This is the whole log, not just this pass's entry: after a second pass, cut off the
        // length of the first result to get the new part.
        return sessionLog();
    }
    std::string sessionLog() { return testsupport::SessionLog(*this); }
};

} // namespace registrytest
