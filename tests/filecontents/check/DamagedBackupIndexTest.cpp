// A Backup Index that does not read whole, or reads whole but is not the one written with its
// Backup File, and a Backup File or Backup Seal spoilt at its end, met by every operation that
// reads a store through it: the removal and the renewal, which rewrite the store, the add, which
// appends to it, the password change, which re-keys it, and the restore, which takes a copy from
// it. Each names the damaged file once and leaves every stored file as it was; only the restore of
// a copy that still gives the digest its database records goes ahead, proved by that digest.

#include "CheckFixture.h"
#include "crypto/FileDigest.h"
#include "crypto/PasswordChange.h"
#include "filecontents/add/AddFiles.h"
#include "filecontents/check/RestoreFile.h"
#include "filecontents/check/UpdateEntry.h"
#include "filecontents/remove/RemovalRun.h"
#include "session/PasswordChangeKinds.h"
#include "support/BackupCopies.h"
#include "support/RecordingProgressRef.h"
#include "ui/CommandGuard.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <unistd.h>

using namespace checktest;
using namespace filecontents;
using namespace testsupport;

namespace {

// The stored index, under the right key, with the stored length and size of its first copy (48
// and 40 as written) written as given.
void RewriteFirstCopy(CheckFixture& f, const std::string& lengthAndSize) {
    const crypto::BackupStore store = f.backupAccess().store;
    std::string text = f.backupIndexText(f.backupNumber);
    const std::string written = "\x7F"
                                "48.00\x7F"
                                "40\r\n";
    const size_t at = text.find(written);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, written.size(), "\x7F" + lengthAndSize + "\r\n");
    crypto::EncryptFromMemory(store.indexPath, text, f.key, store.iv);
}

// The stored index, under the right key, with its lines (each with its line end) as change
// leaves them.
void RewriteLines(CheckFixture& f, const std::function<void(std::vector<std::string>&)>& change) {
    const crypto::BackupStore store = f.backupAccess().store;
    const std::string text = f.backupIndexText(f.backupNumber);
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start) + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    change(lines);
    std::string changed;
    for (const std::string& line : lines)
        changed += line;
    crypto::EncryptFromMemory(store.indexPath, changed, f.key, store.iv);
}

// The line as it stands with its stored length and size each moved by delta bytes: it still reads
// whole, as its length still fits its size.
std::string MovedLine(const std::string& line, int64_t delta) {
    const std::optional<crypto::BackupIndexEntry> entry = crypto::ParseBackupIndexEntry(line);
    EXPECT_TRUE(entry) << line;
    crypto::BackupIndexEntry moved = *entry;
    moved.storedLength += delta;
    moved.size += delta;
    return crypto::FormatBackupIndexEntry(moved);
}

// Each file of a store: its name, the letter of its copy and its size.
struct StoredFile {
    char name;
    char letter;
    size_t size;
};
using StoreLayout = std::array<StoredFile, 3>;
// Sizes whose copies end at different points of their last blocks.
constexpr StoreLayout kEncrypted{{{'a', 'N', 40}, {'b', 'N', 25}, {'c', 'N', 70}}};

// The database of the layout's files, each copied into its store by a run of its own. The files
// are named so that each line of the index ends a cipher block, where a cut leaves an index that
// reads whole. Returns the files.
std::vector<std::string> MakeStore(CheckFixture& f, const StoreLayout& layout) {
    std::vector<std::string> files;
    size_t indexLength = 0;
    for (const StoredFile& file : layout) {
        std::string path = f.tree + "/" + file.name;
        const auto lineLength = [&] {
            return crypto::FormatBackupIndexEntry(
                       {path, file.letter,
                        crypto::BackupCopyEncoder::StoredLength(file.letter, file.size), file.size})
                .size();
        };
        while ((indexLength + lineLength()) % 16 != 0)
            path += file.name;
        indexLength += lineLength();
        WriteFile(path, std::string(file.size, file.name));
        files.push_back(path);
    }
    f.makeDatabase(files, crypto::DigestAlgorithm::Md5, 0);
    for (size_t i = 0; i < files.size(); ++i)
        StoreBackupCopy(f.backupAccess(), files[i], layout[i].letter);
    return files;
}

} // namespace

