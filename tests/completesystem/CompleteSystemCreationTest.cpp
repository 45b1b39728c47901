#include "completesystem/CompleteSystemCreation.h"

#include "completesystem/ComponentsBeside.h"
#include "crypto/DatabaseIndex.h"
#include "database/CreateDatabase.h"
#include "database/DeleteDatabase.h"
#include "database/UnfinishedCreation.h"
#include "platform/FileError.h"
#include "session/DatabaseKind.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"
#include "ui/FailureText.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <vector>

namespace {

using session::Kind;
using Lines = std::vector<std::string>;
namespace ids = ui::progress_ids;

constexpr Kind kOrder[] = {Kind::FileContents, Kind::DirectoryStructure, Kind::Permissions,
                           Kind::Registry, Kind::Services};

std::string LetterOf(Kind kind) {
    for (const session::Component& part : session::KindRow(Kind::CompleteSystem).components)
        if (part.kind == kind)
            return std::string(part.letter);
    return {};
}

// Two complete systems made by the create command, "sys2" then "sys", and component slots that
// stand in for the kinds: each writes its file and its record, as a real component does, and can
// be made to cancel or to fail.
struct DriverFixture : testsupport::Installation {
    const std::string sys = databasePath("sys");
    const std::string sys2 = databasePath("sys2");
    testsupport::RecordingProgress window;
    session::StoreContext context = store();
    session::KindEntryPointTable kinds;
    std::optional<completesystem::CreationChoices> choices =
        completesystem::CreationChoices{.backupChoice = 2, .preScanFiles = 7};
    // The pre-scan cannot look at the database.
    bool choicesFail = false;
    bool windowShown = false;
    std::vector<Kind> ran;
    std::optional<Kind> cancelIn;
    std::optional<Kind> failIn;
    // Which component files were there when the directory structure was walked.
    Lines presentAtDirectoryWalk;
    // The components whose walks go on, and those that stored while one did.
    std::atomic<int> walking = 0;
    std::vector<Kind> storedWhileWalking;
    // What each component tells as it starts, before its place in the order comes.
    std::function<void(Kind, const session::ComponentContext&)> tell;

    DriverFixture() {
        for (const char* name : {"sys2", "sys"}) {
            const database::NewDatabaseOutcome outcome =
                database::CreateDatabasePass({databaseFolder, name, Kind::CompleteSystem, '1'},
                                             openDatabase(), context, settings);
            EXPECT_TRUE(outcome.created) << name;
        }
        for (const Kind kind : kOrder) {
            session::KindEntryPoints entries;
            entries.componentCreate = [this, kind](const session::ComponentContext& run) {
                component(kind, run);
            };
            kinds.registerKind(kind, std::move(entries));
        }
    }

    void component(Kind kind, const session::ComponentContext& run) {
        // The first has made its files: those beside it start walking.
        if (run.cancel.filesMade)
            run.cancel.filesMade();
        ++walking;
        if (tell)
            tell(kind, run);
        // Every walk takes a while, those beside the first longer, so that a store that did not
        // wait for them would come while they go on.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(completesystem::RunsBeside(kind) ? 40 : 20));
        --walking;
        // A component beside the first stores nothing before its place in the order.
        if (!session::TakeTurn(run.cancel)) {
            run.cancel.creationCancelled = true;
            return;
        }
        if (walking != 0)
            storedWhileWalking.push_back(kind);
        ran.push_back(kind);
        EXPECT_EQ(run.completeSystemPath, sys);
        EXPECT_EQ(run.fileBackupChoice, 2);
        EXPECT_EQ(run.preScanFiles, 7);
        // One beside the first tells a window held for it.
        EXPECT_EQ(&run.progress == &window, !completesystem::RunsBeside(kind));
        EXPECT_TRUE(windowShown);
        if (kind == Kind::DirectoryStructure)
            for (const std::string& file : session::ComponentPaths(sys))
                if (std::filesystem::exists(file))
                    presentAtDirectoryWalk.push_back(file);
        const std::string letter = LetterOf(kind);
        // Each component opens its own file, which the driver made empty.
        EXPECT_EQ(testsupport::ReadFile(sys + letter), "") << letter;
        if (!letter.empty()) {
            testsupport::WriteFile(sys + letter, "made");
            appendIndexLine(Record(sys + letter, letter));
            frames::NoteComponentFiles(run.cancel, {sys + letter});
        }
        if (failIn == kind)
            throw platform::FileError(platform::kCauseDiskFull, ENOSPC, sys + letter);
        if (cancelIn == kind)
            run.cancel.creationCancelled = true;
    }

