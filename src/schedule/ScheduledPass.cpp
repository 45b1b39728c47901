#include "schedule/ScheduledPass.h"

#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "schedule/LogLayout.h"
#include "schedule/LogMailer.h"
#include "schedule/LogWords.h"
#include "schedule/PassTray.h"
#include "session/Settings.h"
#include "store/ListingFailed.h"
#include "store/OpenForWork.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

namespace schedule {

namespace {

// A missing index means no record: the entry says so rather than a message box stopping a pass
// that may run hidden.
constexpr crypto::StoreCall kMissingIsEmpty{crypto::MissingInput::Silent, "", nullptr, nullptr};
constexpr crypto::StoreCall kMissingThrows{crypto::MissingInput::Throw, "", nullptr, nullptr};

std::string IndexPathIn(const std::string& backupFolder) {
    return crypto::InFolder(backupFolder, crypto::kDatabaseIndexName);
}

} // namespace

void AppendToEncryptedLog(const std::string& logPath, std::string_view text,
                          const crypto::FileKey& key, const crypto::Iv& iv) {
    crypto::DecryptedText log = crypto::DecryptToMemory(logPath, key, iv, kMissingIsEmpty);
    if (!LogReadsAsWritten(log.text))
        throw ui::DamagedFile(logPath);
    log.text.append(platform::Utf8RecordText(text));
    crypto::EncryptFromMemory(logPath, log.text, key, iv);
}

void AppendToSessionLog(const session::StoreContext& store, const crypto::Iv& logIv,
                        std::string_view text, std::string_view what) {
    const std::optional<std::string> folder = store.scheduleFolder();
    if (!folder)
        return;
    const std::string logPath = crypto::InFolder(*folder, crypto::kSessionLogName);
    try {
        AppendToEncryptedLog(logPath, text, store.key, logIv);
    } catch (const platform::FileError& error) {
        store.prompter.error(
            ui::CouldntText("add " + std::string(what) + " to", logPath, error.causeName()) +
            "\nThe log is as it was.");
    } catch (const ui::DamagedFile& damaged) {
        store.prompter.error(ui::CouldntText("add " + std::string(what) + " to", logPath) + "\n" +
                             damaged.what() + "\n" + std::string(kDamagedSessionLogTakesNothing));
    }
}

ScheduledLogEntry ScheduledPass::newEntry(const std::string& databasePath,
                                          DatabaseLineEnding ending) const {
    return ScheduledLogEntry(databasePath, ending, platform::LocalTimeText(env_.clock()));
}

ScheduledLogEntry ScheduledPass::notCheckedEntry(const std::string& databasePath,
                                                 std::string_view reason) const {
    ScheduledLogEntry entry = newEntry(databasePath, DatabaseLineEnding::NotChecked);
    entry.addCouldntCheck(databasePath, reason);
    entry.addLine({});
    return entry;
}

void ScheduledPass::run(const std::string& databasePath, PassKind& kind) {
    kind_ = kind.kind();
    env_.scheduling.m_bSessionLogWritten = 1;

    std::optional<ScheduledLogEntry> early;
    int64_t changes = 0;
    std::optional<PassDatabase> database = openDatabase(databasePath, kind, early, changes);
    int64_t entries = 0;
    if (database) {
        try {
            entries = kind.prepare(*database);
        } catch (const platform::FileError& error) {
            early = notCheckedEntry(databasePath, error.causeName());
            changes = 1;
        }
    }
    if (early || !database) {
        if (early)
            closeEntry(*early, changes, false);
        end(databasePath, false);
        return;
    }

    if (env_.tray) {
        env_.tray->passStarted(kind_, entries);
        trayStarted_ = true;
    }
    ScheduledLogEntry entry = newEntry(databasePath, DatabaseLineEnding::Checked);
    KindOutcome outcome;
    try {
        outcome = kind.check(entry);
    } catch (const platform::FileError& error) {
        // What the kind could not go on with ends the comparison where it stood.
        entry.addCouldntCheck(databasePath, error.causeName());
        outcome.cancelled = true;
        ++outcome.changes;
    } catch (const store::ListingFailed& error) {
        // What is there now could not be listed, so nothing was compared: never every item
        // removed. The entry says why, counts as a modification, and no check is recorded.
        ScheduledLogEntry failed =
            notCheckedEntry(databasePath, platform::EscapeRecordText(error.what()));
        closeEntry(failed, 1, false);
        end(databasePath, false);
        return;
    }
    if (outcome.cancelled)
        entry.addCancelMark();
    // A kind without totals after Cancel ends its part with the mark and one empty line.
    if (outcome.cancelled && outcome.totals.empty())
        entry.addLine({});
    else
        entry.addTotals(outcome.totals);
    // A pass the end of the session stopped keeps its findings in the log, but no mail could
    // leave and the check was not made.
    closeEntry(entry, outcome.changes, outcome.sessionEnded);
    end(databasePath, !outcome.sessionEnded);
}

void ScheduledPass::logKindWithoutPass(const std::string& databasePath, session::Kind kind) {
    kind_ = kind;
    env_.scheduling.m_bSessionLogWritten = 1;
    ScheduledLogEntry entry =
        notCheckedEntry(databasePath, std::string(logwords::kNotInThisVersionBefore) +
                                          std::string(session::KindRow(kind).name) +
                                          std::string(logwords::kNotInThisVersionAfter));
    closeEntry(entry, 0, false);
    end(databasePath, false);
}

std::optional<PassDatabase> ScheduledPass::openDatabase(const std::string& databasePath,
                                                        PassKind& kind,
                                                        std::optional<ScheduledLogEntry>& entry,
                                                        int64_t& changes) {
    const std::optional<platform::FileFacts> facts = platform::TryStat(databasePath);
    if (!facts) {
        entry = newEntry(databasePath, DatabaseLineEnding::DoesNotExist);
        changes = 1;
        return std::nullopt;
    }
    if (facts->isRegular() && facts->size == 0)
        return std::nullopt; // an empty database has nothing to check and makes no entry
    // Without the backup folder the open stops untold: the settings' reader has said why. A
    // missing index reads as empty, so the entry says there is no record rather than a message
    // box stopping a pass that may run hidden.
    // A damaged index is named in the entry, as any reason the database was not checked, and so
    // is the damaged journal of a commit left pending.
    std::optional<store::OpenedDatabase> opened = [&]() -> std::optional<store::OpenedDatabase> {
        try {
            return store::OpenForWork(
                env_.store, databasePath,
                store::OpenNeeds{.indexEntryPoint = crypto::kDatabaseWorkDecryptFileWithKey,
                                 .offerIndexRepair = false,
                                 .companions = kind.companions(databasePath)},
                [&](store::OpenStop stop, const platform::FileError* error) {
                    changes = 1;
                    if (error)
                        entry = notCheckedEntry(databasePath, error->causeName());
                    else if (stop == store::OpenStop::IndexDamaged)
                        entry = notCheckedEntry(
                            databasePath,
                            platform::EscapeRecordText(ui::DamagedFileText(
                                IndexPathIn(env_.store.backupFolder().value_or("")))));
                    else if (stop == store::OpenStop::NoRecord)
                        entry = newEntry(databasePath, DatabaseLineEnding::NoIndexRecord);
                    else
                        entry = newEntry(databasePath, DatabaseLineEnding::SealFailed);
                });
        } catch (const ui::DamagedFile& damaged) {
            changes = 1;
            entry = notCheckedEntry(databasePath, platform::EscapeRecordText(damaged.what()));
            return std::nullopt;
        }
    }();
    if (!opened)
        return std::nullopt;
    opened->index.call = kMissingIsEmpty; // nor does anything the kind does with the index
    return PassDatabase{std::move(opened->path), std::move(*opened->record),
                        std::move(opened->index), std::move(*opened->stored)};
}

void ScheduledPass::closeEntry(ScheduledLogEntry& entry, int64_t changes, bool sessionEnded) {
    session::Settings& settings = env_.settings;
    EmailPart email =
        DecideEmail(settings.number(session::Setting::EmailNotification) != 0,
                    settings.number(session::Setting::EmailOnlyOnChange) != 0,
                    settings.number(session::Setting::EmailLogEncrypted) != 0, changes);
    if (sessionEnded && MailGoes(email))
        email = EmailPart::NotSentSessionEnded; // the entry must not claim a mail that never left
    entry.close(email);
    if (MailGoes(email))
        env_.mailer.mail(entry.text(), email == EmailPart::AttachmentSent
                                           ? MailForm::EncryptedAttachment
                                           : MailForm::Text);

    AppendToSessionLog(env_.store, env_.logIv, entry.text(), "this check");
}

void ScheduledPass::end(const std::string& databasePath, bool finished) {
    if (finished) {
        const std::optional<std::string> backupFolder = env_.store.backupFolder();
        const crypto::DatabaseIndexAccess index{IndexPathIn(backupFolder.value_or("")),
                                                env_.store.key, env_.store.indexIv, kMissingThrows};
        try {
            if (backupFolder)
                crypto::UpdateDatabaseIndexLastChecked(index, databasePath, env_.clock());
        } catch (const platform::FileError& error) {
            env_.store.prompter.warn(ui::CouldntText("record the time of this check in",
                                                     index.indexPath, error.causeName()));
        }
    }
    if (env_.tray) {
        if (!trayStarted_)
            env_.tray->passStarted(kind_, 0);
        env_.tray->passEnded(finished);
    }
}

} // namespace schedule
