#include "session/PasswordCheck.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/PasswordProof.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"
#include "session/PasswordReset.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <vector>

namespace session {

namespace {

enum class IndexState { Missing, Unreadable, Empty, Accepts, Rejects };

constexpr std::string_view kOfAKindNotHere = " is a database of a kind this version does not have.";
constexpr std::string_view kKindNotHereKept =
    "Its record is kept as it is: a version that has its kind opens it again.";
constexpr std::string_view kKindsNotHereKept =
    "Their records are kept as they are: a version that has their kinds opens them again.";

void Erase(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
}

struct IndexReading {
    IndexState state = IndexState::Missing;
    std::optional<platform::FileError> error; // for Unreadable
    crypto::DatabaseIndexSalvage salvage;     // for Rejects: what still reads
    std::vector<std::string> ofKindsNotHere;  // for Accepts: records kept for another build

    ~IndexReading() { Erase(salvage.wholeRecords); }
};

// What the index (or its copy) at path holds under the key.
IndexReading ReadIndexUnder(const std::string& path, const crypto::FileKey& key,
                            const crypto::Iv& iv) {
    int err = 0;
    if (!platform::TryStat(path, &err) && err == ENOENT)
        return {};
    try {
        crypto::DecryptedText index = crypto::DecryptToMemory(
            path, key, iv, crypto::CallFor(crypto::kStartupDecryptFile, nullptr));
        if (index.missing)
            return {};
        IndexReading reading{IndexState::Empty, std::nullopt, {}, {}};
        if (!index.text.empty()) {
            reading.state =
                DatabaseIndexAcceptsKey(index.text) ? IndexState::Accepts : IndexState::Rejects;
            if (reading.state == IndexState::Rejects)
                reading.salvage = crypto::SalvageDatabaseIndex(index.text);
            else
                reading.ofKindsNotHere = crypto::DatabasesOfKindsNotHere(
                    crypto::ConvertedDatabaseIndex(index.text).value_or(index.text));
        }
        Erase(index.text);
        return reading;
    } catch (const platform::FileError& error) {
        return {IndexState::Unreadable, error, {}, {}};
    }
}

// Of a damaged index and its copy, the one whose whole records show the key is right (the index
// when both do equally well); none when neither does.
IndexReading* SalvageSource(IndexReading& index, IndexReading& copy) {
    if (index.state != IndexState::Rejects && index.state != IndexState::Empty)
        return nullptr; // a missing or unreadable index has messages of its own
    IndexReading* best = nullptr;
    for (IndexReading* reading : {&index, &copy})
        if (reading->state == IndexState::Rejects && reading->salvage.showsTheRightKey() &&
            (!best || reading->salvage.wholeCount > best->salvage.wholeCount))
            best = reading;
    return best;
}

std::string UnreadableIndexMessage(const platform::FileError& error) {
    return "The Database Index can't be read:\n\n" + error.path() + "\n\n" +
           ui::ReasonText(error.causeName()) +
           "\n\nDarirudizi will close without changing anything. Restore the file from "
           "a backup, or start Darirudizi again and use RESET on the password screen to "
           "start afresh.";
}

std::string DamagedIndexQuestion(const std::string& indexPath, const IndexReading& index) {
    std::string what;
    switch (index.state) {
    case IndexState::Missing:
        what = "The Database Index is missing.";
        break;
    case IndexState::Unreadable:
        what = "The Database Index has been damaged: it can't be read (" +
               std::string(index.error->causeName()) + ").";
        break;
    case IndexState::Empty:
        what = "The Database Index has been damaged: it is empty, so this is not a first start.";
        break;
    case IndexState::Accepts:
    case IndexState::Rejects:
        what = ui::DamagedFileText(indexPath);
        break;
    }
    return what + "\n\nYour password is right: it opens the last good copy of the Database Index, "
                  "\"Database Index Copy\", which Darirudizi keeps beside it.\n\n"
                  "Would you like to put the copy back in place of the Database Index?";
}

std::string CopyStateText(const std::string& copyPath, const IndexReading& copy) {
    switch (copy.state) {
    case IndexState::Missing:
        return "Its copy " + copyPath + " does not exist.";
    case IndexState::Unreadable:
        return ui::CouldntText("read", copyPath, copy.error->causeName());
    case IndexState::Empty:
        return "Its copy " + copyPath + " holds no records.";
    case IndexState::Accepts:
    case IndexState::Rejects:
        break;
    }
    return ui::DamagedFileText(copyPath);
}

std::string Records(size_t count) {
    return std::to_string(count) + (count == 1 ? " record" : " records");
}

std::string BothDamagedQuestion(const std::string& indexPath, const IndexReading& index,
                                const IndexReading& copy, const IndexReading& source) {
    const crypto::DatabaseIndexSalvage& salvage = source.salvage;
    const std::string copyPath = crypto::DatabaseIndexCopyPath(indexPath);
    std::string text = ui::DamagedFileText(indexPath);
    if (index.state != IndexState::Rejects)
        text = "The Database Index " + indexPath + " holds no records.";
    const std::string& sourcePath = &source == &index ? indexPath : copyPath;
    text += "\n" + CopyStateText(copyPath, copy) + "\n\nYour password is right: ";
    if (salvage.wholeCount == 0)
        text += sourcePath + " still reads as records where it is not damaged, but no record "
                             "reads whole.";
    else
        text += Records(salvage.wholeCount) + (salvage.wholeCount == 1 ? " reads" : " read") +
                " whole in " + sourcePath + ".";
    if (!salvage.spoiltPaths.empty()) {
        text += "\n\nThe records of these databases are spoilt, so Darirudizi no longer knows "
                "them; register them again:";
        for (const std::string& path : salvage.spoiltPaths)
            text += "\n" + path;
    }
    const std::string keep =
        salvage.wholeCount == 0
            ? std::string("start an empty Database Index, under this password")
            : "keep the " + Records(salvage.wholeCount) + " that read whole as the Database Index";
    return text + "\n\nWould you like to " + keep +
           "? The damaged files are kept beside it under new names.";
}

// Whether the file holds anything a key could be tested on: a missing or empty one proves none.
bool HoldsAnything(const std::string& path) {
    const std::optional<platform::FileFacts> facts = platform::TryStat(path);
    return facts && facts->isRegular() && facts->size > 0;
}

bool IsTextByte(uint8_t byte) {
    // The records' field separator (DEL) counts with the printable characters.
    return (byte >= 0x20 && byte <= 0x7f) || byte == '\t' || byte == '\n' || byte == '\r';
}

// Whether the head of the file is text throughout. What a key encrypts reads as noise until it is
// decrypted, so such a file was never encrypted: it names a file, never a key.
bool ReadsAsClearText(const std::string& path) {
    try {
        const platform::OpenedFile opened = platform::OpenRegularForRead(path);
        std::vector<uint8_t> head(64 * 1024);
        head.resize(platform::ReadFull(opened.fd.get(), head.data(), head.size(), path));
        return !head.empty() && std::all_of(head.begin(), head.end(), IsTextByte);
    } catch (const platform::FileError&) {
        return false;
    }
}

// A stored file is whole cipher blocks of noise: one of another size is cut or spoilt, and one in
// the clear was not written encrypted. Neither opens under any key, whatever the password.
bool OpensUnderNoKey(const std::string& path) {
    const std::optional<platform::FileFacts> facts = platform::TryStat(path);
    return facts && facts->isRegular() && facts->size > 0 &&
           (facts->size % 16 != 0 || ReadsAsClearText(path));
}

// Each record of a kind this build lacks, named once at the start that reads it; it is kept.
std::string KindsNotHereText(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths)
        text += (text.empty() ? "" : "\n") + path + std::string(kOfAKindNotHere);
    if (!text.empty())
        text += "\n\n" + std::string(paths.size() == 1 ? kKindNotHereKept : kKindsNotHereKept);
    return text;
}

std::string DamagedFilesText(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths)
        text += (text.empty() ? "" : "\n") + ui::DamagedFileText(path);
    return text;
}