TEST(DamagedBackupIndex, NoOperationWritesOrRestoresFromIt) {
    // A spoilt block that spans a line end merges two lines: the first keeps the start of its
    // path, the garbage lands in it, and the fields are the second's.
    const auto mergeLines = [](CheckFixture& f) {
        RewriteLines(f, [](std::vector<std::string>& lines) {
            lines[0] = lines[0].substr(0, lines[0].find('\x7F') - 1) + "\xC3\xA9\xE2\x82\xAC" +
                       lines[1].substr(lines[1].find('\x7F') - 1);
            lines.erase(lines.begin() + 1);
        });
    };
    // 16 bytes of the first copy's length given to the second's: where the first copy carries no
    // tail, nothing in the Backup File tells.
    const auto moveLength = [](CheckFixture& f) {
        RewriteLines(f, [](std::vector<std::string>& lines) {
            lines[0] = MovedLine(lines[0], -16);
            lines[1] = MovedLine(lines[1], 16);
        });
    };
    const auto swapPair = [](CheckFixture& f) {
        RewriteLines(f, [](std::vector<std::string>& lines) { std::swap(lines[0], lines[1]); });
    };
    // Saved before two more files are added with their copies, each through its database's
    // commit, and put back.
    const auto olderPair = [](CheckFixture& f) {
        const crypto::BackupStore store = f.backupAccess().store;
        const std::string index = ReadFile(store.indexPath);
        const std::string seal = ReadFile(store.sealPath);
        for (const char* name : {"d", "e"}) {
            const std::string added = f.tree + "/" + name;
            WriteFile(added, std::string(37, name[0]));
            RecordingProgress window;
            filecontents::AddSpecificFile({f.database, '0'}, added, window, f.store(), f.settings);
        }
        EXPECT_GT(crypto::ReadBackupIndexText(f.backupAccess()).size(),
                  crypto::DecryptBytes(index, f.key, store.iv).size());
        WriteFile(store.indexPath, index);
        WriteFile(store.sealPath, seal);
    };
    // Every stored file of the same earlier commit put back, the database and the Database
    // Index with the store's index and seal, beside the Backup File of a later one.
    const auto olderSet = [](CheckFixture& f) {
        const std::string backupFile = f.backupAccess().store.filePath.substr(f.root.size() + 1);
        const std::string tree = f.tree.substr(f.root.size() + 1) + "/";
        const auto stored = [&](const std::string& name) {
            return name != backupFile && !name.starts_with(tree);
        };
        const std::map<std::string, std::string> earlier = f.fileBytes();
        for (const char* name : {"d", "e"}) {
            const std::string added = f.tree + "/" + name;
            WriteFile(added, std::string(37, name[0]));
            RecordingProgress window;
            filecontents::AddSpecificFile({f.database, '0'}, added, window, f.store(), f.settings);
        }
        for (const auto& [name, bytes] : f.fileBytes())
            if (stored(name) && !earlier.contains(name))
                std::filesystem::remove(f.root + "/" + name);
        for (const auto& [name, bytes] : earlier)
            if (stored(name))
                WriteFile(f.root + "/" + name, bytes);
    };
    enum class Named { Index, BackupFile, Seal, BytesBehind };
    struct Damage {
        std::string what;
        std::function<void(CheckFixture&)> damage;
        StoreLayout layout = kEncrypted;
        Named named = Named::Index;
    };
    std::vector<Damage> damages{
        // The cipher byte 16 in front of the first digit of the first line's stored length: the
        // length shrinks from 48 to 28, and the block before it, in the path, is spoilt.
        {"a byte flipped",
         [](CheckFixture& f) {
             const std::string path = f.backupAccess().store.indexPath;
             const size_t digit = f.backupIndexText(f.backupNumber).find("\x7FN\x7F") + 3;
             std::string bytes = ReadFile(path);
             bytes[digit - 16] ^= '4' ^ '2';
             WriteFile(path, bytes);
         }},
        {"a length that no copy of its size takes",
         [](CheckFixture& f) {
             RewriteFirstCopy(f, "64.00\x7F"
                                 "40");
         }},
        {"copies beyond the end of the Backup File",
         [](CheckFixture& f) {
             RewriteFirstCopy(f, "64.00\x7F"
                                 "50");
         }},
        // Lines that read whole but no longer place the copies where the Backup File holds them.
        {"a merged line", mergeLines},
        {"a merged line of a plain store",
         mergeLines,
         {{{'a', 'P', 40}, {'b', 'P', 25}, {'c', 'P', 70}}}},
        {"a deleted line",
         [](CheckFixture& f) {
             RewriteLines(f, [](std::vector<std::string>& lines) { lines.erase(lines.begin()); });
         }},
        {"a swapped pair", swapPair},
        {"a swapped pair of equal lengths",
         swapPair,
         {{{'a', 'N', 40}, {'b', 'N', 40}, {'c', 'N', 70}}}},
        {"a length moved in a plain store",
         moveLength,
         {{{'a', 'P', 48}, {'b', 'P', 25}, {'c', 'P', 70}}}},
        {"a length moved in a store of whole blocks",
         moveLength,
         {{{'a', 'N', 48}, {'b', 'N', 25}, {'c', 'N', 70}}}},
        {"a length moved in a mixed store",
         moveLength,
         {{{'a', 'P', 48}, {'b', 'N', 25}, {'c', 'P', 70}}}},
        {"bytes in front of the Backup File",
         [](CheckFixture& f) {
             const std::string path = f.backupAccess().store.filePath;
             WriteFile(path, std::string(16, '\0') + ReadFile(path));
         },
         kEncrypted, Named::BackupFile},
        // The three ends a disk or a crash spoils: each names its own file.
        {"a byte flipped in the last 32 bytes of the Backup File",
         [](CheckFixture& f) {
             const std::string path = f.backupAccess().store.filePath;
             std::string bytes = ReadFile(path);
             bytes[bytes.size() - 20] ^= 0x01;
             WriteFile(path, bytes);
         },
         kEncrypted, Named::BackupFile},
        {"the Backup File one block short",
         [](CheckFixture& f) {
             const std::string path = f.backupAccess().store.filePath;
             const std::string bytes = ReadFile(path);
             WriteFile(path, bytes.substr(0, bytes.size() - 16));
         },
         kEncrypted, Named::BackupFile},
        // The index and its seal of an earlier commit put back beside the Backup File and the
        // database of a later one: the copies behind their end are no unfinished append.
        {"an older index and seal put back beside later copies", olderPair, kEncrypted},
        {"an older index and seal of a plain store put back beside later copies",
         olderPair,
         {{{'a', 'P', 40}, {'b', 'P', 25}, {'c', 'P', 70}}}},
        // The same set of an earlier commit, the database with it: the copies behind the end
        // are no unfinished append either, as no add was under way.
        {"an older set put back whole beside later copies", olderSet, kEncrypted,
         Named::BytesBehind},
        {"an older set of a plain store put back whole beside later copies",
         olderSet,
         {{{'a', 'P', 40}, {'b', 'P', 25}, {'c', 'P', 70}}},
         Named::BytesBehind},
        {"the Backup Seal empty",
         [](CheckFixture& f) { WriteFile(f.backupAccess().store.sealPath, ""); }, kEncrypted,
         Named::Seal},
    };
    // The encrypted index cut short at each of its blocks, as a crash or a copy cut short leaves
    // it: where the cut falls behind a line end, the rest reads whole.
    const size_t indexBytes = [&] {
        CheckFixture f;
        MakeStore(f, kEncrypted);
        return ReadFile(f.backupAccess().store.indexPath).size();
    }();
    for (size_t cut = 0; cut < indexBytes; cut += 16)
        damages.push_back(
            {"the index cut to " + std::to_string(cut) + " bytes", [cut](CheckFixture& f) {
                 const std::string path = f.backupAccess().store.indexPath;
                 WriteFile(path, ReadFile(path).substr(0, cut));
             }});
    const auto layout1Size = [](const Damage& damage) { return damage.layout[1].size; };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        CheckFixture f;
        const std::vector<std::string> files = MakeStore(f, damage.layout);
        const std::string digest = crypto::DigestFile(files[1], crypto::DigestAlgorithm::Md5).hex;
        WriteFile(files[1], "changed since it was listed");
        const crypto::BackupStore backup = f.backupAccess().store;
        const auto original =
            crypto::FindBackupCopy(crypto::ReadBackupIndex(f.backupAccess()), files[1]);
        ASSERT_TRUE(original);
        const std::string copyBytes =
            ReadFile(backup.filePath).substr(original->offset, original->entry.storedLength);
        damage.damage(f);
        const std::string damaged =
            damage.named == Named::BytesBehind
                ? crypto::BytesBehindCopiesText(backup)
                : ui::DamagedFileText(damage.named == Named::Index        ? backup.indexPath
                                      : damage.named == Named::BackupFile ? backup.filePath
                                                                          : backup.sealPath);
        // b's copy is intact where the index, read whole, still places it where the Backup File
        // still holds its bytes: then the restore is proved by its digest.
        bool copyIntact = false;
        try {
            const auto copy = crypto::FindBackupCopy(
                crypto::WholeBackupIndex(backup, f.backupIndexText(f.backupNumber), std::nullopt),
                files[1]);
            const std::string file = ReadFile(backup.filePath);
            copyIntact = copy && copy->offset == original->offset &&
                         copy->entry.storedLength == original->entry.storedLength &&
                         file.size() >= copy->offset + copy->entry.storedLength &&
                         file.substr(copy->offset, copy->entry.storedLength) == copyBytes;
        } catch (const std::exception&) {
        }
        const session::StoreContext store = f.store();
        const struct {
            const char* what;
            std::function<void()> run;
            std::string said;
        } operations[] = {
            {"removal of one entry",
             [&] {
                 RemovalCommand first;
                 first.test = [](const ListedLine& line, const CriterionContext&) {
                     return line.number == 0 ? Verdict::Match : Verdict::NoMatch;
                 };
                 first.summary = [](int64_t, ui::Prompter& prompter) {
                     prompter.inform("removed");
                 };
                 RecordingProgress window;
                 RunRemoval({{f.database, f.database},
                             3,
                             store,
                             Installation::Copies(),
                             [&](const std::string&) {
                                 return std::make_unique<RecordingProgressRef>(window);
                             },
                             nullptr,
                             {}},
                            first);
             },
             "No files were removed from " + f.database + ".\n" + damaged},
            {"update with the copy renewed",
             [&] {
                 crypto::PlainCopy updated = crypto::PlainCopy::Create(f.database + ".plain", 0);
                 updated.append(f.databaseText());
                 ui::NoStatusBar status;
                 CommitEntryUpdate(
                     {f.database, updated, files[1],
                      EntryUpdate::Renewal{f.backupAccess().store, crypto::kCopyEncrypted, {}}},
                     f.indexAccess(), f.prompter, status, {});
             },
             "The entry of " + files[1] +
                 " could not be updated; the database, its backup copies and the Database "
                 "Index are as they were.\n" +
                 damaged},
            {"add of a file with its copy",
             [&] {
                 const std::string added = f.tree + "/added";
                 WriteFile(added, "added");
                 RecordingProgress window;
                 // As the command runs it: what escapes is shown.
                 ui::RunReportingErrors(f.prompter, [&] {
                     filecontents::AddSpecificFile({f.database, '0'}, added, window, store,
                                                   f.settings);
                 });
                 ::unlink(added.c_str());
             },
             damaged},
            {"password change",
             [&] {
                 crypto::PasswordChangeSetup setup;
                 setup.paths = {f.backupFolder, f.scheduleFolder, f.installFolder};
                 session::FillPasswordChangeKinds(setup);
                 crypto::PasswordChangeUi ui;
                 ui.prompter = &f.prompter;
                 ui::RunReportingErrors(f.prompter, [&] {
                     crypto::ApplyPasswordChange(f.key, crypto::DeriveFileKey("another"), setup,
                                                 ui);
                 });
             },
             damaged},
            {"restore",
             [&] {
                 RestoreRequest request;
                 request.databasePath = f.database;
                 request.filePath = files[1];
                 request.action = ChangedFileAction::Delete;
                 request.expectedDigest = digest;
                 RestoreWithMessages(request, f.restoreEnvironment(), RestorePlace::CheckAllFiles);
             },
             copyIntact ? files[1] + " successfully restored." : damaged},
        };
        for (const auto& operation : operations) {
            SCOPED_TRACE(operation.what);
            std::map<std::string, std::string> before = f.fileBytes();
            f.prompter.clear();
            operation.run();
            EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{operation.said});
            if (copyIntact && std::string(operation.what) == "restore")
                before[files[1].substr(f.root.size() + 1)] = std::string(layout1Size(damage), 'b');
            EXPECT_TRUE(f.fileBytes() == before) << "a stored file was written";
        }
    }
}

