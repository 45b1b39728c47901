#pragma once

#include "session/DatabaseKind.h"
#include "session/StoreContext.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"

#include <cstddef>
#include <initializer_list>
#include <string>

namespace testsupport {

// An installation with two databases of one kind as the create command leaves them, empty and
// recorded: "other", then "made", kept with a backup copy each; and the window of a creation.
struct MadeDatabases : Installation {
    explicit MadeDatabases(session::Kind kind);

    const std::string made = databasePath("made");
    const std::string other = databasePath("other");
    session::StoreContext context = store();
    RecordingProgress window;

    // "made" holds exactly the text, sealed, with its backup copy and no plain working copy.
    void expectMadeWithItsCopy(const std::string& text);
    // The window ends complete and waits once for OK: each field "Complete.", the total shown just
    // before it, Cancel off and Proceed on.
    void expectCompleteAndWaiting(std::initializer_list<int> fields, int totalField, size_t total);
    // Nothing of "made" is left, and "other" is as it was; the window is down with no wait.
    void expectNothingMade();
};

} // namespace testsupport
