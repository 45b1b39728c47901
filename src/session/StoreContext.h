#pragma once

#include "crypto/FileKey.h"

namespace ui {
class Prompter;
}

namespace session {

// What an engine needs to reach the encrypted store: the session's key and the Database Index's
// vector, and the prompter that shows the store's messages. It is built from the frame's state for
// one operation and refers to the frame's key, so it lives no longer than that operation.
struct StoreContext {
    const crypto::FileKey& key;
    crypto::Iv indexIv;
    ui::Prompter& prompter;
};

} // namespace session
