/*
 * Runs the start-up self-check against a temporary install folder and records what the user would
 * hear and see. The program is compared with its digest file, the result is shown, the help file
 * is compared with a digest from the context, and then the folder's permissions are looked at. One
 * EventLog stands in for both the sound player and the status bar, so their events share a single
 * ordered list with the notices and the result. Permission steps go to a separate list,
 * folderSteps. Cases that run the check repeatedly restore files and clear the records in between.
 */
#include "session/SelfCheck.h"

#include "crypto/Md5.h"
#include "platform/AclEntries.h"
#include "platform/FileError.h"
#include "session/ConfigValues.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"
#include "support/TmpfsMount.h"
#include "ui/SoundPlayer.h"
#include "ui/StatusBar.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using session::SelfCheckNotice;
using testsupport::WriteFile;

// Gives the 16 raw digest bytes, not hex text, because that is the form the digest file holds. The
// length is passed explicitly since a zero byte may occur among them.
std::string DigestBytes(const std::string& bytes) {
    const crypto::Md5Digest digest = crypto::MD5OfBytes(bytes.data(), bytes.size());
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

const char* NoticeName(SelfCheckNotice notice) {
    switch (notice) {
    case SelfCheckNotice::DigestFileMissing:
        return "CAppcheckmissing";
    case SelfCheckNotice::ProgramChanged:
        return "CAppcheckchanged";
    case SelfCheckNotice::HelpFileChanged:
        return "CHelpcheck";
    }
    // Reached only by a value without a case above; the "?" then makes the event comparison fail
    // visibly.
    return "?";
}

// What the user hears and sees, in order: sounds, notices, the status bar's texts and the result.
struct EventLog : ui::SoundPlayer, ui::StatusBar {
    std::vector<std::string> events;
    // Counts steps since the latest beginProgress, which sets it back to 0, so after a full run it
    // covers just the last check. The ranges list keeps the count of each begin.
    int64_t steps = 0;
    std::vector<int64_t> ranges;

    void play(const ui::SoundRequest& sound) override { events.push_back("sound " + sound.name); }
    // Recorded under another prefix than play, so that alarms() leaves samples out.
    void playSample(const ui::SoundRequest& sound) override {
        events.push_back("sample " + sound.name);
    }
    void beginProgress(const std::string& text, int64_t count) override {
        events.push_back("begin " + text);
        ranges.push_back(count);
        steps = 0;
    }
    void stepProgress(int64_t n) override { steps += n; }
    void endProgress(const std::string& text) override { events.push_back("end " + text); }

    // Only the sounds and notices.
    std::vector<std::string> alarms() const {
        // An rfind limited to position 0 is a prefix test: "sound rml" and "notice CHelpcheck" are
        // kept, "sample ...", "begin ..." and "result 0" are dropped.
        std::vector<std::string> kept;
        for (const std::string& event : events)
            if (event.rfind("sound", 0) == 0 || event.rfind("notice", 0) == 0)
                kept.push_back(event);
        return kept;
    }
};

class SelfCheckTest : public ::testing::Test {
protected:
    // Has to stay the first member, because the paths below are initialised from it in declaration
    // order.
    testsupport::TempDir dir;
    // Ends in a slash because file names are appended to it directly; the probe is expected to
    // receive it in this same form.
    const std::string folder = dir.path() + "/";
    const std::string programPath = folder + std::string(session::kProgramFileName);
    const std::string digestPath = folder + std::string(session::kProgramDigestFileName);
    const std::string helpPath = folder + std::string(session::kHelpFileName);
    const std::string program = testsupport::RandomBytes(200'000, 11);
    const std::string help = testsupport::RandomBytes(5'000, 12);
    EventLog log;
    // The self-check writes its outcome here through the context, as it does with noAcls below, so
    // both can be read after the run.
    int result = session::kProgramNotTested;
    int noAcls = 0;
    std::vector<std::string> folderSteps;
    // The probe callback dereferences this unchecked, so it must hold a value whenever that
    // callback may run.
    std::optional<bool> keepsAcls = true;
    // Answer of the permissions check: with 1 nothing follows, with 0 recording is offered.
    int checkResult = 1;

    // Program, digest and help file agree at the start, so an alarm can only come from what a case
    // changes.
    void SetUp() override {
        WriteFile(programPath, program);
        WriteFile(digestPath, DigestBytes(program));
        WriteFile(helpPath, help);
    }

    session::SelfCheckContext context() {
        // Computed from the bytes in memory and not from the file, so a help file altered on disk
        // no longer matches it.
        const crypto::Md5Digest helpDigest = crypto::MD5OfBytes(help.data(), help.size());
        // The callbacks capture this and showResult reads the member when called, so "result N"
        // records the value already stored at that moment. A result shown too early would carry
        // the old number.
        return {.installFolder = folder,
                .helpFileDigest = helpDigest,
                .sound = log,
                .status = log,
                .pump = {},
                .showNotice =
                    [this](SelfCheckNotice notice) {
                        log.events.push_back(std::string("notice ") + NoticeName(notice));
                    },
                .showResult = [this] { log.events.push_back("result " + std::to_string(result)); },
                .folderPermissions = {.keepsAcls =
                                          [this](const std::string& path) {
                                              folderSteps.push_back("probe " + path);
                                              return *keepsAcls;
                                          },
                                      .check =
                                          [this] {
                                              folderSteps.push_back("check");
                                              return checkResult;
                                          },
                                      .offerRecording =
                                          [this] { folderSteps.push_back("offer recording"); }},
                .selfCheckResult = result,
                .noPersistentAcls = noAcls};
    }
};

// "App SC": only its first 16 bytes count, a shorter file never matches, and one that cannot be
// opened (missing, or a FIFO that must not hold the start up) is announced as missing while the
// help check still runs.
TEST_F(SelfCheckTest, ComparesTheProgramWithTheFirstSixteenBytesOfItsDigestFile) {
    const std::string digest = DigestBytes(program);
    struct Case {
        const char* name;
        std::optional<std::string> contents; // nothing: a FIFO; "<missing>": no file
        int result;
        std::vector<std::string> alarms;
    };
    // A digest file that is too short counts as a changed program, even when empty; only one that
    // can't be opened leaves the program untested. Bytes past the sixteenth make no difference.
    const std::vector<Case> cases = {
        {"equal", digest, session::kProgramIntact, {}},
        {"extra bytes", digest + "more", session::kProgramIntact, {}},
        {"17 bytes", digest + "x", session::kProgramIntact, {}},
        {"15 bytes",
         digest.substr(0, 15),
         session::kProgramChanged,
         {"sound rml", "notice CAppcheckchanged"}},
        {"empty",
         std::string(),
         session::kProgramChanged,
         {"sound rml", "notice CAppcheckchanged"}},
        {"other digest",
         DigestBytes("other"),
         session::kProgramChanged,
         {"sound rml", "notice CAppcheckchanged"}},
        {"missing",
         "<missing>",
         session::kProgramNotTested,
         {"sound rml", "notice CAppcheckmissing"}},
        {"FIFO",
         std::nullopt,
         session::kProgramNotTested,
         {"sound rml", "notice CAppcheckmissing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the name first is what produces the "missing" case, and a FIFO can't be created
        // over an existing file.
        std::filesystem::remove(digestPath);
        if (!c.contents)
            testsupport::MakeFifo(digestPath);
        else if (*c.contents != "<missing>")
            WriteFile(digestPath, *c.contents);
        log = {};
        // Reset so that an outcome left by the previous case can't pass for this one; the last two
        // cases expect exactly this value.
        result = session::kProgramNotTested;

        session::RunSelfCheck(context());
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(log.alarms(), c.alarms);
        // The result is shown once the program check is over, and the help file is checked after.
        const auto shown =
            std::find(log.events.begin(), log.events.end(), "result " + std::to_string(c.result));
        const auto help = std::find(log.events.begin(), log.events.end(),
                                    "begin " + std::string(session::kHelpCheckText));
        // If the result was never shown, the first iterator is the end and this fails. A missing
        // help check would also give the end, which could pass here, hence the separate check
        // below.
        EXPECT_LT(shown, help);
        EXPECT_NE(help, log.events.end());
    }
}

TEST_F(SelfCheckTest, AChangedProgramAndHelpFileAreEachAnnouncedAfterTheAlarm) {
    // "patched" adds 7 bytes, and 200,007 / 640 rounds down to 312 steps; "edited" adds 6, and
    // 5,006 / 640 gives 7.
    WriteFile(programPath, program + "patched");
    WriteFile(helpPath, help + "edited");

    session::RunSelfCheck(context());

    EXPECT_EQ(result, session::kProgramChanged);
    // The result comes after the program's notice but before its progress ends, and the help check
    // begins only then. A changed program doesn't stop the help check.
    const std::vector<std::string> expected = {"begin " + std::string(session::kProgramCheckText),
                                               "sound rml",
                                               "notice CAppcheckchanged",
                                               "result 0",
                                               "end Ready",
                                               "begin " + std::string(session::kHelpCheckText),
                                               "sound rml",
                                               "notice CHelpcheck",
                                               "end Ready"};
    EXPECT_EQ(log.events, expected);
    // One step for every ten 64-byte blocks, all of them taken by the end.
    EXPECT_EQ(log.ranges, (std::vector<int64_t>{int64_t(program.size() + 7) / 640,
                                                int64_t(help.size() + 6) / 640}));
    // Only the help check's steps are left to compare, because its begin reset the counter.
    EXPECT_EQ(log.steps, log.ranges.back());
    EXPECT_EQ(folderSteps, (std::vector<std::string>{"probe " + folder, "check"}));
}

// A program or help file that cannot be opened ends the self-check with the file error naming it:
// no later check and no permissions step. The status bar is left with "Ready".
TEST_F(SelfCheckTest, AFileThatCannotBeOpenedEndsTheCheckNamingIt) {
    struct Case {
        const char* name;
        std::string path;
        std::function<void()> damage;
        std::vector<std::string> begun;
    };
    // Holds the same bytes as the program, so the symlink case fails because of the link and not
    // because of a digest.
    const std::string elsewhere = dir.file("elsewhere");
    WriteFile(elsewhere, program);
    // The begun texts show how far a run came: a missing help file is noticed after the program
    // check has begun but before the help check does, a linked program before any progress begins.
    const std::vector<Case> cases = {
        {"help file missing",
         helpPath,
         [&] { std::filesystem::remove(helpPath); },
         {std::string(session::kProgramCheckText)}},
        {"program replaced by a symlink",
         programPath,
         [&] {
             std::filesystem::remove(programPath);
             testsupport::MakeSymlink(elsewhere, programPath);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before writing, since writing to a leftover symlink would go through it into the
        // other file. The damage is done only after all files are whole again.
        std::filesystem::remove(programPath);
        WriteFile(programPath, program);
        WriteFile(helpPath, help);
        c.damage();
        log = {};
        folderSteps.clear();

        // Caught by hand because the path inside the error has to be examined; another exception
        // type would escape and fail the test.
        try {
            session::RunSelfCheck(context());
            ADD_FAILURE() << "no file error";
        } catch (const platform::FileError& error) {
            EXPECT_EQ(error.path(), c.path);
            EXPECT_NE(std::string(error.what()).find(c.path), std::string::npos);
        }
        std::vector<std::string> begun;
        // "begin " is six characters long, so substr(6) leaves the bare text.
        for (const std::string& event : log.events)
            if (event.rfind("begin ", 0) == 0)
                begun.push_back(event.substr(6));
        EXPECT_EQ(begun, c.begun);
        EXPECT_TRUE(log.alarms().empty());
        EXPECT_TRUE(folderSteps.empty());
        // The log may be empty when the program itself can't be opened, and back() needs at least
        // one event.
        if (!log.events.empty()) {
            EXPECT_EQ(log.events.back(), "end Ready");
        }
    }
}

// Something other than a file in the help file's place (a FIFO, a symlink, even one to the genuine
// file, a folder) is not the help file that shipped: it is announced as a changed help file, and
// the permissions step still runs.
TEST_F(SelfCheckTest, AHelpFileThatIsNoLongerAFileIsAnnouncedAsChangedAndTheCheckGoesOn) {
    // Has the genuine content, so a check that followed the link would find a matching digest and
    // raise no alarm.
    const std::string genuine = dir.file("genuine");
    WriteFile(genuine, help);
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"FIFO", [&] { testsupport::MakeFifo(helpPath); }},
        {"symlink", [&] { testsupport::MakeSymlink(genuine, helpPath); }},
        {"folder", [&] { testsupport::MakeDirs(helpPath); }},
    };
    for (const auto& [name, replace] : cases) {
        SCOPED_TRACE(name);
        // Takes away a file, FIFO or folder alike, and for a symlink only the link itself, so the
        // genuine file survives.
        std::filesystem::remove_all(helpPath);
        replace();
        log = {};
        folderSteps.clear();

        // Unlike a missing help file, which ends the run with a file error, these cases must come
        // back normally.
        ASSERT_NO_THROW(session::RunSelfCheck(context()));
        EXPECT_EQ(result, session::kProgramIntact);
        EXPECT_EQ(log.alarms(), (std::vector<std::string>{"sound rml", "notice CHelpcheck"}));
        EXPECT_EQ(log.events.back(), "end Ready");
        EXPECT_EQ(folderSteps, (std::vector<std::string>{"probe " + folder, "check"}));
    }
}

TEST_F(SelfCheckTest, TheInstallFoldersPermissionsAreCheckedWhereItsFileSystemKeepsThem) {
    keepsAcls = false;
    session::RunSelfCheck(context());
    EXPECT_EQ(noAcls, 1);
    EXPECT_EQ(folderSteps, std::vector<std::string>{"probe " + folder});

    // Cleared by hand so that the 0 expected afterwards shows the second run left the flag alone.
    noAcls = 0;
    keepsAcls = true;
    checkResult = 0; // no record to compare with: recording is offered
    folderSteps.clear();
    session::RunSelfCheck(context());
    EXPECT_EQ(noAcls, 0);
    EXPECT_EQ(folderSteps,
              (std::vector<std::string>{"probe " + folder, "check", "offer recording"}));
}

// An install folder on a file system that keeps no access-control lists (here ramfs, as vfat or
// exfat): the probe says so and no permissions step follows.
TEST_F(SelfCheckTest, AFolderOnAFileSystemWithoutAclsIsOnlyNoted) {
    testsupport::TmpfsMount withoutAcls(dir.file("fat"), "", "ramfs");
    if (!withoutAcls.mounted())
        GTEST_SKIP() << "ramfs cannot be mounted here";
    // The copy still writes to the fixture's result and noAcls; only the folder and the probe are
    // swapped.
    auto context = this->context();
    context.installFolder = withoutAcls.path() + "/";
    // The names are spelled out here instead of taken from the session constants, so the run also
    // depends on those constants keeping these values.
    WriteFile(context.installFolder + "darirudizi", program);
    WriteFile(context.installFolder + "App SC", DigestBytes(program));
    WriteFile(context.installFolder + "Darirudizi.qch", help);
    // The real probe replaces the recording one and adds no "probe" entry, so an empty folderSteps
    // means that neither the check nor the offer ran.
    context.folderPermissions.keepsAcls = platform::KeepsAcls;

    session::RunSelfCheck(context);
    EXPECT_EQ(result, session::kProgramIntact);
    EXPECT_EQ(noAcls, 1);
    EXPECT_TRUE(folderSteps.empty());

    // The folder the other cases use keeps them.
    EXPECT_TRUE(platform::KeepsAcls(folder));
}

} // namespace