// The files in use that hold anything: whenever they do, they are under the key in force (a
// password change re-keys them, the reset empties them).
std::vector<KeyedFile> HoldingFilesInUse(const KeyedFilesInUse& inUse) {
    std::vector<KeyedFile> files;
    if (inUse)
        for (KeyedFile& file : inUse())
            if (HoldsAnything(file.path))
                files.push_back(std::move(file));
    return files;
}

// A key proved the key in force: each file in use that it does not open is damaged, and named.
PasswordTestResult AcceptedNaming(const std::vector<KeyedFile>& files, const crypto::FileKey& key) {
    std::vector<std::string> damaged;
    for (const KeyedFile& file : files)
        if (!file.opens(key))
            damaged.push_back(file.path);
    return {PasswordVerdict::Accepted, DamagedFilesText(damaged)};
}

// A key refused: each file in use (and an earlier build's proof) that opens under no key is named,
// so that the right password is never sent back without a word.
PasswordTestResult RefusedNaming(const std::vector<KeyedFile>& files,
                                 const std::string& earlierProof = {}) {
    std::vector<std::string> damaged;
    for (const KeyedFile& file : files)
        if (OpensUnderNoKey(file.path))
            damaged.push_back(file.path);
    if (!earlierProof.empty() && OpensUnderNoKey(earlierProof))
        damaged.push_back(earlierProof);
    return {PasswordVerdict::Rejected, DamagedFilesText(damaged)};
}

