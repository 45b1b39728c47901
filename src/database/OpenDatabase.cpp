/*
 * Selects the registered databases of a kind from the index text and compares a stored file's MD5
 * with the seal in its index record. CheckChosenDatabase (after the dialog) and
 * CheckDatabaseFromPath (for a known path) both reset the frame's state first and then call
 * RunSelfCheck if the file exists. That order matters, because the self-check writes m_sealState
 * only for a changed file and otherwise relies on the reset.
 */
#include "database/OpenDatabase.h"

#include "crypto/FileDigest.h"
#include "crypto/StorePaths.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "session/ConfigValues.h"
#include "session/PasswordCheck.h"
#include "store/DatabaseAccess.h"
#include "ui/DamagedFile.h"
#include "ui/ProgressMeter.h"
#include "ui/Prompter.h"

#include <algorithm>
#include <ctime>
#include <span>

namespace database {

namespace {

// Only the first character of the record's kind counts: "R2" matches the letter "R". An empty kind
// matches nothing.
bool IsKind(const crypto::DatabaseIndexRecord& record, std::string_view letter) {
    return record.kind.size() >= 1 && std::string_view(record.kind).substr(0, 1) == letter;
}

// Whether the record at lines[head] heads a complete system with every component's record whole.
bool HeadsWholeCompleteSystem(std::span<const std::string_view> lines, size_t head,
                              const session::DatabaseKind& row) {
    // Both tests are needed: with three components in the row, two records after the head fail the
    // count, while three records with one spoilt pass the count and fail the second test.
    const std::vector<store::ComponentRecord> components =
        store::ComponentRecordsAfter(lines, head);
    return components.size() == row.components.size() &&
           std::ranges::none_of(components,
                                [](const store::ComponentRecord& found) { return found.spoilt; });
}

// The state is passed as const and still written to, because its members refer to the frame's own
// fields; a copy of it therefore reaches the same frame.
void ShowIntegrity(const session::OpenDatabaseState& frame, bool intact) {
    frame.m_databaseSealOk = intact ? 1 : 0;
    frame.m_dbIntegrityText = std::string(kIntegrityPaneText);
    frame.m_showDbIntegrityIcon = 1;
}

} // namespace

std::vector<std::string> DatabasesOfKind(std::string_view indexText, session::Kind kind) {
    const session::DatabaseKind& row = session::KindRow(kind);
    const std::vector<std::string_view> lines = platform::SplitLines(indexText);
    // A complete system's components are offered only inside it.
    const std::vector<size_t> components = store::ComponentLines(lines);
    std::vector<std::string> listed;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::optional<crypto::DatabaseIndexRecord> record =
            crypto::ParseDatabaseIndexRecord(lines[i]);
        // Unreadable lines are passed over, so one bad record does not hide the others. The binary
        // search needs the component line numbers in ascending order.
        if (!record || std::ranges::binary_search(components, i))
            continue;
        // The order of the cases decides: a row with components is tested as a complete system
        // whatever its letter, and a row with neither components nor a letter takes the records
        // whose kind is no kind letter.
        const bool ofKind = !row.components.empty()   ? HeadsWholeCompleteSystem(lines, i, row)
                            : row.indexLetter.empty() ? !crypto::IsKindLetter(record->kind)
                                                      : IsKind(*record, row.indexLetter);
        if (ofKind)
            listed.push_back(record->path);
    }
    return listed;
}

std::optional<char> DigestDigitOf(std::string_view indexText, std::string_view path) {
    const auto record = crypto::FindDatabaseIndexRecord(indexText, path);
    if (!record)
        return std::nullopt;
    return record->digestDigit;
}

std::string SelfCheckCaption(const std::string& path) {
    return "Database: " + std::string(platform::BaseName(path));
}

