#include "database/OpenDatabase.h"

#include "crypto/FileDigest.h"
#include "crypto/StorePaths.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "session/ConfigValues.h"
#include "session/PasswordCheck.h"
#include "ui/DamagedFile.h"
#include "ui/ProgressMeter.h"
#include "ui/Prompter.h"

#include <ctime>

namespace database {

namespace {

bool IsKind(const crypto::DatabaseIndexRecord& record, std::string_view letter) {
    return record.kind.size() >= 1 && std::string_view(record.kind).substr(0, 1) == letter;
}

// The records of a complete system's components stand one after another from `first`, each named
// by the complete system's path and its letter: the components a cut-short creation left, followed
// by databases of the later components' kinds, are no complete system.
bool ComponentsFollow(const std::vector<crypto::DatabaseIndexRecord>& records, size_t first,
                      std::span<const session::Component> components) {
    const std::string_view firstPath = records[first].path;
    const std::string_view firstLetter = components.front().letter;
    if (records.size() - first < components.size() || !firstPath.ends_with(firstLetter))
        return false;
    const std::string_view path = firstPath.substr(0, firstPath.size() - firstLetter.size());
    for (size_t k = 0; k < components.size(); ++k) {
        const std::string& component = records[first + k].path;
        if (!IsKind(records[first + k], components[k].letter) || !component.starts_with(path) ||
            std::string_view(component).substr(path.size()) != components[k].letter)
            return false;
    }
    return true;
}

std::vector<crypto::DatabaseIndexRecord> RecordsOf(std::string_view indexText) {
    std::vector<crypto::DatabaseIndexRecord> records;
    for (const std::string_view line : platform::SplitLines(indexText)) {
        if (auto record = crypto::ParseDatabaseIndexRecord(line))
            records.push_back(std::move(*record));
    }
    return records;
}

void ShowIntegrity(const session::OpenDatabaseState& frame, bool intact) {
    frame.m_databaseSealOk = intact ? 1 : 0;
    frame.m_dbIntegrityText = std::string(kIntegrityPaneText);
    frame.m_showDbIntegrityIcon = 1;
}

} // namespace

std::vector<std::string> DatabasesOfKind(std::string_view indexText, session::Kind kind) {
    const session::DatabaseKind& row = session::KindRow(kind);
    const std::vector<crypto::DatabaseIndexRecord> records = RecordsOf(indexText);
    std::vector<std::string> listed;
    for (size_t i = 0; i < records.size(); ++i) {
        const crypto::DatabaseIndexRecord& record = records[i];
        if (!row.components.empty()) {
            if (ComponentsFollow(records, i, row.components)) {
                // The first component's file is the database path with its letter appended.
                const std::string_view first = row.components.front().letter;
                listed.push_back(record.path.substr(0, record.path.size() - first.size()));
                i += row.components.size() - 1;
            }
        } else if (row.indexLetter.empty()) {
            if (!crypto::IsKindLetter(record.kind))
                listed.push_back(record.path);
        } else if (IsKind(record, row.indexLetter)) {
            listed.push_back(record.path);
        }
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
    ui::ProgressMeter meter(window.get(), {}, platform::Stat(path).size, 0,
                            {.dataUnit = std::nullopt, .quietWithoutWork = false});
    // The self-check cannot be cancelled: a press of Esc meanwhile only ends the wait below.
    const crypto::FileDigest digest =
        crypto::DigestFile(path, crypto::DigestAlgorithm::Md5, [&](uint64_t done) {
            meter.advanceTo(done);
            return true;
        });
    meter.fill();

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
    window->enableOk(true);
    window->waitForAnswer();
    window->finish();
    return result;
}

SelfCheckResult CheckChosenDatabase(const std::string& path, const OpenContext& context) {
    const session::OpenDatabaseState& frame = context.frame;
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
    if (!record || !record->digestDigit) {
        prompter.inform(path + std::string(kNotRegisteredText));
        return false;
    }
    frame.m_digestType = std::string(1, *record->digestDigit);
    frame.m_listHandover = 0;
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
    if (!install || install->empty() || install->front() != '/')
        return {};
    std::string databases = crypto::InFolder(*install, "Databases");
    return isFolder(databases) ? databases : std::string();
}

} // namespace database