    frames::CreationResult run() {
        return completesystem::CreateCompleteSystemDatabase(
            sys, {.store = context,
                  .settings = settings,
                  .kinds = kinds,
                  .progress = window,
                  .choose =
                      [this] {
                          if (choicesFail)
                              throw platform::FileError(platform::kCauseAccessDenied, EACCES, sys);
                          return choices;
                      },
                  .showWindow = [this] { windowShown = true; }});
    }

    Lines recordFields(const std::string& path) {
        Lines fields;
        for (const std::string& record : database::FindDatabaseParts(indexText(), path).records)
            fields.push_back(crypto::ParseDatabaseIndexRecord(record)->path);
        return fields;
    }

    // Nothing of "sys" is left; "sys2" keeps its file and its record.
    void expectNothingOfSys() {
        EXPECT_FALSE(std::filesystem::exists(sys));
        for (const std::string& file : session::ComponentPaths(sys))
            EXPECT_FALSE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(recordFields(sys), Lines{});
        EXPECT_EQ(recordFields(sys2), Lines{sys2});
        EXPECT_TRUE(std::filesystem::exists(sys2));
        EXPECT_EQ(window.waits(), 0);
    }
};

} // namespace

// The components run in their order, all in the one window; every component file is there
// before the directory structure is walked; the registry section ends "Complete." with its tick,
// and the creation waits for OK with Cancel greyed out.
TEST(CompleteSystemCreation, RunsEachComponentInOrderThenWaitsForOk) {
    DriverFixture f;
    f.window.answerWith(true);
    EXPECT_EQ(f.run(), frames::CreationResult::Created);
    EXPECT_EQ(f.ran, std::vector<Kind>(std::begin(kOrder), std::end(kOrder)));
    // The others walk beside the first, and none stores while a walk goes on.
    EXPECT_EQ(f.storedWhileWalking, std::vector<Kind>{});
    EXPECT_EQ(f.presentAtDirectoryWalk, session::ComponentPaths(f.sys));
    EXPECT_EQ(f.recordFields(f.sys),
              (Lines{f.sys, f.sys + "D", f.sys + "P", f.sys + "R", f.sys + "S"}));
    EXPECT_EQ(f.prompter.texts(), Lines{});
    for (const int field :
         {ids::kRegistryComponentKey, ids::kRegistryComponentSubkey, ids::kRegistryComponentTotal})
        EXPECT_EQ(f.window.text(field), "Complete.");
    EXPECT_EQ(f.window.statusIconAt(ids::kRegistryMark), ui::Progress::StatusIcon::Complete);
    EXPECT_FALSE(f.window.cancelEnabled());
    EXPECT_TRUE(f.window.proceedEnabled());
    EXPECT_EQ(f.window.waits(), 1);
    EXPECT_TRUE(f.window.finished());
}

// Cancel in the choices or in any component, or a component that fails (its cause told): the
// components after it never run, and nothing of the database is left, while a database whose
// name begins with its name keeps everything.
TEST(CompleteSystemCreation, CancelOrFailureAnywhereLeavesNothingOfTheDatabase) {
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "choices fail" : "choices");
        DriverFixture f;
        f.choices.reset();
        f.choicesFail = fail;
        EXPECT_EQ(f.run(),
                  fail ? frames::CreationResult::Failed : frames::CreationResult::Cancelled);
        EXPECT_EQ(f.ran, std::vector<Kind>{});
        EXPECT_FALSE(f.windowShown);
        EXPECT_EQ(f.prompter.texts().size(), fail ? 1u : 0u);
        f.expectNothingOfSys();
    }
    for (size_t stop = 0; stop < std::size(kOrder); ++stop) {
        for (const bool fail : {false, true}) {
            SCOPED_TRACE(std::to_string(stop) + (fail ? " fails" : " cancelled"));
            DriverFixture f;
            (fail ? f.failIn : f.cancelIn) = kOrder[stop];
            EXPECT_EQ(f.run(),
                      fail ? frames::CreationResult::Failed : frames::CreationResult::Cancelled);
            EXPECT_EQ(f.ran, std::vector<Kind>(std::begin(kOrder), std::begin(kOrder) + stop + 1));
            EXPECT_EQ(f.prompter.texts().size(), fail ? 1u : 0u);
            EXPECT_TRUE(f.window.finished());
            f.expectNothingOfSys();
        }
    }
}