PasswordTestResult ProofDamaged(const std::string& what) {
    return {PasswordVerdict::ProofDamaged,
            what + "\n\nThe password proof tells which password opens the stored files, so "
                   "Darirudizi can't accept a password without it. Darirudizi will close without "
                   "changing anything. Restore the file from a backup, or start Darirudizi again "
                   "and use RESET on the password screen to start afresh."};
}

std::string CantReadText(const platform::FileError& error) {
    return "The file " + error.path() + " can't be read.\n" + ui::ReasonText(error.causeName());
}

// This build's proof decides: the key is the one in force exactly when the proof holds under it
// for this installation. One that names another installation was copied from it, and is named.
PasswordTestResult SealedProofVerdict(const std::string& indexPath,
                                      const crypto::PasswordProofFile& proof,
                                      const crypto::FileKey& key, const KeyedFilesInUse& inUse) {
    const std::string proofPath = crypto::PasswordProofPath(indexPath);
    const std::string identityPath = crypto::InstallationIdentityPath(proofPath);
    std::optional<std::string> identity;
    try {
        identity = crypto::ReadInstallationIdentity(proofPath);
    } catch (const platform::FileError& error) {
        return ProofDamaged(CantReadText(error));
    } catch (const ui::DamagedFile& damaged) {
        return ProofDamaged(ui::DamagedFileText(damaged.path()));
    }
    if (!identity)
        return ProofDamaged("The file " + identityPath +
                            " is missing. It tells which installation the password proof " +
                            proofPath + " belongs to.");
    if (proof.identity != *identity)
        return ProofDamaged("The password proof " + proofPath +
                            " belongs to another installation of Darirudizi.");
    const bool holds = crypto::SealedProofHolds(proof, *identity, key);
    // An index that holds no record leaves the files in use to be named.
    const std::optional<platform::FileFacts> index = platform::TryStat(indexPath);
    if (index && index->isRegular() && index->size == 0) {
        const std::vector<KeyedFile> files = HoldingFilesInUse(inUse);
        return holds ? AcceptedNaming(files, key) : RefusedNaming(files);
    }
    return {holds ? PasswordVerdict::Accepted : PasswordVerdict::Rejected, {}};
}

