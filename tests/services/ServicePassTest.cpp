// The scheduled passes over a services database: the entries they append to the session log
// (compared byte for byte with the files in golden/), Cancel in the window, a listing that fails,
// an empty stored file and the background pass's tray meter.

#include "services/ServicePass.h"

#include "ServiceFixture.h"
#include "crypto/DatabaseIndex.h"
#include "platform/FileServiceSource.h"
#include "platform/RecordText.h"
#include "support/CheckRuns.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/LoggedPassRun.h"
#include "support/RecordingLogMailer.h"
#include "support/RecordingPassTray.h"
#include "support/RecordingProgress.h"
#include "support/RecordingProgressRef.h"
#include "support/RecordingSoundPlayer.h"
#include "support/ScopedTimeZone.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using servicetest::ListedText;
using servicetest::TreeSource;
using testsupport::UnitTree;
using testsupport::WriteFile;

// A services database "servs" made of the source's services as they stand, and its logged passes.
struct PassFixture : testsupport::Installation {
    testsupport::ScopedTimeZone utc{"UTC"};
    const std::string db = databasePath("servs");
    testsupport::RecordingSoundPlayer sound;
    testsupport::RecordingLogMailer mailer;

    void create(const std::string& text) {
        writeDatabase(db, text);
        appendIndexLine(crypto::FormatDatabaseIndexRecord(
            db, std::nullopt, "S", platform::FileTimeNow(), crypto::SealOfFile(db)));
    }

    // One logged pass over source, in the tray or the window when one is given; returns the
    // session log.
    std::string pass(platform::ServiceSource& source, schedule::PassTray* tray = nullptr,
                     testsupport::RecordingProgress* window = nullptr) {
        std::function<std::unique_ptr<ui::Progress>(const std::string&)> openWindow;
        if (window)
            openWindow = [window](const std::string&) {
                return std::make_unique<testsupport::RecordingProgressRef>(*window);
            };
        schedule::WindowPassShow show({.openWindow = openWindow,
                                       .itemId = 0,
                                       .tray = tray,
                                       .sound = sound,
                                       .changeSound = ui::SoundRequest{},
                                       .sessionEnding = {}});
        services::ProgressServiceShow display(services::kCheckWindowIds);
        services::ServiceChecker checker(source, &display);
        schedule::ComparisonPass<services::ServiceChange> kind(
            session::Kind::Services, checker, services::ServiceLogFormat(), show, &display);
        schedule::SchedulingState scheduling;
        testsupport::RunScheduledPass(*this, db, kind, testsupport::kPassUnixTime, mailer,
                                      scheduling, tray);
        return testsupport::SessionLog(*this, crypto::MissingInput::Silent);
    }
    bool stamped() {
        const auto record = crypto::FindDatabaseIndexRecord(indexText(), db);
        return record && record->lastChecked.has_value();
    }
    void expectGolden(const std::string& name, const std::string& text) const {
        testsupport::ExpectGoldenLog(*this, "services", name, text);
    }
};

// The fixture unit tree, recorded as it stands.
struct TreeFixture : PassFixture {
    const UnitTree tree;
    TreeSource source{tree};
    const std::string vendor{UnitTree::kVendor};

    TreeFixture() { create(ListedText(source)); }
    std::string pass(schedule::PassTray* tray = nullptr,
                     testsupport::RecordingProgress* window = nullptr) {
        return PassFixture::pass(source, tray, window);
    }
};

// Each finding's entry in the session log, as a window pass and a background pass write it alike:
// nothing found; a changed service, a new one and a removed one, each once so the totals take the
// singular; three removed services, the plural.
TEST(ServicePass, EntriesOfEachFinding) {
    const struct {
        const char* golden;
        void (*alter)(TreeFixture& f);
        size_t sounds;
    } cases[] = {
        {"unchanged", [](TreeFixture&) {}, 0},
        {"changed-new-removed",
         [](TreeFixture& f) {
             f.tree.write(
                 f.vendor + "/a.service",
                 "[Unit]\nDescription=Alpha daemon, changed\n[Service]\nExecStart=/bin/a\n");
             f.tree.write(f.vendor + "/aa-new.service", "[Service]\nExecStart=/bin/new\n");
             std::filesystem::remove(f.tree.at(f.vendor + "/d.service"));
         },
         1},
        {"three-removed",
         [](TreeFixture& f) {
             for (const char* name : {"/b.service", "/d.service", "/t.service"})
                 std::filesystem::remove(f.tree.at(f.vendor + name));
         },
         1},
    };
    for (const auto& c : cases) {
        for (const bool background : {false, true}) {
            SCOPED_TRACE(std::string(c.golden) + (background ? " background" : " window"));
            TreeFixture f;
            c.alter(f);
            testsupport::RecordingPassTray tray;
            testsupport::RecordingProgress window;
            f.expectGolden(c.golden, background ? f.pass(&tray) : f.pass(nullptr, &window));
            EXPECT_EQ(f.sound.played.size(), c.sounds);
            EXPECT_TRUE(f.stamped());
            EXPECT_TRUE(f.prompter.texts().empty());
            if (background) {
                EXPECT_EQ(std::count(tray.calls.begin(), tray.calls.end(), "change") > 0,
                          c.sounds > 0);
                EXPECT_EQ(tray.calls.back(), "ended finished");
            } else {
                EXPECT_TRUE(window.finished());
                EXPECT_EQ(window.position(), ui::kProgressUpper);
            }
        }
    }
}

