#pragma once

#include <functional>
#include <string>
#include <vector>

class CListview;
class KindHost;

// The commands that create, delete, describe and print databases and add single files, as the
// idle view, the list view and the main window run them. Each catches and reports every failure.
namespace database {

// What the application gives these commands; any may be empty.
struct CommandHooks {
    std::function<void(const std::string& path)> addToRecentList;
    std::function<void(const std::string& path)> removeFromRecentList;
    std::function<void(const std::string& topic)> openHelp;
};

// The commands that would write, seal or delete the open database under the name of the file
// shown. The backup copy shown after a fall-back has no record and is read with its database's
// vector, so these refuse, each with its own text, until the database is restored from it.
enum class CopyShownRefusal { Add, Remove, Check, Delete };
// True (and the refusal shown) while the view shows the backup copy.
bool RefusedWhileCopyShown(CListview& view, CopyShownRefusal command);

// VIVerozave::OnCreateDatabase, where the current kind can be created: the creation dialog until
// a name is accepted or Cancel; a new file-contents database is then shown in the list view, and
// a database of another kind is filled by its kind's create.
void RunCreateDatabase(KindHost& frame, const CommandHooks& hooks);

// CMainFrame::OnDeleteDatabase: the deletion dialog.
void RunDeleteDatabaseDialog(KindHost& frame, const CommandHooks& hooks);
// CListview::OnDeleteDatabase: deletes the open database, then closes it.
void RunDeleteOpenDatabase(CListview& view, const CommandHooks& hooks);
// The "Delete" command wherever it comes from: the open database while a list view is in place,
// otherwise the deletion dialog.
void RunDeleteCommand(KindHost& frame, const CommandHooks& hooks);

// CListview::OnAddSpecificFile.
void RunAddSpecificFile(CListview& view);
// CListview::OnDropFiles and the body of CListview::OnPaste.
void RunAddDroppedFiles(CListview& view, const std::vector<std::string>& paths, bool pasted);
// CListview::OnPaste: the files on the clipboard.
void RunPasteFiles(CListview& view);

// CListview::OnDatabaseDetails.
void RunDatabaseDetails(CListview& view);

// The print command: the print dialog (no print-to-file, no page range), then the listing.
void RunPrintListing(CListview& view);

} // namespace database
