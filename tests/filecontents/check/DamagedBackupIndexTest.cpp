// A Backup Index that does not read whole, or reads whole but does not fit its Backup File, met by
// every operation that reads a store through it: the removal and the renewal, which rewrite the
// store, the add, which appends to it, and the restore, which takes a copy from it. Each names the
// index once, as damaged, and leaves every stored file as it was.

#include "CheckFixture.h"
#include "crypto/FileDigest.h"
#include "filecontents/add/AddFiles.h"
#include "filecontents/check/RestoreFile.h"
#include "filecontents/check/UpdateEntry.h"
#include "filecontents/remove/RemovalRun.h"
#include "support/RecordingProgressRef.h"
#include "ui/CommandGuard.h"
#include "ui/FailureText.h"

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

} // namespace

TEST(DamagedBackupIndex, NoOperationWritesOrRestoresFromIt) {
    const struct {
        const char* what;
        std::function<void(CheckFixture&)> damage;
    } damages[] = {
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
        // A spoilt block that spans a line end merges two lines: the first keeps the start of its
        // path, the garbage lands in it, and the fields are the second's.
        {"a merged line",
         [](CheckFixture& f) {
             RewriteLines(f, [](std::vector<std::string>& lines) {
                 lines[0] = lines[0].substr(0, lines[0].find('\x7F') - 1) + "\xC3\xA9\xE2\x82\xAC" +
                            lines[1].substr(lines[1].find('\x7F') - 1);
                 lines.erase(lines.begin() + 1);
             });
         }},
        {"a deleted line",
         [](CheckFixture& f) {
             RewriteLines(f, [](std::vector<std::string>& lines) { lines.erase(lines.begin()); });
         }},
        {"a swapped pair",
         [](CheckFixture& f) {
             RewriteLines(f,
                          [](std::vector<std::string>& lines) { std::swap(lines[0], lines[1]); });
         }},
        {"bytes in front of the Backup File",
         [](CheckFixture& f) {
             const std::string path = f.backupAccess().store.filePath;
             WriteFile(path, std::string(16, '\0') + ReadFile(path));
         }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        CheckFixture f;
        std::vector<std::string> files;
        // Sizes whose copies end at different points of their last blocks.
        const std::pair<char, size_t> sizes[] = {{'a', 40}, {'b', 25}, {'c', 70}};
        for (const auto& [name, size] : sizes) {
            files.push_back(f.tree + "/" + name);
            WriteFile(files.back(), std::string(size, name));
        }
        f.makeDatabase(files, crypto::DigestAlgorithm::Md5);
        const std::string digest = crypto::DigestFile(files[1], crypto::DigestAlgorithm::Md5).hex;
        WriteFile(files[1], "changed since it was listed");
        damage.damage(f);
        const std::string damaged = ui::DamagedFileText(f.backupAccess().store.indexPath);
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
            {"restore",
             [&] {
                 RestoreRequest request;
                 request.databasePath = f.database;
                 request.filePath = files[1];
                 request.action = ChangedFileAction::Delete;
                 request.expectedDigest = digest;
                 RestoreWithMessages(request, f.restoreEnvironment(), RestorePlace::CheckAllFiles);
             },
             damaged},
        };
        for (const auto& operation : operations) {
            SCOPED_TRACE(operation.what);
            const std::map<std::string, std::string> before = f.fileBytes();
            f.prompter.clear();
            operation.run();
            EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{operation.said});
            EXPECT_TRUE(f.fileBytes() == before) << "a stored file was written";
        }
    }
}