// The components beside the first run while it walks, yet the window, the messages and
// the answers come out as when each ran in turn: each tells its section and asks its question at
// its place in the order.
TEST(CompleteSystemCreation, ComponentsBesideTheWalksTellAtTheirPlaceInTheOrder) {
    DriverFixture f;
    f.window.answerWith(true);
    f.prompter.queue(ui::Answer::Yes);
    constexpr int kTold = 9001;
    std::optional<ui::Answer> answered;
    f.tell = [&](Kind kind, const session::ComponentContext& run) {
        const std::string name(session::KindRow(kind).name);
        run.progress.setText(kTold, name);
        ui::Prompter& prompter = session::ComponentStore(f.context, run).prompter;
        prompter.inform(name);
        if (kind == Kind::Registry)
            answered = prompter.askYesNo("Go on?");
    };
    EXPECT_EQ(f.run(), frames::CreationResult::Created);
    Lines names;
    for (const Kind kind : kOrder)
        names.emplace_back(session::KindRow(kind).name);
    EXPECT_EQ(f.window.textHistory().at(kTold), names);
    Lines said = names;
    said.insert(said.begin() + 4, "Go on?");
    EXPECT_EQ(f.prompter.texts(), said);
    EXPECT_EQ(answered, ui::Answer::Yes) << "the user's answer reaches the component";
    EXPECT_EQ(f.ran, std::vector<Kind>(std::begin(kOrder), std::end(kOrder)));
}

// A component that walks and is cancelled or fails ends the creation there: what the components
// after it told meanwhile is never shown, only the first failure in the order is told, and
// nothing of the database is left.
TEST(CompleteSystemCreation, AnEndInTheWalksDropsWhatTheComponentsBesideThemDid) {
    for (const Kind stop : {Kind::FileContents, Kind::Permissions}) {
        for (const bool fail : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(stop)) + (fail ? " fails" : " cancelled"));
            DriverFixture f;
            (fail ? f.failIn : f.cancelIn) = stop;
            f.tell = [&f](Kind kind, const session::ComponentContext& run) {
                session::ComponentStore(f.context, run).prompter.inform("told");
                // A later failure beside the walks is not the one told.
                if (kind == Kind::Registry)
                    throw platform::FileError(platform::kCauseAccessDenied, EACCES, f.sys + "R");
            };
            EXPECT_EQ(f.run(),
                      fail ? frames::CreationResult::Failed : frames::CreationResult::Cancelled);
            Lines said(static_cast<size_t>(stop) + 1, "told");
            if (fail)
                said.push_back(
                    platform::FileError(platform::kCauseDiskFull, ENOSPC, f.sys + LetterOf(stop))
                        .what());
            EXPECT_EQ(f.prompter.texts(), said);
            EXPECT_EQ(f.ran, std::vector<Kind>(std::begin(kOrder),
                                               std::begin(kOrder) + static_cast<int>(stop) + 1));
            f.expectNothingOfSys();
        }
    }
}

// A file with contents at one of its names (a component's, its own copy's, a component's copy's)
// stops the creation before the first component runs, saying that the name is taken; the clean-up
// removes the empty files made and the records, and leaves that file byte for byte.
TEST(CompleteSystemCreation, AFileWithContentsAtOneOfItsNamesStopsItAndStays) {
    for (const std::string suffix : {"P", "~", "D~"}) {
        SCOPED_TRACE(suffix);
        DriverFixture f;
        f.setConfig(session::Setting::BackupEachDatabase, "1");
        f.setConfig(session::Setting::BackupCharacter, "~");
        f.setConfig(session::Setting::BackupBesideDatabase, "1");
        const std::string taken = f.sys + suffix;
        testsupport::WriteFile(taken, "someone's");
        EXPECT_EQ(f.run(), frames::CreationResult::Failed);
        EXPECT_EQ(f.ran, std::vector<Kind>{});
        EXPECT_EQ(f.prompter.texts(), Lines{ui::NameTakenText(taken)});
        ASSERT_TRUE(std::filesystem::exists(taken));
        EXPECT_EQ(testsupport::ReadFile(taken), "someone's");
        std::filesystem::remove(taken);
        f.expectNothingOfSys();
        for (const std::string& file : session::ComponentPaths(f.sys))
            EXPECT_FALSE(std::filesystem::exists(file + "~")) << file;
    }
}

