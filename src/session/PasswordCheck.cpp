#include "session/PasswordCheck.h"

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/PasswordProof.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/FileTime.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "session/PasswordReset.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <optional>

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
std::optional<platform::FileFacts> HoldingFile(const std::string& path) {
    std::optional<platform::FileFacts> facts = platform::TryStat(path);
    if (!facts || !facts->isRegular() || facts->size == 0)
        return std::nullopt;
    return facts;
}

// A damaged index kept aside opens under the key its records that read whole show.
bool KeptIndexOpens(const std::string& path, const crypto::FileKey& key) {
    const IndexReading reading = ReadIndexUnder(path, key, crypto::IndexIv());
    return reading.state == IndexState::Accepts ||
           (reading.state == IndexState::Rejects && reading.salvage.showsTheRightKey());
}

// A backup index opens under the key that makes a line of it read as its writer wrote it (one
// spoilt line leaves the others whole; under another key none is).
bool BackupIndexOpens(const std::string& path, const crypto::FileKey& key) {
    try {
        std::string text =
            crypto::DecryptToMemory(path, key, crypto::BackupIv(path), crypto::StoreCall{}).text;
        const std::vector<std::string_view> lines = platform::SplitLines(text);
        const bool opens = std::any_of(lines.begin(), lines.end(), [](std::string_view line) {
            return crypto::ParseBackupIndexEntry(line).has_value();
        });
        Erase(text);
        return opens;
    } catch (const platform::FileError&) {
        return false;
    }
}

int64_t LastWriteSeconds(const platform::FileFacts& facts) {
    int64_t written = 0;
    uint32_t nanoseconds = 0;
    platform::FileTimeToUnix(facts.lastWrite, written, nanoseconds);
    return written;
}

// A file kept in the index's folder that a key can be tested on, and when it was written.
struct KeptFile {
    KeyedFile keyed;
    bool damagedIndex = false; // an index set aside; otherwise a backup index
    platform::FileTime written;
};

// For an installation without a password proof: the files kept in the index's folder that a key
// can be tested on, written since the last reset: the damaged indexes set aside and the backup
// indexes. A reset stamped later than now (made while the clock was ahead) gives no time to go by.
std::vector<KeptFile> KeptFilesBeside(const std::string& indexPath) {
    const std::string folder(platform::DirName(indexPath));
    std::vector<std::string> names;
    try {
        names = platform::NamesInFolder(folder);
    } catch (const platform::FileError&) {
        return {};
    }
    const std::string copyPath = crypto::DatabaseIndexCopyPath(indexPath);
    const std::time_t now = std::time(nullptr);
    std::optional<std::time_t> reset;
    for (const std::string& name : names)
        if (const auto time = TimeAside(name, indexPath, kResetLabel); time && *time <= now)
            reset = std::max(reset.value_or(*time), *time);
    std::vector<KeptFile> kept;
    for (const std::string& name : names) {
        const std::string path = platform::InFolder(folder, name);
        const bool damagedIndex = TimeAside(name, indexPath, kDamagedLabel).has_value() ||
                                  TimeAside(name, copyPath, kDamagedLabel).has_value();
        if (!damagedIndex && !crypto::IsBackupIndexName(name))
            continue;
        const std::optional<platform::FileFacts> facts = HoldingFile(path);
        if (!facts)
            continue;
        if (reset && LastWriteSeconds(*facts) <= *reset)
            continue; // under the key the reset gave up
        const auto opens = damagedIndex ? KeptIndexOpens : BackupIndexOpens;
        kept.push_back(
            {{path, [path, opens](const crypto::FileKey& key) { return opens(path, key); }},
             damagedIndex,
             facts->lastWrite});
    }
    return kept;
}

// Whether a kept file shows the key in force. A password change re-keys the backup indexes and
// the files in use, not the indexes set aside: one of those is under the key in force only when
// it was set aside after every file in use was last written (a later change would have written
// them again).
bool ShowsTheKeyInForce(const KeptFile& kept, const std::vector<platform::FileTime>& inUseWritten,
                        const crypto::FileKey& key) {
    if (kept.damagedIndex &&
        std::any_of(inUseWritten.begin(), inUseWritten.end(), [&](platform::FileTime written) {
            return written.value >= kept.written.value;
        }))
        return false;
    return kept.keyed.opens(key);
}

