/*
 * Drives the log viewer's three uses, from opening an encrypted log to acting on the choice made
 * in its window. Each use sets fields of the shared state and calls showOnce, where setUp picks
 * the path and key, reads the log and asks its questions before the window opens. A set-up may end
 * without a document but with a flag left in that state, which the calling loop takes as a request
 * to show again. Merging and emptying come only after the showings are over.
 */
#include "schedule/LogViewer.h"

#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"
#include "schedule/LogDocument.h"
#include "schedule/LogFiles.h"
#include "schedule/LogViewerWindows.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <algorithm>

namespace schedule {

namespace {

// The viewer's message for a kept log that is not there; the log then reads as empty.
constexpr std::string_view kMissingLogCode = "MFRDN";

} // namespace

// The state is a struct of references, so the copy kept here still writes to the caller's own
// variables; those, like the key, the prompter and the windows, must outlive the viewer.
LogViewer::LogViewer(LogViewerState state, LogViewerContext context)
    : m_state(state), m_context(std::move(context)) {}

std::string LogViewer::inScheduleFolder(const std::string& name) const {
    return platform::InFolder(m_context.scheduleFolder, name);
}

// An imported path wins over the log name, so it has to be empty whenever a stored log is to be
// shown.
std::string LogViewer::shownPath() const {
    return m_state.importedPath.empty() ? inScheduleFolder(m_state.logName) : m_state.importedPath;
}

// Only a FileError becomes a message and false; any other exception passes through, which
// ScheduledLogSummary relies on for a damaged kept log.
template <typename Step> bool LogViewer::reportingFileErrors(const char* verb, Step&& step) {
    try {
        step();
        return true;
    } catch (const platform::FileError& error) {
        m_context.prompter.error(ui::CouldntText(verb, error.path(), error.causeName()));
        return false;
    }
}

std::optional<LogDocument> LogViewer::setUp(const LogViewerShown& shown) {
    const std::string path = shownPath();
    const bool alternativeKey = m_state.useAlternativeKey == 1;
    // Cleared as soon as it is read, so a 1 found after this showing means that a password was
    // given during it.
    m_state.useAlternativeKey = 0;
    const bool cut = m_state.cutLongValues == 1;
    const crypto::FileKey& key = alternativeKey ? m_state.alternativeKey : m_context.key;

    std::optional<LogDocument> log;
    bool notALog = false;
    const bool read = reportingFileErrors("read", [&] {
        std::optional<platform::OpenedFile> file;
        if (shown.imported) {
            // Only a regular file, read whole only once its first blocks show it is a log:
            // nothing is ever written beside the user's file, and a large file that is no log
            // costs no more than those blocks.
            file = platform::OpenRegularForRead(path);
            const uint64_t size = file->facts.size;
            // A size of 40 leaves 8 over and is refused before any byte is read; 0 passes, with an
            // empty head that is also the whole file.
            if (size % 16 != 0)
                platform::ThrowFileCause(platform::kCauseEndOfFile, path);
            std::string head(static_cast<size_t>(std::min<uint64_t>(size, LogDocument::kHeadBytes)),
                             '\0');
            if (platform::ReadFullAt(file->fd.get(), head.data(), head.size(), 0, path) !=
                head.size())
                platform::ThrowFileCause(platform::kCauseEndOfFile, path);
            if (!LogDocument::BeginsAsLog(head, head.size() == size, key, m_context.logIv)) {
                notALog = true;
                // Leaves only the lambda, so the step still counts as read; log stays empty, and
                // notALog must be handled below before log is dereferenced.
                return;
            }
        } else {
            file = OpenStoredLog(path);
            // The session log is missing until the first pass writes it; the kept log should be
            // there once scheduled checking has run.
            if (!file && shown.keptLog)
                m_context.prompter.error(crypto::MissingFileMessage(kMissingLogCode));
        }
        // A missing log reads as an empty one.
        log = file ? LogDocument::Read(file->fd.get(), file->facts.size, path, key,
                                       m_context.logIv, cut, m_context.invertedColours,
                                       m_context.status)
                   : LogDocument::Load({}, key, m_context.logIv, cut, m_context.invertedColours,
                                       m_context.status);
    });
    // Put back even when the read failed: a 0 left here would make showViewer repeat the failing
    // showing without end.
    m_state.cutLongValues = 1;
    if (!read)
        return std::nullopt;
    if (log && !log->readsAsWritten())
        return damagedLog(shown, path);
    if (notALog) {
        // Nothing of the file was shown, so there is nothing to ask about its values.
        if (m_context.prompter.askYesNo(kNotALogQuestion) == ui::Answer::Yes)
            askForAlternativePassword();
        return std::nullopt;
    }
    if (log->hadLongValues() &&
        m_context.prompter.askYesNo(kLargeValuesQuestion) == ui::Answer::Yes) {
        m_state.cutLongValues = 0;
        return std::nullopt;
    }
    return log;
}

// Only the kept log yields a document, which setUp returns without testing it again, so its window
// can still return 1 for deletion. The session log's answer goes into members because its showing
// yields nothing.
std::optional<LogDocument> LogViewer::damagedLog(const LogViewerShown& shown,
                                                 const std::string& path) {
    const std::string named = ui::DamagedFileText(path) + "\n";
    if (shown.keptLog) {
        // The window still opens, empty, for the choices it offers.
        m_context.prompter.error(named + std::string(kDamagedKeptLogOffer));
        return LogDocument();
    }
    if (shown.imported) {
        m_context.prompter.error(named + std::string(kDamagedImportOffer));
        return std::nullopt;
    }
    m_sessionLogDamaged = true;
    m_emptyDamagedSessionLog =
        m_context.prompter.askYesNo(named + std::string(kDamagedSessionLogQuestion)) ==
        ui::Answer::Yes;
    return std::nullopt;
}

bool LogViewer::askForAlternativePassword() {
    m_state.useAlternativeKey = 1;
    std::optional<std::string> typed = m_context.windows.askAlternativePassword();
    if (!typed) {
        m_state.useAlternativeKey = 0;
        return false;
    }
    m_state.alternativeKey = AlternativeLogKey(*typed);
    return true;
}

std::optional<int> LogViewer::showOnce(const LogViewerShown& shown) {
    const std::optional<LogDocument> log = setUp(shown);
    if (!log)
        return std::nullopt;
    LogViewerShown withFile = shown;
    withFile.storedPath = shownPath();
    return m_context.windows.showLog(*log, withFile);
}

int LogViewer::showViewer(const LogViewerShown& shown) {
    // A set-up that closed counts as 0, the choice that neither overwrites nor deletes.
    int action = showOnce(shown).value_or(0);
    while (m_state.cutLongValues == 0)
        action = showOnce(shown).value_or(0);
    m_state.cutLongValues = 1;
    return action;
}

void LogViewer::ScheduledLogSummary() {
    m_state.logName = std::string(crypto::kSessionLogName);
    m_state.useAlternativeKey = 0;
    const std::string session = inScheduleFolder(std::string(crypto::kSessionLogName));
    const std::string kept = inScheduleFolder(std::string(crypto::kCheckingLogName));

    m_sessionLogDamaged = false;
    const int action = showViewer({});
    // Tested before the action, because a damaged session log also comes back as 0, which below
    // would mean append.
    if (m_sessionLogDamaged) {
        // Nothing is written from a damaged log: it is emptied only when the user said so.
        if (m_emptyDamagedSessionLog)
            reportingFileErrors("empty", [&] { EmptyLog(session); });
        return;
    }
    bool merged = false;
    try {
        merged = reportingFileErrors("merge", [&] {
            if (action == 1)
                OverwriteKeptLog(session, kept);
            else
                AppendSessionLog(session, kept, m_context.key, m_context.logIv);
        });
    } catch (const ui::DamagedFile& damaged) {
        m_context.prompter.error(std::string(damaged.what()) + "\n" +
                                 std::string(kDamagedKeptLogMergeOffer));
    }
    // After a file error or a damaged kept log merged is still false, so the session log keeps its
    // lines; the stat skips one that does not exist.
    if (merged && platform::TryStat(session))
        reportingFileErrors("empty", [&] { EmptyLog(session); });
}

void LogViewer::ViewLogFile() {
    m_state.viewingKeptLog = 1;
    m_state.logName = std::string(crypto::kCheckingLogName);
    const int action = showViewer({.keptLog = true});
    if (action == 1)
        reportingFileErrors("empty", [&] { EmptyLog(inScheduleFolder(m_state.logName)); });
    m_state.viewingKeptLog = 0;
}

void LogViewer::ImportLogFile() {
    m_state.useAlternativeKey = 0;
    const std::optional<std::string> path = m_context.windows.chooseImportPath();
    if (!path)
        return;
    m_state.importedPath = *path;
    const LogViewerShown shown{.imported = true};
    showOnce(shown);
    while (m_state.useAlternativeKey == 1 || m_state.cutLongValues == 0) {
        // Noted before the showing, since setUp changes the flag. A showing in full then always
        // ends with 1, so only a newly typed password can keep the loop going after it.
        const bool fullValues = m_state.cutLongValues == 0;
        showOnce(shown);
        if (fullValues)
            m_state.cutLongValues = 1;
    }
    m_state.importedPath.clear();
}

} // namespace schedule
