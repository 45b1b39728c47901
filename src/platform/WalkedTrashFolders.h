#pragma once

#include "platform/FileFacts.h"
#include "platform/RecycleBin.h"

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The bin's trash folders as one walk meets them. A walk meets every folder before anything below
// it, so the facts it read of a trash folder, and of its files and info folders, tell whether what
// lies below is trash before it is compared: only when the bin owns them (RecycleBin::owns). A
// folder that another user made under one of those names is no trash, and neither is anything in
// it; a trash folder the walk has not met holds nothing. In one of those folders that others may
// write, only the bin's items are trash (an item's entry in files, what lies below it, and its
// info file): anything else there may be another user's, and is compared as any other entry.
class WalkedTrashFolders {
public:
    // items: the bin's items, as RecycleBin::items gives them.
    WalkedTrashFolders(const RecycleBin& bin, const std::vector<RecycleBinItem>& items);

    // A folder as the walk met it, before anything below it.
    void met(const std::string& path, const FileFacts& facts);

    // Whether path is a trash folder the bin owns, or lies below one and not in a files or info
    // folder of it that the bin does not own, and is an item where others may write.
    bool holds(std::string_view path) const;

private:
    enum Part { kFolder, kFiles, kInfo, kParts };
    struct Trash {
        std::array<std::string, kParts> paths;    // the trash folder, its files and its info
        std::array<bool, kParts> owned{};         // as the walk last met each
        std::array<bool, kParts> open{};          // others may write it, as the walk last met it
        std::set<std::string, std::less<>> items; // the names of its items in files
    };

    // Whether path, at or below the part of trash, is trash there.
    static bool heldIn(const Trash& trash, Part part, std::string_view path);

    const RecycleBin& bin_;
    std::vector<Trash> trash_;
};

} // namespace platform