// A creation killed before its first component was stored, even before the driver made any file,
// leaves the create command's work: the record, the empty file and the empty first component file
// beside it, and the backup store. The next start names it, and Yes removes all of it.
TEST(CompleteSystemCreation, ACreationKilledBeforeItsFirstComponentIsFoundAndRemoved) {
    DriverFixture f;
    const auto number = [&f](const std::string& path) {
        return crypto::ParseDatabaseIndexRecord(
                   database::FindDatabaseParts(f.indexText(), path).records.at(0))
            ->kind;
    };
    const std::string stores[] = {number(f.sys2), number(f.sys)};
    f.prompter.queue(ui::Answer::Yes);
    f.prompter.queue(ui::Answer::Yes);
    database::OfferToRemoveUnfinishedCreations(f.indexAccess(), f.context, f.settings);
    EXPECT_EQ(f.prompter.texts(), (Lines{database::UnfinishedCreationQuestion(f.sys2),
                                         database::UnfinishedCreationQuestion(f.sys)}));
    EXPECT_EQ(f.indexText(), "");
    for (const std::string& name : f.files()) {
        const std::string file = f.root + "/" + name;
        EXPECT_FALSE(file.starts_with(f.sys)) << file;
        for (const std::string& store : stores)
            EXPECT_FALSE(name.ends_with("Backup File " + store) ||
                         name.ends_with("Backup Index " + store))
                << name;
    }
}

// A creation cut short is found from what is stored: the records of some but not all of its
// components after its own, or none while the file of its first component lies empty beside it.
// A file-contents database, also beside a file of that name that holds something, and a whole
// complete system are not; nor is one whose later kinds' records belong to other databases.
TEST(CompleteSystemCreation, ACreationThatDidNotFinishIsFoundFromWhatIsStored) {
    testsupport::Installation f;
    const auto path = [&f](const char* name) { return f.databasePath(name); };
    std::string index;
    const auto record = [&index](const std::string& at, const std::string& kind) {
        const bool main = !crypto::IsKindLetter(kind);
        index += crypto::FormatDatabaseIndexRecord(at, main ? std::optional('1') : std::nullopt,
                                                   kind, {}, std::string(32, 'a'));
    };
    record(path("files"), "1");
    record(path("stray"), "2");
    testsupport::WriteFile(path("strayD"), "someone's");
    record(path("made"), "3");
    testsupport::WriteFile(path("madeD"), "");
    record(path("cut"), "4");
    record(path("cutD"), "D");
    record(path("cutP"), "P");
    record(path("whole"), "5");
    for (const char* letter : {"D", "P", "R", "S"})
        record(path("whole") + letter, letter);
    record(path("cut2"), "6");
    for (const char* letter : {"D", "P"})
        record(path("cut2") + letter, letter);
    record(path("registry"), "R");
    record(path("services"), "S");
    // Cut after its last-but-one component.
    record(path("cut3"), "7");
    for (const char* letter : {"D", "P", "R"})
        record(path("cut3") + letter, letter);
    EXPECT_EQ(database::UnfinishedCompleteSystems(index),
              (Lines{path("made"), path("cut"), path("cut2"), path("cut3")}));
}

// An index record that does not read whole may be a finished component's: a complete system whose
// last record is spoilt is known whole by that record's place and its component's file, and
// nothing is offered for removal on the word of such an index.
TEST(CompleteSystemCreation, AnIndexThatDoesNotReadWholeOffersNothingForRemoval) {
    testsupport::Installation f;
    const std::string sys = f.databasePath("sys");
    std::string index = testsupport::Installation::Record(sys + "*1", "3");
    for (const char* letter : {"D", "P", "R", "S"})
        index += testsupport::Installation::Record(sys + letter, letter);
    f.writeIndex(index);
    for (const char* suffix : {"", "D", "P", "R", "S"})
        testsupport::WriteFile(sys + suffix, "stored");
    f.spoilIndexRecord(sys + "S");
    EXPECT_EQ(database::UnfinishedCompleteSystems(f.indexText()), Lines{});

    f.prompter.queue(ui::Answer::Yes);
    database::OfferToRemoveUnfinishedCreations(f.indexAccess(), f.store(), f.settings);
    EXPECT_TRUE(f.prompter.texts().empty());
    for (const char* suffix : {"", "D", "P", "R", "S"})
        EXPECT_TRUE(std::filesystem::exists(sys + suffix)) << suffix;
}
