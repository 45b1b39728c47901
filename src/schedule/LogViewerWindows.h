#pragma once

#include <optional>
#include <string>

// The windows of the log viewer as its engine asks for them; the Qt dialogs implement it, tests
// answer from a script.
namespace schedule {

class LogDocument;

// How the viewer is shown this time.
struct LogViewerShown {
    bool keptLog = false;        // "View Log File": the kept log, with the choice to delete it
    bool imported = false;       // a file chosen by the user: its radios are disabled
    std::string storedPath = {}; // the log's file, as Export copies it
};

class LogViewerWindows {
public:
    virtual ~LogViewerWindows() = default;
    // Shows the log until OK or Escape. Returns the radios' choice after OK (0: append, or
    // leave the kept log unchanged; 1: overwrite, or delete it) and 0 after Escape.
    virtual int showLog(const LogDocument& log, const LogViewerShown& shown) = 0;
    // The alternative password the user typed, or nothing after Cancel. The engine overwrites
    // the text once it has made the key.
    virtual std::optional<std::string> askAlternativePassword() = 0;
    // The file chosen in "Import Log File.", or nothing after Cancel.
    virtual std::optional<std::string> chooseImportPath() = 0;
};

} // namespace schedule