// A stored file is whole cipher blocks: one of another size is cut or spoilt, and opens under no
// key, whatever the password.
bool OpensUnderNoKey(const std::string& path) {
    const std::optional<platform::FileFacts> facts = HoldingFile(path);
    return facts && facts->size % 16 != 0;
}

bool IsTextByte(uint8_t byte) {
    // The records' field separator (DEL) counts with the printable characters.
    return (byte >= 0x20 && byte <= 0x7f) || byte == '\t' || byte == '\n' || byte == '\r';
}

// Whether the key wrote a file in use that is spoilt in place. The files in use hold text, and a
// spoilt byte reaches only its own block and the next; under the key that wrote the file the other
// blocks still read as text. A block of noise reads as text about once in four million, so at
// least half the blocks of the file's head, and two at least, show the key.
bool KeyShowsThrough(const KeyedFile& file, const crypto::FileKey& key) {
    if (!file.iv)
        return false;
    try {
        const platform::OpenedFile opened = platform::OpenRegularForRead(file.path);
        std::vector<uint8_t> head(64 * 1024);
        const size_t blocks =
            platform::ReadFull(opened.fd.get(), head.data(), head.size(), file.path) / 16;
        crypto::DecryptInPlace(head.data(), blocks, key, *file.iv, crypto::EndRule::WholeBlocks);
        size_t text = 0;
        for (size_t block = 0; block < blocks; ++block) {
            const auto begin = head.begin() + static_cast<std::ptrdiff_t>(block * 16);
            text += std::all_of(begin, begin + 16, IsTextByte) ? 1 : 0;
        }
        std::fill(head.begin(), head.end(), uint8_t{0});
        return text >= 2 && 2 * text >= blocks;
    } catch (const platform::FileError&) {
        return false;
    }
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

// What is kept to tell the key in force where the files in use don't: nothing at all, or whether
// the key is the one.
struct KeptProof {
    bool anything = false;
    bool showsTheKey = false;
};

// The password proof tells the key in force; an empty one, left by the reset, tells that no key is
// proved since. Only where there is none (an installation that no start of this build has seen
// accept a key) do the files kept beside the index stand in for it, by their times, and a file in
// use spoilt in place through which the key shows.
KeptProof ProofOfTheKeyInForce(const std::string& indexPath, const crypto::FileKey& key,
                               const std::vector<KeyedFile>& inUse,
                               const std::vector<platform::FileTime>& inUseWritten) {
    const std::string proof = crypto::PasswordProofPath(indexPath);
    int err = 0;
    const std::optional<platform::FileFacts> facts = platform::TryStat(proof, &err);
    if (facts || err != ENOENT) {
        if (facts && facts->isRegular() && facts->size == 0)
            return {};
        return {true, crypto::PasswordProofOpens(proof, key)};
    }
    if (std::any_of(inUse.begin(), inUse.end(),
                    [&](const KeyedFile& file) { return KeyShowsThrough(file, key); }))
        return {true, true};
    const std::vector<KeptFile> kept = KeptFilesBeside(indexPath);
    return {!kept.empty(), std::any_of(kept.begin(), kept.end(), [&](const KeptFile& file) {
                return ShowsTheKeyInForce(file, inUseWritten, key);
            })};
}

// The verdict on an empty index (whose copy holds no records): a first start only where nothing
// else is stored under a password. A key that opens none of the files in use but that the proof
// of the key in force shows is the right one: the files in use are damaged, and named. A key
// refused while a file in use opens under no key names that file too, so the right password is
// never sent back without a word.
PasswordTestResult EmptyIndexVerdict(const std::string& indexPath, const crypto::FileKey& key,
                                     const KeyedFilesInUse& inUse) {
    // The files in use are under the key in force whenever they hold anything (a password
    // change re-keys them, a reset empties them).
    std::vector<KeyedFile> files;
    std::vector<platform::FileTime> written;
    if (inUse)
        for (KeyedFile& file : inUse())
            if (const std::optional<platform::FileFacts> facts = HoldingFile(file.path)) {
                written.push_back(facts->lastWrite);
                files.push_back(std::move(file));
            }
    if (std::any_of(files.begin(), files.end(),
                    [&](const KeyedFile& file) { return file.opens(key); }))
        return {PasswordVerdict::Accepted, {}};
    const KeptProof proof = ProofOfTheKeyInForce(indexPath, key, files, written);
    if (files.empty() && !proof.anything)
        return {PasswordVerdict::FirstStart, {}};
    std::vector<std::string> damaged;
    for (const KeyedFile& file : files)
        if (proof.showsTheKey || OpensUnderNoKey(file.path))
            damaged.push_back(file.path);
    if (!proof.showsTheKey && OpensUnderNoKey(crypto::PasswordProofPath(indexPath)))
        damaged.push_back(crypto::PasswordProofPath(indexPath));
    return {proof.showsTheKey ? PasswordVerdict::Accepted : PasswordVerdict::Rejected,
            DamagedFilesText(damaged)};
}

} // namespace