// Where there is no proof of this build's yet (or the reset left it empty): the index's records,
// or with none the files in use, prove the key; an earlier build's proof is read as that build read
// it, after them. Nothing stored under any password: a first password.
PasswordTestResult VerdictWithoutProof(const std::string& indexPath, const crypto::FileKey& key,
                                       const crypto::Iv& iv, const KeyedFilesInUse& inUse,
                                       bool earlierProof) {
    const IndexReading index = ReadIndexUnder(indexPath, key, iv);
    switch (index.state) {
    case IndexState::Missing:
        return {PasswordVerdict::IndexMissing, {}};
    case IndexState::Unreadable:
        return {PasswordVerdict::IndexUnreadable, UnreadableIndexMessage(*index.error)};
    case IndexState::Accepts:
        return {PasswordVerdict::Accepted, {}};
    case IndexState::Rejects:
        // An earlier build's proof still decides for an index it no longer reads whole: the
        // repair that follows names the index.
        if (earlierProof && crypto::EarlierProofOpens(crypto::PasswordProofPath(indexPath), key))
            return {PasswordVerdict::Accepted, {}};
        return {PasswordVerdict::Rejected, {}};
    case IndexState::Empty:
        break;
    }
    const IndexReading copy = ReadIndexUnder(crypto::DatabaseIndexCopyPath(indexPath), key, iv);
    if (copy.state == IndexState::Unreadable)
        return {PasswordVerdict::IndexUnreadable, UnreadableIndexMessage(*copy.error)};
    const std::vector<KeyedFile> files = HoldingFilesInUse(inUse);
    if (std::any_of(files.begin(), files.end(),
                    [&](const KeyedFile& file) { return file.opens(key); }))
        return {PasswordVerdict::Accepted, {}};
    if (earlierProof && crypto::EarlierProofOpens(crypto::PasswordProofPath(indexPath), key))
        return AcceptedNaming(files, key);
    // An empty index beside a copy that holds records is no first start, and the copy proves
    // nothing: putting it back is the repair's to offer once a key is proved.
    const bool copyHolds = copy.state == IndexState::Accepts || copy.state == IndexState::Rejects;
    if (files.empty() && !earlierProof && !copyHolds)
        return {PasswordVerdict::FirstStart, {}};
    return RefusedNaming(files, earlierProof ? crypto::PasswordProofPath(indexPath) : "");
}

// Whether the installation has had a proof of this build's: its identity, made with the first,
// is there (or can't be looked at).
bool HasIdentity(const std::string& proofPath) {
    int err = 0;
    return platform::TryStat(crypto::InstallationIdentityPath(proofPath), &err) || err != ENOENT;
}

} // namespace

bool DatabaseIndexAcceptsKey(std::string_view plainIndex) {
    // An earlier build's index reads whole once start-up has converted it, after the password.
    return crypto::DatabaseIndexReadsWhole(plainIndex) ||
           crypto::ConvertedDatabaseIndex(plainIndex).has_value();
}

PasswordTestResult TestPasswordKey(const std::string& indexPath, const crypto::FileKey& key,
                                   const crypto::Iv& iv, const KeyedFilesInUse& inUse,
                                   bool broughtUp) {
    const std::string proofPath = crypto::PasswordProofPath(indexPath);
    crypto::PasswordProofFile proof;
    try {
        proof = crypto::ReadPasswordProof(proofPath);
    } catch (const platform::FileError& error) {
        // Never passed over for what else is stored: it may be the one thing that tells.
        return ProofDamaged(CantReadText(error));
    }
    const bool hadOne = broughtUp || HasIdentity(proofPath);
    switch (proof.form) {
    case crypto::ProofForm::Sealed:
        return SealedProofVerdict(indexPath, proof, key, inUse);
    case crypto::ProofForm::Missing:
        if (hadOne)
            return ProofDamaged("The password proof " + proofPath + " is missing.");
        return VerdictWithoutProof(indexPath, key, iv, inUse, false);
    case crypto::ProofForm::Empty:
        return VerdictWithoutProof(indexPath, key, iv, inUse, false);
    case crypto::ProofForm::Earlier:
        break;
    }
    // An earlier build's form, or a proof spoilt: only the bring-up reads the former.
    if (hadOne)
        return ProofDamaged(ui::DamagedFileText(proofPath));
    return VerdictWithoutProof(indexPath, key, iv, inUse, true);
}

void KeepPasswordProof(const std::string& indexPath, const crypto::FileKey& key) {
    const std::string proof = crypto::PasswordProofPath(indexPath);
    if (!crypto::PasswordProofOpens(proof, key))
        crypto::StorePasswordProof(proof, key);
}