SelfCheckResult RunSelfCheck(const std::string& path, const OpenContext& context) {
    const std::shared_ptr<ui::Progress> window = context.makeWindow(SelfCheckCaption(path));
    // The file size is the bar's full length, so the byte count from the digest can be handed on
    // unscaled.
    ui::ProgressMeter meter(window.get(), {}, platform::Stat(path).size, 0,
                            {.dataUnit = std::nullopt, .quietWithoutWork = false});
    // The self-check cannot be cancelled: a press of Esc meanwhile only ends the wait below.
    const crypto::FileDigest digest =
        crypto::DigestFile(path, crypto::DigestAlgorithm::Md5, [&](uint64_t done) {
            meter.advanceTo(done);
            return true;
        });
    // Brings the bar to its end whatever the last reported count was, as for an empty file with no
    // bytes to report.
    meter.fill();

    // Intact also covers "no verdict": without a record neither branch below runs, the integrity
    // display stays as it was and the caller gets Intact.
    SelfCheckResult result = SelfCheckResult::Intact;
    std::optional<crypto::DatabaseIndexRecord> record;
    try {
        record = crypto::FindDatabaseIndexRecord(context.index, path);
    } catch (const ui::DamagedFile&) {
        // No verdict without a whole record; the open step of the work that follows names the
        // damaged index, with its copy offered.
    }
    if (record && record->seal == digest.hex) {
        window->setText(ui::progress_ids::kStatus, std::string(kSelfCheckOkText));
        window->setStatusIcon(ui::Progress::StatusIcon::Intact);
        ShowIntegrity(context.frame, true);
    } else if (record) {
        result = SelfCheckResult::Changed;
        context.frame.m_sealState = static_cast<int>(result);
        window->setText(ui::progress_ids::kStatus, std::string(kSelfCheckChangedText));
        window->setStatusIcon(ui::Progress::StatusIcon::Changed);
        ShowIntegrity(context.frame, false);
    }
    // OK is enabled only after the verdict is on show, and the wait keeps the window up until the
    // user has answered.
    window->enableOk(true);
    window->waitForAnswer();
    window->finish();
    return result;
}

SelfCheckResult CheckChosenDatabase(const std::string& path, const OpenContext& context) {
    const session::OpenDatabaseState& frame = context.frame;
    // Takes back the flag that ChooseDatabase set to 1 for this choice.
    frame.m_databaseChosen = 0;
    frame.m_databasePath = path;
    frame.m_listHandover = 0;
    frame.m_currentPage = 1;
    frame.m_pageCount = 1;
    frame.m_sealState = static_cast<int>(SelfCheckResult::Intact);
    const auto facts = platform::TryStat(path);
    if (!facts) {
        frame.m_sealState = static_cast<int>(SelfCheckResult::Missing);
        return SelfCheckResult::Missing;
    }
    // An empty file is checked too: a database emptied since it was sealed is a changed one.
    return RunSelfCheck(path, context);
}

bool CheckDatabaseFromPath(const std::string& path, const OpenContext& context,
                           ui::Prompter& prompter) {
    const session::OpenDatabaseState& frame = context.frame;
    // The reset comes before the look-up, so a refused path does not go on showing the verdict of
    // the database opened before it.
    frame.m_sealState = static_cast<int>(SelfCheckResult::Intact);
    frame.m_showDbIntegrityIcon = 0;
    frame.m_dbIntegrityText.clear();
    frame.m_databasePath = path;
    frame.m_currentPage = 1;
    frame.m_pageCount = 1;

    std::optional<crypto::DatabaseIndexRecord> record;
    try {
        record = crypto::FindDatabaseIndexRecord(context.index, path);
    } catch (const ui::DamagedFile& damaged) {
        // Not a database the index no longer knows: the index itself is damaged.
        session::OfferDatabaseIndexRepair(damaged.path(), context.index.key, context.index.iv,
                                          prompter, std::time(nullptr));
        return false;
    }
    // A record without a digit is refused like a missing one, since the digit is needed for
    // m_digestType below.
    if (!record || !record->digestDigit) {
        prompter.inform(path + std::string(kNotRegisteredText));
        return false;
    }
    frame.m_digestType = std::string(1, *record->digestDigit);
    frame.m_listHandover = 0;
    // The return value says only that the path is registered. A changed file gives true as well,
    // its verdict being left in m_sealState, and a missing file gives true without any check.
    if (platform::TryStat(path))
        RunSelfCheck(path, context);
    return true;
}

std::string DatabaseDialogFolder(const std::string& lastDatabaseFolder) {
    const auto isFolder = [](const std::string& path) {
        const auto facts = platform::TryStat(path);
        return facts && facts->kind == platform::FileKind::Directory;
    };
    if (!lastDatabaseFolder.empty() && isFolder(lastDatabaseFolder))
        return lastDatabaseFolder;
    const auto install =
        session::ReadConfigValueQuietly(session::FolderValueName(session::Folder::Install));
    // Only an absolute installation folder is used; a relative value such as "opt/program" would
    // be looked up from the current directory.
    if (!install || install->empty() || install->front() != '/')
        return {};
    std::string databases = crypto::InFolder(*install, "Databases");
    return isFolder(databases) ? databases : std::string();
}

} // namespace database
