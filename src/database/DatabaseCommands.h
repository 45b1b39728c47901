#pragma once

#include <functional>
#include <string>

class ShellHost;

// The commands that create and delete databases, as the idle view and the main window run them.
// Each catches and reports every failure.
namespace database {

// What the application gives these commands; any may be empty.
struct CommandHooks {
    std::function<void(const std::string& path)> addToRecentList;
    std::function<void(const std::string& path)> removeFromRecentList;
    std::function<void(const std::string& topic)> openHelp;
};

// VIVerozave::OnCreateDatabase, where the current kind can be created: the creation dialog until
// a name is accepted or Cancel; a new file-contents database is then shown in the list view, and
// a database of another kind is filled by its kind's create.
void RunCreateDatabase(ShellHost& frame, const CommandHooks& hooks);

// CMainFrame::OnDeleteDatabase: the deletion dialog.
void RunDeleteDatabaseDialog(ShellHost& frame, const CommandHooks& hooks);

} // namespace database
