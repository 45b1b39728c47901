#pragma once

#include "crypto/DatabaseIndex.h"
#include "crypto/FileKey.h"
#include "platform/FileTime.h"
#include "schedule/ScheduledLogEntry.h"
#include "schedule/SchedulingControl.h"
#include "session/DatabaseKind.h"
#include "session/StoreContext.h"
#include "store/OpenForWork.h"
#include "store/StoredDatabase.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace session {
class Settings;
}

// The frame every logging scheduled pass runs in, whatever the kind of its database: it finds the
// database missing, empty, unregistered, unreadable or unsealed or hands it to its kind, closes
// the entry with the e-mail lines, mails it when the settings say so, appends it to the session
// log and records the time of the check. The control stops and re-arms the timers around it.
namespace schedule {

class LogMailer;
class PassTray;

// The database as the frame hands it to its kind, built from what the open step opened: it
// exists, is not empty, has its record in the Database Index and matches its seal. Its index
// access shows no message (a missing index reads as empty), as the pass may run hidden.
struct PassDatabase {
    std::string path;
    crypto::DatabaseIndexRecord record;
    crypto::DatabaseIndexAccess index;
    store::StoredDatabase stored; // its plain copy, in memory unless its size forbids
};

// What the kind's comparison came to.
struct KindOutcome {
    int64_t changes = 0;
    std::vector<std::string> totals; // its totals, a line each
    // Stopped early: the cancel mark goes before the totals, or stands with one empty line in
    // their place when there are none.
    bool cancelled = false;
    bool sessionEnded = false; // stopped because the session ends: no mail goes
};

// A kind's part in a logging pass.
class PassKind {
public:
    virtual ~PassKind() = default;
    virtual session::Kind kind() const = 0;
    // The lists beside the database at path that the open step opens with it.
    virtual store::Companions companions(const std::string& /*path*/) { return {}; }
    // Takes the database over and returns how many entries it will take up (the tray's bar is
    // measured in them).
    virtual int64_t prepare(PassDatabase& database) = 0;
    // Compares, writing its lines to the entry as it goes.
    virtual KindOutcome check(ScheduledLogEntry& entry) = 0;
};

struct PassEnvironment {
    session::StoreContext store; // the key, the index vector and the prompter of messages
    crypto::Iv logIv;
    session::Settings& settings;
    LogMailer& mailer;
    SchedulingState& scheduling; // told that the session log was written
    // Background passes report to the tray; window passes have none.
    PassTray* tray = nullptr;
    // The time of the entry's stamp and of the last-checked record.
    std::function<platform::FileTime()> clock = platform::FileTimeNow;
};

class ScheduledPass {
public:
    explicit ScheduledPass(PassEnvironment env) : env_(std::move(env)) {}

    // One pass over the database at path.
    void run(const std::string& databasePath, PassKind& kind);

    // The entry of a database whose kind has no scheduled pass in this version: it says so,
    // counts no change and records no check.
    void logKindWithoutPass(const std::string& databasePath, session::Kind kind);

private:
    // The database ready for its kind, or nothing when an entry for it has already been made.
    std::optional<PassDatabase> openDatabase(const std::string& databasePath, PassKind& kind,
                                             std::optional<ScheduledLogEntry>& entry,
                                             int64_t& changes);
    // Closes the entry, mails it and appends it to the session log. sessionEnded: no mail may
    // leave, and the entry says so where it would have said one is sent.
    void closeEntry(ScheduledLogEntry& entry, int64_t changes, bool sessionEnded);
    // A finished pass records the time of its check; a background pass leaves the tray.
    void end(const std::string& databasePath, bool finished);
    ScheduledLogEntry newEntry(const std::string& databasePath, DatabaseLineEnding ending) const;
    // An entry that gives the reason a database was not checked.
    ScheduledLogEntry notCheckedEntry(const std::string& databasePath,
                                      std::string_view reason) const;

    PassEnvironment env_;
    session::Kind kind_ = session::Kind::FileContents;
    bool trayStarted_ = false;
};

// Appends text to an encrypted log: decrypted in memory, the text added, encrypted into a
// temporary beside it and renamed over it. A missing log starts empty. Throws platform::FileError,
// with the log as it was, when it cannot be read or the new one cannot be written, and
// ui::DamagedFile when it does not read as a log: nothing is written from a damaged one.
void AppendToEncryptedLog(const std::string& logPath, std::string_view text,
                          const crypto::FileKey& key, const crypto::Iv& iv);

// What follows the sentence that names a damaged session log when an entry could not be added.
inline constexpr std::string_view kDamagedSessionLogTakesNothing =
    "The log is as it was. The log summary, when scheduled checking stops, offers to empty it.";

// Appends text to the session log in the Checking Schedule folder. A log that cannot be read or
// written stays as it was, and a message says that `what` could not be added to it.
void AppendToSessionLog(const session::StoreContext& store, const crypto::Iv& logIv,
                        std::string_view text, std::string_view what);

} // namespace schedule