// A store no build has sealed (an earlier build's) whose index has two lines swapped: its
// bring-up names the index, which no longer places the copies where the Backup File holds them,
// and leaves it unsealed. The restore then takes the copy from the wrong bytes, which do not give
// the recorded digest, and names the seal that is missing, never the Backup File, which holds
// the copies as written.
TEST(DamagedBackupIndex, ARestoreThroughAnIndexThatNoLongerFitsAnUnsealedStoreNamesTheIndex) {
    CheckFixture f;
    const std::vector<std::string> files = MakeStore(f, kEncrypted);
    const std::string digest = crypto::DigestFile(files[1], crypto::DigestAlgorithm::Md5).hex;
    WriteFile(files[1], "changed since it was listed");
    ASSERT_EQ(::unlink(f.backupAccess().store.sealPath.c_str()), 0);
    RewriteLines(f, [](std::vector<std::string>& lines) { std::swap(lines[0], lines[1]); });
    try {
        BringUpPlantedStore(f.backupAccess());
        ADD_FAILURE() << "brought up";
    } catch (const ui::DamagedFile& damaged) {
        EXPECT_EQ(damaged.path(), f.backupAccess().store.indexPath);
    }
    RestoreRequest request;
    request.databasePath = f.database;
    request.filePath = files[1];
    request.action = ChangedFileAction::Delete;
    request.expectedDigest = digest;
    const std::map<std::string, std::string> before = f.fileBytes();
    f.prompter.clear();
    RestoreWithMessages(request, f.restoreEnvironment(), RestorePlace::CheckAllFiles);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{crypto::MissingBackupSealText(
                                      f.backupAccess().store.sealPath)});
    EXPECT_TRUE(f.fileBytes() == before) << "a stored file was written";
}

