/*
 * Decides during a walk whether a path counts as trash. The constructor records each trash
 * folder's paths and item names, met fills in the ownership and write flags as the walk reaches
 * those folders, and holds picks the trash folder around a path and leaves the verdict to heldIn.
 * The flags start false, so met has to run before holds is asked about anything below. The bin is
 * kept by reference and must outlive the object.
 */
#include "platform/WalkedTrashFolders.h"

#include <sys/stat.h>

namespace platform {

namespace {

// Whether path is folder or lies below it.
bool AtOrBelow(std::string_view path, std::string_view folder) {
    // The separator check keeps "/t/files2" from passing as something below "/t/files".
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

} // namespace

WalkedTrashFolders::WalkedTrashFolders(const RecycleBin& bin,
                                       const std::vector<RecycleBinItem>& items)
    : bin_(bin) {
    for (const TrashFolder& folder : bin.folders()) {
        Trash& trash = trash_.emplace_back();
        trash.paths = {folder.path, InFolder(folder.path, "files"), InFolder(folder.path, "info")};
        for (const RecycleBinItem& item : items)
            if (item.trashFolder == folder.path)
                trash.items.insert(item.name);
    }
}

void WalkedTrashFolders::met(const std::string& path, const FileFacts& facts) {
    for (Trash& trash : trash_)
        for (int part = kFolder; part < kParts; ++part)
            if (path == trash.paths[part]) {
                trash.owned[part] = bin_.owns(facts);
                trash.open[part] = (facts.mode & (S_IWGRP | S_IWOTH)) != 0;
            }
}

bool WalkedTrashFolders::heldIn(const Trash& trash, Part part, std::string_view path) {
    const std::string& folder = trash.paths[part];
    if (!trash.owned[part])
        return false;
    // The caller has established that path is at or below folder, so equal sizes mean the folder
    // itself.
    if (path.size() == folder.size() || !trash.open[part])
        return true;
    if (part == kFolder)
        return false;
    // The name below the folder: an item's entry in files, or its info file in info.
    const std::string_view name = path.substr(folder.size() + 1);
    // Only the first component counts: "a/b/c" is looked up as "a".
    if (part == kFiles)
        return trash.items.count(name.substr(0, name.find('/'))) != 0;
    return name.ends_with(kTrashInfoSuffix) &&
           trash.items.count(name.substr(0, name.size() - kTrashInfoSuffix.size())) != 0;
}

bool WalkedTrashFolders::holds(std::string_view path) const {
    for (const Trash& trash : trash_) {
        if (!trash.owned[kFolder] || !AtOrBelow(path, trash.paths[kFolder]))
            continue;
        // Both subfolders also lie below the trash folder, so they are tested before the general
        // case.
        if (AtOrBelow(path, trash.paths[kFiles]))
            return heldIn(trash, kFiles, path);
        if (AtOrBelow(path, trash.paths[kInfo]))
            return heldIn(trash, kInfo, path);
        return heldIn(trash, kFolder, path);
    }
    return false;
}

} // namespace platform
