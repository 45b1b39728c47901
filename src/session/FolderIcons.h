#pragma once

#include <string>

namespace session {

// The program folder and its five subfolders carry the program's icon through a ".directory" file,
// which desktop file managers read. Failures are passed over: a folder without its icon is only a
// matter of looks, and a missing subfolder is the installer's business.
void WriteFolderIcons(const std::string& installDirectory, const std::string& iconPath);
void RemoveFolderIcons(const std::string& installDirectory);

// The ".directory" text naming iconPath.
std::string FolderIconText(const std::string& iconPath);

} // namespace session