bool DatabaseIndexAcceptsKey(std::string_view plainIndex) {
    // An earlier build's index reads whole once start-up has converted it, after the password.
    return crypto::DatabaseIndexReadsWhole(plainIndex) ||
           crypto::ConvertedDatabaseIndex(plainIndex).has_value();
}

PasswordTestResult TestPasswordKey(const std::string& indexPath, const crypto::FileKey& key,
                                   const crypto::Iv& iv, const KeyedFilesInUse& inUse) {
    IndexReading index = ReadIndexUnder(indexPath, key, iv);
    if (index.state == IndexState::Accepts)
        return {PasswordVerdict::Accepted, KindsNotHereText(index.ofKindsNotHere)};
    const std::string copyPath = crypto::DatabaseIndexCopyPath(indexPath);
    IndexReading copy = ReadIndexUnder(copyPath, key, iv);
    if (copy.state == IndexState::Accepts)
        return {PasswordVerdict::IndexDamaged, DamagedIndexQuestion(indexPath, index)};
    if (const IndexReading* source = SalvageSource(index, copy))
        return {PasswordVerdict::IndexAndCopyDamaged,
                BothDamagedQuestion(indexPath, index, copy, *source)};
    switch (index.state) {
    case IndexState::Missing:
        return {PasswordVerdict::IndexMissing, {}};
    case IndexState::Unreadable:
        return {PasswordVerdict::IndexUnreadable, UnreadableIndexMessage(*index.error)};
    case IndexState::Empty:
        // An empty index beside a copy that holds records is not a first start.
        if (copy.state == IndexState::Unreadable)
            return {PasswordVerdict::IndexUnreadable, UnreadableIndexMessage(*copy.error)};
        if (copy.state == IndexState::Rejects)
            return {PasswordVerdict::Rejected, {}};
        return EmptyIndexVerdict(indexPath, key, inUse);
    case IndexState::Accepts:
    case IndexState::Rejects:
        break;
    }
    return {PasswordVerdict::Rejected, {}};
}

void KeepPasswordProof(const std::string& indexPath, const crypto::FileKey& key) {
    const std::string proof = crypto::PasswordProofPath(indexPath);
    if (!crypto::PasswordProofOpens(proof, key))
        crypto::StorePasswordProof(proof, key);
}

bool OfferDatabaseIndexCopy(const std::string& indexPath, const PasswordTestResult& damaged,
                            ui::Prompter& prompter) {
    if (prompter.askYesNo(damaged.reason, ui::Icon::Warning) != ui::Answer::Yes)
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
                                    const crypto::Iv& iv, const PasswordTestResult& damaged,
                                    ui::Prompter& prompter, std::time_t now) {
    if (prompter.askYesNo(damaged.reason, ui::Icon::Warning) != ui::Answer::Yes)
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
    const PasswordTestResult result = TestPasswordKey(indexPath, key, iv);
    switch (result.verdict) {
    case PasswordVerdict::IndexDamaged:
        OfferDatabaseIndexCopy(indexPath, result, prompter);
        return;
    case PasswordVerdict::IndexAndCopyDamaged:
        OfferWholeDatabaseIndexRecords(indexPath, key, iv, result, prompter, now);
        return;
    case PasswordVerdict::Accepted:
    case PasswordVerdict::FirstStart:
    case PasswordVerdict::Rejected:
    case PasswordVerdict::IndexMissing:
    case PasswordVerdict::IndexUnreadable:
        break;
    }
    prompter.error(ui::DamagedFileText(indexPath));
}

} // namespace session