// A stored line cut to five fields: the stored block still shows all ten labels.
TEST(ServicePass, ACutStoredLineShowsEveryLabel) {
    TreeFixture f;
    std::string text = ListedText(f.source);
    // b's line without its last five fields.
    const size_t line = text.find("b.service\x7F");
    ASSERT_NE(line, std::string::npos);
    size_t cut = line;
    for (int field = 0; field < 5; ++field)
        cut = text.find('\x7F', cut) + 1;
    text.erase(cut, text.find("\r\n", cut) - cut);
    std::filesystem::remove(f.db);
    f.writeIndex("");
    f.create(text);
    f.expectGolden("cut-stored-line", f.pass());
}

// A record built now whose configuration could not be read: its block has five lines.
TEST(ServicePass, ACutLiveRecordShowsItsFiveLines) {
    schedule::ScheduledLogEntry entry("P", schedule::DatabaseLineEnding::Checked, "T");
    const std::string header = entry.text();
    services::LogServiceChange({.code = services::ServiceChangeCode::Added,
                                .name = "x.service",
                                .storedRecord = {},
                                .liveRecord = "x.service\x7Fx.service\x7F"
                                              "OWN PROCESS  \x7FSTOPPED\x7F\x7F"},
                               entry);
    EXPECT_EQ(entry.text().substr(header.size()), "New Service detected! \r\n\r\n"
                                                  "Service Name: x.service\r\n"
                                                  "Display Name: x.service\r\n"
                                                  "Service Type: OWN PROCESS  \r\n"
                                                  "Current status: STOPPED\r\n"
                                                  "Controls Accepted: \r\n\r\n");
}

// Cancel in the services window before the first service: the mark and the totals, all 0, and
// the check recorded.
TEST(ServicePass, CancelInTheWindowStopsThePass) {
    TreeFixture f;
    std::filesystem::remove(f.tree.at(f.vendor + "/d.service"));
    testsupport::RecordingProgress window;
    window.pressCancel();
    f.expectGolden("cancelled", f.pass(nullptr, &window));
    EXPECT_TRUE(f.sound.played.empty());
    EXPECT_TRUE(f.stamped());
}

// A listing that fails is no "every service removed": the entry gives its cause, it counts as a
// modification (so the mail of modifications goes), and no check is recorded.
TEST(ServicePass, AFailedListingIsLoggedAndNothingIsStamped) {
    TreeFixture f;
    f.setConfig(session::Setting::EmailNotification, "1");
    f.setConfig(session::Setting::EmailOnlyOnChange, "1");
    f.source.failing = true;
    testsupport::RecordingPassTray tray;
    const std::string log = f.pass(&tray);
    f.expectGolden("listing-failed", log);
    EXPECT_EQ(log.find("Removed"), std::string::npos);
    ASSERT_EQ(f.mailer.mails.size(), 1u);
    EXPECT_EQ(f.mailer.mails[0].entry, log);
    EXPECT_FALSE(f.stamped());
    EXPECT_EQ(tray.calls.back(), "ended early");
    EXPECT_EQ(std::count(tray.calls.begin(), tray.calls.end(), "change"), 0);
}

// A stored file of 0 bytes ends through the frame's exit for an empty database: no entry, no
// check recorded, and the tray left.
TEST(ServicePass, AnEmptyStoredFileEndsThePassQuietly) {
    TreeFixture f;
    WriteFile(f.db, "");
    testsupport::RecordingPassTray tray;
    EXPECT_EQ(f.pass(&tray), "");
    EXPECT_FALSE(f.stamped());
    EXPECT_EQ(tray.calls, (std::vector<std::string>{"started 0", "ended early"}));
    EXPECT_TRUE(f.mailer.mails.empty());
}

// The background pass over a database of n services tells the tray it starts over n and steps
// once for each stored line, whether its service is still there or removed, and not for a new
// service: the bar those steps fill ends full and never shows a level above full. (A database of
// no service is a file of 0 bytes, the empty file above.)
TEST(ServicePass, BackgroundTrayStepsOncePerStoredLine) {
    const struct {
        int units;
        int fullSlots;
    } cases[] = {{960, 6}, {30, 6}, {5, 5}, {2, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        PassFixture f;
        testsupport::TempDir root;
        const std::string folder = root.path() + std::string(UnitTree::kVendor) + "/";
        for (int i = 0; i < c.units; ++i)
            WriteFile(folder + "u" + std::to_string(1000 + i) + ".service",
                      "[Service]\nExecStart=/bin/u\n");
        platform::FileServiceSource source(root.path(), UnitTree::NoModules(root.path()));
        f.create(ListedText(source));
        // Two removed, three new.
        for (int i = 0; i < std::min(c.units, 2); ++i)
            std::filesystem::remove(folder + "u" + std::to_string(1000 + i) + ".service");
        for (int i = 0; i < 3; ++i)
            WriteFile(folder + "new" + std::to_string(i) + ".service", "[Service]\n");
        testsupport::RecordingPassTray tray;
        f.pass(source, &tray);

        ASSERT_FALSE(tray.calls.empty());
        EXPECT_EQ(tray.calls.front(), "started " + std::to_string(c.units));
        const auto steps = std::count(tray.calls.begin(), tray.calls.end(), "step");
        EXPECT_EQ(steps, c.units);
        EXPECT_EQ(tray.calls.back(), "ended finished");

        EXPECT_EQ(testsupport::FullTraySlots(c.units, steps), c.fullSlots);
    }
}

} // namespace
