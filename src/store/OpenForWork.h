#pragma once

#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "platform/FileError.h"
#include "session/StoreContext.h"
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

// Opening a stored database for work, the one way every command, check and pass does it, in this
// order and once: the backup folder, a commit left pending finished, the Database Index access,
// the database's record, its letter and backup number, the seal test, the plain copy and the
// lists beside it that the work reads with it.
namespace store {

// A list kept beside the database (a companion) that the work reads whole with it.
struct CompanionList {
    std::string path;
    crypto::Iv iv; // the vector it is stored under
    // Takes up the list's plain text as read from the path given (the list, or its proved backup
    // copy); throws ui::DamagedFile naming that path when the text does not read as the list.
    std::function<void(std::string_view text, const std::string& path)> take;
    // Neither the list nor a proved copy could be taken: nothing is to be compared with it.
    std::function<void()> leftOut;
};

// The companions of the database the work needs, opened once the database is. A list that is
// missing, can't be read or doesn't parse is never taken for an empty one: it is named with its
// path, and its backup copy is taken in its place where the database's own copy proves it
// (ProvedCompanionCopy); else it is left out. A list whose bytes differ from its proved copy
// (cut to nothing, say) is not what its commit wrote: it is named as damaged, and the copy taken.
// Where that copy does not read, it is the damaged one: it is named, and the list taken as it
// reads. Lists written with the seal that ties them to their database's commit (CompanionSealPath)
// are proved by it instead: a list, or its copy, is taken only where its bytes are those the seal
// names, so a list put back from an earlier commit with its copy is named as damaged and compared
// with nothing; where neither the seal file nor its copy holds, no list is taken.
struct Companions {
    std::vector<CompanionList> lists;
    // Names the lists' backup copies, read only when a list can't be taken as it is; none: no
    // copy stands in.
    session::Settings* copies = nullptr;
};

struct OpenedDatabase;

// What the caller goes on to need of the database.
struct OpenNeeds {
    enum class Copy {
        None,   // the record and the seal only; the caller opens nothing
        Read,   // the plain copy, to read
        Change, // the plain copy, to change and commit
    };
    bool record = true;        // a database without a record is not opened
    bool backupNumber = false; // nor one whose record names no backup store
    bool sealTest = true;      // nor one whose stored file no longer matches its seal
    Copy copy = Copy::Read;
    // How the Database Index and the database are decrypted (their reference codes in messages).
    crypto::StoreEntryPoint indexEntryPoint = crypto::kDatabaseWorkDecryptFile;
    crypto::StoreEntryPoint copyEntryPoint = crypto::kOpenDatabaseDecrypt;
    // The backup folder when the caller has read it already (a store made for it); else the
    // settings are read.
    std::optional<std::string> backupFolder = std::nullopt;
    // A Database Index that no longer gives the database's record (OpenStop::IndexDamaged) is
    // named, and its copy offered, through the store's prompter; a hidden pass tells it its own
    // way.
    bool offerIndexRepair = true;
    Companions companions = {};
    // The caller's first work with the plain copy (a comparison taking it up), run while the seal
    // is digested rather than after it: only where the seal is tested as the copy is decrypted and
    // no companion is to be taken first (OpenedDatabase::alongsideSealRan then says it ran). Its
    // platform::FileError, like the copy's, is told only once the seal holds; what it made of a
    // copy whose seal is broken is the caller's to drop.
    std::function<void(OpenedDatabase&)> alongsideSeal = nullptr;
};

// Why an open stopped.
enum class OpenStop {
    NoBackupFolder, // the settings' reader has already said why
    NoRecord,
    // The Database Index holds no whole record of the database but lines that do not read
    // whole, one of which may be it: never opened as unregistered, nor without its seal test.
    IndexDamaged,
    NoBackupNumber,
    SealBroken,
    FileError, // a file could not be read or a pending commit could not be finished
};

// Says why an open stopped, in the caller's own words; error is set for OpenStop::FileError.
using OpenStopTeller = std::function<void(OpenStop stop, const platform::FileError* error)>;

// The database as the open step hands it over.
struct OpenedDatabase {
    std::string path;
    std::string backupFolder;
    crypto::DatabaseIndexAccess index;
    // Set whenever OpenNeeds::record is, and whenever the index holds one.
    std::optional<crypto::DatabaseIndexRecord> record;
    // Set whenever OpenNeeds::backupNumber is, and whenever the record holds one.
    std::optional<int64_t> backupNumber;
    std::optional<StoredDatabase> stored; // empty for OpenNeeds::Copy::None
    bool alongsideSealRan = false;        // OpenNeeds::alongsideSeal took the copy up
};

// Opens the database at path as needs asks, or returns nothing once tell has been called with the
// reason (never for NoBackupFolder, which the settings' reader tells itself; IndexDamaged after
// the offer needs asks for). A database without a record, when none is needed, has no seal to
// fail. A teller may throw the error it is given; it then leaves the open as it is, with nothing
// opened. The damaged journal of a commit still pending throws its ui::DamagedFile, untold.
std::optional<OpenedDatabase> OpenForWork(const session::StoreContext& store,
                                          const std::string& path, const OpenNeeds& needs,
                                          const OpenStopTeller& tell);

} // namespace store