// The index and seal of an earlier commit put back beside the database of a later one: the copy
// of a file added since lies behind their end, and its restore names the index, never saying that
// the file was not backed up.
TEST(DamagedBackupIndex, TheRestoreOfACopyAnOlderIndexNoLongerListsNamesTheIndex) {
    CheckFixture f;
    MakeStore(f, kEncrypted);
    const crypto::BackupStore store = f.backupAccess().store;
    const std::string index = ReadFile(store.indexPath);
    const std::string seal = ReadFile(store.sealPath);
    const std::string added = f.tree + "/d";
    WriteFile(added, std::string(37, 'd'));
    RecordingProgress window;
    filecontents::AddSpecificFile({f.database, '0'}, added, window, f.store(), f.settings);
    ASSERT_TRUE(crypto::FindBackupCopy(f.backupAccess(), added));
    const std::string digest = crypto::DigestFile(added, crypto::DigestAlgorithm::Md5).hex;
    WriteFile(added, "changed since it was listed");
    WriteFile(store.indexPath, index);
    WriteFile(store.sealPath, seal);

    RestoreRequest request;
    request.databasePath = f.database;
    request.filePath = added;
    request.action = ChangedFileAction::Delete;
    request.expectedDigest = digest;
    const std::map<std::string, std::string> before = f.fileBytes();
    f.prompter.clear();
    RestoreWithMessages(request, f.restoreEnvironment(), RestorePlace::CheckAllFiles);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{ui::DamagedFileText(store.indexPath)});
    EXPECT_TRUE(f.fileBytes() == before) << "a stored file was written";
}
