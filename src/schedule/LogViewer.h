#pragma once

#include "crypto/FileKey.h"

#include <optional>
#include <string>
#include <string_view>

namespace ui {
class Prompter;
class StatusBar;
} // namespace ui

// The three uses of the log viewer: the summary of the session log when scheduled checking stops,
// "View Log File" for the kept log, and "Import Log File" for a log the user chooses, which may be
// under another password. Each loads the log into memory, asks what the log's set-up asks, shows
// it and then does what the user chose.
namespace schedule {

class LogDocument;
class LogViewerWindows;
struct LogViewerShown;

// The viewer's state that lives on between its showings, as the main window holds it.
struct LogViewerState {
    int& cutLongValues;     // 1: rows longer than 10240 characters are shown cut
    int& useAlternativeKey; // 1: the next showing decrypts with alternativeKey
    crypto::FileKey& alternativeKey;
    std::string& importedPath; // the file an import shows; empty otherwise
    int& viewingKeptLog;       // 1 while "View Log File" runs
    std::string& logName;      // the log shown, in the Checking Schedule folder
};

// What the viewer reaches the logs with.
struct LogViewerContext {
    const crypto::FileKey& key;
    const crypto::Iv& logIv;
    std::string scheduleFolder; // the Checking Schedule folder
    bool invertedColours = false;
    ui::Prompter& prompter;
    ui::StatusBar& status;
    LogViewerWindows& windows;
};

inline constexpr const char* kNotALogQuestion =
    "This does not appear to be a valid Darirudizi log file.\n\nThe log file may have been "
    "corrupted in transit, or it may have been encrypted with a different password.\n\nWould you "
    "like to try an alternative password?";
// What follows the sentence that names a damaged log, for each use of the viewer.
inline constexpr std::string_view kDamagedKeptLogOffer =
    "Nothing of it is shown. \"Delete log file.\" in the window that follows starts it anew; "
    "Export there keeps a copy as it is stored.";
inline constexpr std::string_view kDamagedSessionLogQuestion =
    "Nothing of it is shown or added to the kept log. Empty it, so that the next checks start "
    "it anew?";
inline constexpr std::string_view kDamagedKeptLogMergeOffer =
    "The session log was not added to it, and both logs are as they were. \"View Log File\" "
    "offers to start it anew.";
inline constexpr std::string_view kDamagedImportOffer =
    "Nothing of it is shown. A copy exported again where it was written may read whole.";
inline constexpr const char* kLargeValuesQuestion =
    "This log file contains very large values.\n\nValues have been truncated to 10KB to make the "
    "log file manageable.\n\nWould you like to view the full values?\n\nIf you press yes the log "
    "file could take a long time to load.";

class LogViewer {
public:
    LogViewer(LogViewerState state, LogViewerContext context);

    // The session log's summary, then the merge the user chose: appended to the kept log (every
    // LF written as CR LF) or copied over it as stored. The session log is emptied afterwards;
    // a merge that fails leaves it, and the kept log, as they were.
    void ScheduledLogSummary();
    // Shows the kept log; "Delete log file." with OK leaves it empty.
    void ViewLogFile();
    // Shows a log file the user chooses, offering an alternative password when it does not read
    // as a log.
    void ImportLogFile();

private:
    // Shows the viewer, again while the user asked for the full values; the last choice.
    int showViewer(const LogViewerShown& shown);
    // One showing; nothing when its set-up closed it.
    std::optional<int> showOnce(const LogViewerShown& shown);
    std::optional<LogDocument> setUp(const LogViewerShown& shown);
    // Names a log that does not read as written and offers what its use allows; what is shown.
    std::optional<LogDocument> damagedLog(const LogViewerShown& shown, const std::string& path);
    bool askForAlternativePassword();
    std::string shownPath() const;
    std::string inScheduleFolder(const std::string& name) const;
    // Runs a step of a merge or a deletion; a file error is shown, naming the file. False then.
    template <typename Step> bool reportingFileErrors(const char* verb, Step&& step);

    LogViewerState m_state;
    LogViewerContext m_context;
    // The session log did not read as written: it is neither shown nor merged.
    bool m_sessionLogDamaged = false;
    bool m_emptyDamagedSessionLog = false;
};

} // namespace schedule
