#pragma once

#include "frames/CreationSteps.h"
#include "session/DatabaseKind.h"
#include "session/KindEntryPoints.h"

#include <functional>
#include <string>
#include <vector>

namespace session {
class Settings;
struct StoreContext;
} // namespace session
namespace ui {
class Progress;
}
namespace store {
class StoredDatabase;
struct BackupCopySettings;
} // namespace store

// The one run of every creation that fills a new database: a database of its own in its window,
// a complete system, and each of its components in the driver's window. The run makes the files it
// will write before the fill, so that a walk lists them as the files a later check finds; opens
// the database and its companions, commits them with their backup copies once the fill is done,
// and shows the end. A database of its own that does not complete leaves nothing behind; a
// component returns its outcome and leaves the complete system to its driver.
namespace frames {

// The database a creation fills.
struct CreationTarget {
    // One of its own at path, whose record and empty file the create command has written.
    static CreationTarget Database(std::string path, session::Kind kind);
    // The component of the kind of the complete system that run creates: its file and record are
    // the creation's to make, and an end short of it stops run.
    static CreationTarget Component(const session::ComponentContext& run, session::Kind kind);
    // A complete system at path whose components run shares components: what they stored goes
    // with it when it ends short.
    static CreationTarget CompleteSystem(std::string path,
                                         const session::ComponentCancelState& components);

    bool component() const { return run != nullptr; }
    // The file the creation fills, and the lists beside it in the kind row's order.
    std::string file() const;
    std::vector<std::string> companions() const;

    // The database, or the complete system of a component.
    std::string path;
    session::Kind kind;
    session::ComponentCancelState* run = nullptr;
    // For a complete system's own creation: the run its components share.
    const session::ComponentCancelState* components = nullptr;
};

// The stored files of a creation, open for its fill.
struct CreationFiles {
    // Only appended to until the commit.
    store::StoredDatabase& database;
    // Its companions (under the index vector) in the kind row's order, each written whole.
    std::vector<store::StoredDatabase>& companions;
};

// How the window shows a creation that completes.
struct CreationEnd {
    // Say "Complete."; none: the run shows no end (the complete system's own end shows the
    // section of the component that gives none).
    std::vector<int> completeFields = {};
    // The phase line: "Completing..." during the commit, then emptied; 0 for none.
    int statusId = 0;
    // The mark that shows the tick, in a window with one per section; 0: the window's own.
    int markId = 0;
    // The bar that ends full; 0 for none.
    int barId = 0;
};

struct FilledCreation {
    // Appends the database's lines and writes its companions: false when the user cancelled.
    // Throws platform::FileError when something can't be stored, store::ListingFailed when what
    // is recorded can't be listed.
    std::function<bool(CreationFiles& files)> fill = {};
    // In place of fill, for a creation whose database is written by another run (the file
    // contents' add) or by its components (a complete system): it stores and commits what it
    // writes, and the run makes, opens and commits nothing. Failed once it has told why.
    std::function<CreationResult(const CreationCommitPlace& target)> storeItself = {};
    CreationEnd end = {};
};

// Runs the creation in progress (the window of a database of its own, or the driver's). One that
// completes ends with the tick and "Complete." in each field and, for a database of its own, Cancel
// greyed out and the wait for OK. One that is cancelled, fails (the cause told) or finds no backup
// folder: a database of its own leaves nothing (its files and its record go through
// database::CleanUpCreation) and its window is finished; a component stops its run and leaves the
// window, and the clean-up, to the driver.
CreationResult RunFilledCreation(const CreationTarget& target, const session::StoreContext& store,
                                 session::Settings& settings, ui::Progress& progress,
                                 const FilledCreation& creation);

// What a creation that ends short leaves: a component stops its run, whose driver then removes
// the whole complete system; a database of its own (a complete system's driver's included) goes
// at once, its record and the files it made. Those are known as its own without their names:
// every file a creation makes is empty until its commit (the create command's too), and what a
// complete system's finished components stored is known by device and inode. Any other file at
// one of its names is left as it is.
void EndCreationShort(const CreationTarget& target, const session::StoreContext& store,
                      session::Settings& settings);

// Notes the files at these names (those that are there) as stored by a finished component of run,
// for the complete system's clean-up.
void NoteComponentFiles(session::ComponentCancelState& run, const std::vector<std::string>& files);

// Makes each of files, and its backup copy where copies are kept, an empty file of ours (mode
// 0600, the user's) before a creation's fill: a database's file and companions, or every file of
// a complete system before its first walk. A file already there is taken only when it is empty
// and regular (the create command's, or made by an earlier call for the same creation), and is
// made anew unless it is already ours, so that no mode or owner someone else gave it lives on in
// the stored file. Any other throws NameTaken (a platform::FileError), for it is not this
// database's.
void MakeEmptyTargetFiles(const std::vector<std::string>& files,
                          const store::BackupCopySettings& copies);

// Reads what a creation takes from the machine (its drives) before its window opens. A read that
// fails is told ("Couldn't read") and ends the creation: nothing is left of a database of its own,
// and a component stops its run. False then.
bool ReadCreationMachine(const CreationTarget& target, const session::StoreContext& store,
                         session::Settings& settings, const std::function<void()>& read);

} // namespace frames