IndexRepair DatabaseIndexRepairUnder(const std::string& indexPath, const crypto::FileKey& key,
                                     const crypto::Iv& iv) {
    IndexReading index = ReadIndexUnder(indexPath, key, iv);
    if (index.state == IndexState::Accepts)
        return {IndexRepairOffer::None, KindsNotHereText(index.ofKindsNotHere)};
    IndexReading copy = ReadIndexUnder(crypto::DatabaseIndexCopyPath(indexPath), key, iv);
    if (copy.state == IndexState::Accepts)
        return {IndexRepairOffer::PutBackCopy, DamagedIndexQuestion(indexPath, index)};
    if (const IndexReading* source = SalvageSource(index, copy))
        return {IndexRepairOffer::KeepWholeRecords,
                BothDamagedQuestion(indexPath, index, copy, *source)};
    switch (index.state) {
    case IndexState::Missing:
        return {IndexRepairOffer::Missing, {}};
    case IndexState::Unreadable:
        return {IndexRepairOffer::Unreadable, UnreadableIndexMessage(*index.error)};
    case IndexState::Empty:
        if (copy.state == IndexState::Unreadable)
            return {IndexRepairOffer::Unreadable, UnreadableIndexMessage(*copy.error)};
        return {};
    case IndexState::Accepts:
    case IndexState::Rejects:
        break;
    }
    return {IndexRepairOffer::NotUnderKey,
            ui::DamagedFileText(indexPath) +
                "\n\nThe password proof shows that your password is right, but neither the "
                "Database Index nor its copy opens under it. Darirudizi will close without "
                "changing anything. Restore the files from a backup, or start Darirudizi again "
                "and use RESET on the password screen to start afresh."};
}

bool OfferDatabaseIndexCopy(const std::string& indexPath, const IndexRepair& damaged,
                            ui::Prompter& prompter) {
    if (prompter.askYesNo(damaged.question, ui::Icon::Warning) != ui::Answer::Yes)
        return false;
    try {
        crypto::PutBackDatabaseIndexCopy(indexPath);
        return true;
    } catch (const platform::FileError& error) {
        prompter.error("The copy could not be put back in place of the Database Index:\n\n" +
                       error.path() + "\n\n" + ui::ReasonText(error.causeName()) +
                       "\n\nNothing has been changed.");
        return false;
    }
}

bool OfferWholeDatabaseIndexRecords(const std::string& indexPath, const crypto::FileKey& key,
                                    const crypto::Iv& iv, const IndexRepair& damaged,
                                    ui::Prompter& prompter, std::time_t now) {
    if (prompter.askYesNo(damaged.question, ui::Icon::Warning) != ui::Answer::Yes)
        return false;
    const std::string copyPath = crypto::DatabaseIndexCopyPath(indexPath);
    IndexReading index = ReadIndexUnder(indexPath, key, iv);
    IndexReading copy = ReadIndexUnder(copyPath, key, iv);
    IndexReading* source = SalvageSource(index, copy);
    if (!source)
        return false; // changed since the question; the password test runs again
    std::string& records = source->salvage.wholeRecords;
    try {
        // Nothing the damaged files hold is lost: they are copied aside before anything is written.
        for (const std::string& path : {indexPath, copyPath})
            if (platform::TryStat(path))
                platform::CopyFileAtomically(path, NameAside(path, kDamagedLabel, now));
        crypto::StoreDatabaseIndex({indexPath, key, iv, crypto::StoreCall{}}, records);
        Erase(records);
        return true;
    } catch (const platform::FileError& error) {
        Erase(records);
        prompter.error("The records that read whole could not be kept as the Database Index:\n\n" +
                       error.path() + "\n\n" + ui::ReasonText(error.causeName()) +
                       "\n\nThe Database Index has not been changed.");
        return false;
    }
}

void OfferDatabaseIndexRepair(const std::string& indexPath, const crypto::FileKey& key,
                              const crypto::Iv& iv, ui::Prompter& prompter, std::time_t now) {
    const IndexRepair repair = DatabaseIndexRepairUnder(indexPath, key, iv);
    switch (repair.offer) {
    case IndexRepairOffer::PutBackCopy:
        OfferDatabaseIndexCopy(indexPath, repair, prompter);
        return;
    case IndexRepairOffer::KeepWholeRecords:
        OfferWholeDatabaseIndexRecords(indexPath, key, iv, repair, prompter, now);
        return;
    case IndexRepairOffer::None:
    case IndexRepairOffer::Missing:
    case IndexRepairOffer::Unreadable:
    case IndexRepairOffer::NotUnderKey:
        break;
    }
    prompter.error(ui::DamagedFileText(indexPath));
}

} // namespace session
