#pragma once

#include "crypto/DatabaseIndex.h"
#include "store/BackupCopy.h"
#include "ui/Completion.h"

#include <optional>
#include <string_view>
#include <vector>

namespace session {
class Settings;
struct StoreContext;
} // namespace session
namespace ui {
class Progress;
}

// The steps every creation that walks the drives shares around its walk: where it commits, and how
// its window shows the end.
namespace frames {

enum class CreationResult {
    Created,   // stored and sealed (and, on its own, OK pressed)
    Cancelled, // Cancel during the walk: the database's files and its record are gone
    Failed,    // told to the prompter; nothing of the database is left
};

inline constexpr std::string_view kCreationCompletingText = "Completing...";
inline constexpr std::string_view kCreationAllDrivesText = "All";

// Where a creation commits: the Database Index and the backup copies the settings ask for.
struct CreationCommitPlace {
    crypto::DatabaseIndexAccess index;
    store::BackupCopySettings copies;
};
// Nothing when the installation names no backup folder.
std::optional<CreationCommitPlace> CreationCommitPlaceOf(const session::StoreContext& store,
                                                         session::Settings& settings);

// A finished creation in its window, as ui::ShowCompletion writes every run's end: the completion
// mark (the window's own when markId is 0), the fields "Complete." and the phase line (statusId,
// when not 0) emptied.
void ShowCreationComplete(ui::Progress& window, const std::vector<int>& fields, int statusId,
                          int markId = 0);
// A creation's own window after that: Cancel off and a press of it still pending dropped, OK on;
// waits for OK and takes the window down.
void AwaitCreationOk(ui::Progress& window);

} // namespace frames
