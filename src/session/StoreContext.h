#pragma once

#include "crypto/FileKey.h"

#include <optional>
#include <string>

namespace ui {
class Prompter;
}

namespace session {

// What an engine needs to reach the encrypted store: the session's key, the vectors of the files
// every database shares, the installation's folders, and the prompter that shows the store's
// messages. It is built from the frame's state for one operation and refers to the frame's key, so
// it lives no longer than that operation.
struct StoreContext {
    const crypto::FileKey& key;
    crypto::Iv indexIv;
    ui::Prompter& prompter;
    crypto::Iv scheduleIv{};

    // The installation's folders, each ending in "/". A folder is read from the installer's value
    // when the operation asks for it, so a changed value counts from the next operation on and a
    // value that cannot be read ("Registry error.") is told only to an operation that needs it.
    std::optional<std::string> installFolder() const;
    std::optional<std::string> backupFolder() const;
    std::optional<std::string> changedFilesFolder() const;
    std::optional<std::string> scheduleFolder() const;
};

} // namespace session
