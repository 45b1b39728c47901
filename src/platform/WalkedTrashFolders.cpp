#include "platform/WalkedTrashFolders.h"

namespace platform {

namespace {

// Whether path is folder or lies below it.
bool AtOrBelow(std::string_view path, std::string_view folder) {
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

} // namespace

WalkedTrashFolders::WalkedTrashFolders(const RecycleBin& bin) : bin_(bin) {
    for (const TrashFolder& folder : bin.folders())
        trash_.push_back(
            {{folder.path, InFolder(folder.path, "files"), InFolder(folder.path, "info")}});
}

void WalkedTrashFolders::met(const std::string& path, const FileFacts& facts) {
    for (Trash& trash : trash_)
        for (int part = kFolder; part < kParts; ++part)
            if (path == trash.paths[part])
                trash.owned[part] = bin_.owns(facts);
}

bool WalkedTrashFolders::holds(std::string_view path) const {
    for (const Trash& trash : trash_) {
        if (!trash.owned[kFolder] || !AtOrBelow(path, trash.paths[kFolder]))
            continue;
        if (AtOrBelow(path, trash.paths[kFiles]))
            return trash.owned[kFiles];
        if (AtOrBelow(path, trash.paths[kInfo]))
            return trash.owned[kInfo];
        return true;
    }
    return false;
}

} // namespace platform
