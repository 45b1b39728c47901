/*
 * Writes or removes a small ".directory" file in the program folder and in each of its subfolders.
 * Both operations take their paths from ForEachIconFile, so removal covers exactly the places that
 * writing does. Each path is tried on its own, and a FileError from one doesn't keep the rest from
 * being handled.
 */
#include "session/FolderIcons.h"

#include "platform/DesktopEntry.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"
#include "session/ConfigValues.h"

namespace session {

namespace {

constexpr std::string_view kIconFileName = ".directory";

template <typename Action>
void ForEachIconFile(const std::string& installDirectory, Action action) {
    action(platform::InFolder(installDirectory, kIconFileName));
    for (const std::string_view subfolder : kProgramSubfolders)
        action(platform::InFolder(platform::InFolder(installDirectory, subfolder), kIconFileName));
}

} // namespace

std::string FolderIconText(const std::string& iconPath) {
    // The path is escaped because a backslash in it would otherwise start an escape sequence in
    // the desktop entry format.
    return "[Desktop Entry]\nIcon=" + platform::EscapeDesktopEntryString(iconPath) + "\n";
}

void WriteFolderIcons(const std::string& installDirectory, const std::string& iconPath) {
    const std::string text = FolderIconText(iconPath);
    ForEachIconFile(installDirectory, [&](const std::string& path) {
        try {
            // Mode 0644 lets other accounts read the file, while only its owner may write it.
            platform::AtomicReplaceContents(path, text, 0644);
        } catch (const platform::FileError&) {
        }
    });
}

void RemoveFolderIcons(const std::string& installDirectory) {
    ForEachIconFile(installDirectory, [](const std::string& path) {
        try {
            platform::RemoveIfExists(path);
        } catch (const platform::FileError&) {
        }
    });
}

} // namespace session
