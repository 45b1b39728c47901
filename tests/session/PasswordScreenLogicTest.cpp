#include "crypto/BackupStore.h"
#include "crypto/EncryptedFile.h"
#include "crypto/PasswordChange.h"
#include "crypto/PasswordProof.h"
#include "crypto/StorePaths.h"
#include "schedule/StoredFilesInUse.h"
#include "session/MaskedPassword.h"
#include "session/PasswordCheck.h"
#include "session/PasswordReset.h"
#include "support/FailingRead.h"
#include "support/FixtureTree.h"
#include "support/LoggedPassRun.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "ui/FailureText.h"

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

using session::MaskedPassword;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::string kSeal = "0123456789abcdefABCDEF0123456789";

const std::string kDel = "\x7F";

std::string Record(const std::string& path, const std::string& seal) {
    return path + kDel + "D" + kDel + "30911853" + kDel + "-1354749440" + kDel + seal + kDel;
}

// A file-contents record: the path with "*" and the digest digit, then the backup number.
std::string ContentsRecord(const std::string& first, const std::string& number,
                           const std::string& times = "1" + kDel + "2" + kDel) {
    return first + kDel + number + kDel + times + kSeal + kDel;
}

} // namespace

TEST(DatabaseIndexPasswordTest, AcceptsOnlyWellFormedRecords) {
    struct Case {
        const char* what;
        std::string index;
        bool accepted;
    };
    const Case cases[] = {
        {"no line at all", "", true},
        {"one record", Record("/db/a", kSeal) + "\r\n", true},
        {"two records, last without a line end",
         Record("/db/a", kSeal) + "\r\n" + Record("/db/b", kSeal), true},
        {"seal of 31 characters", Record("/db/a", kSeal.substr(1)) + "\r\n", false},
        {"seal of 33 characters", Record("/db/a", kSeal + "0") + "\r\n", false},
        {"seal with a non-hex character", Record("/db/a", "g" + kSeal.substr(1)) + "\r\n", false},
        {"empty first field", Record("", kSeal) + "\r\n", false},
        {"no separator", "just noise\r\n", false},
        {"only one separator", "/db/a\x7Fnoise\r\n", false},
        {"fewer than five separators",
         "/db/a\x7F"
         "F\x7F"
         "1\x7F\r\n",
         false},
        {"good record followed by noise", Record("/db/a", kSeal) + "\r\n\x01\x02\x03", false},
        {"an empty line", Record("/db/a", kSeal) + "\r\n\r\n", false},
        // Every field is read as what it holds.
        {"file contents with last check",
         ContentsRecord("/db/a*2", "12") + "-3" + kDel + "4" + kDel + "\n", true},
        {"escaped path", Record("/db/100%25 a%0A", kSeal) + "\n", true},
        {"relative path", Record("db/a", kSeal) + "\n", false},
        {"control byte in the path", Record("/db/\x01a", kSeal) + "\n", false},
        {"a '%' that escapes nothing", Record("/db/100%", kSeal) + "\n", false},
        {"kind neither letter nor number", ContentsRecord("/db/a*2", "f") + "\n", false},
        {"kind letter with more after it", ContentsRecord("/db/a", "DX") + "\n", false},
        {"backup number without digest digit", ContentsRecord("/db/a", "12") + "\n", false},
        {"digest digit out of range", ContentsRecord("/db/a*7", "12") + "\n", false},
        {"backup number not a number", ContentsRecord("/db/a*2", "1x") + "\n", false},
        {"time not a number",
         ContentsRecord("/db/a*2", "12",
                        "1\x7F"
                        "2z\x7F") +
             "\n",
         false},
        {"time beyond 32 bits",
         ContentsRecord("/db/a*2", "12",
                        "1\x7F"
                        "99999999999\x7F") +
             "\n",
         false},
        {"six fields", Record("/db/a", kSeal) + "3\x7F\n", false},
        {"last field without its separator", ContentsRecord("/db/a*2", "12") + "3\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(session::DatabaseIndexAcceptsKey(c.index), c.accepted) << c.what;
}

TEST(DatabaseIndexPasswordTest, OnlyTheRightKeyOpensAWellFormedIndex) {
    TempDir dir;
    const std::string index = dir.file("Database Index");
    const crypto::Iv iv = crypto::IndexIv();
    const crypto::FileKey right = crypto::DeriveFileKey("right");
    const crypto::FileKey wrong = crypto::DeriveFileKey("wrong");
    using session::PasswordVerdict;

    EXPECT_EQ(session::TestPasswordKey(index, right, iv).verdict, PasswordVerdict::IndexMissing);

    WriteFile(index, "");
    EXPECT_EQ(session::TestPasswordKey(index, wrong, iv).verdict, PasswordVerdict::FirstStart)
        << "an empty index takes any password";

    crypto::EncryptFromMemory(index, Record("/db/a", kSeal) + "\r\n", right, iv);
    EXPECT_EQ(session::TestPasswordKey(index, right, iv).verdict, PasswordVerdict::Accepted);
    EXPECT_EQ(session::TestPasswordKey(index, wrong, iv).verdict, PasswordVerdict::Rejected);
    EXPECT_FALSE(std::filesystem::exists(index + "084261495k")) << "no plain copy left";
}

TEST(DatabaseIndexPasswordTest, AnIndexThatCantBeReadIsNeverTakenForAnEmptyOne) {
    TempDir dir;
    const crypto::FileKey key = crypto::DeriveFileKey("any");
    const std::string torn = dir.file("torn");
    WriteFile(torn, std::string(20, 'x')); // not whole blocks
    const std::string folder = dir.file("folder");
    std::filesystem::create_directory(folder); // there, but no file to read
    for (const std::string& index : {torn, folder}) {
        const session::PasswordTestResult result =
            session::TestPasswordKey(index, key, crypto::IndexIv());
        EXPECT_EQ(result.verdict, session::PasswordVerdict::IndexUnreadable) << index;
        EXPECT_NE(result.reason.find(index), std::string::npos) << result.reason;
    }
    EXPECT_EQ(ReadFile(torn), std::string(20, 'x'));
}

// Where the proof tells the right password, the index's repair is offered under it; the copy
// itself proves no password.
TEST(DatabaseIndexPasswordTest, ADamagedIndexIsToldApartFromAWrongPasswordAndItsCopyPutBack) {
    const crypto::Iv iv = crypto::IndexIv();
    const crypto::FileKey right = crypto::DeriveFileKey("right");
    const crypto::FileKey wrong = crypto::DeriveFileKey("wrong");
    std::string records;
    for (const char* name : {"/db/alpha", "/db/beta", "/db/gamma"})
        records += Record(name, kSeal) + "\r\n";
    const std::string good = crypto::EncryptBytes(records, right, iv);
    ASSERT_GT(good.size(), 48u);
    std::string flipped = good;
    flipped[20] = static_cast<char>(flipped[20] ^ 0x01);
    using session::PasswordVerdict;
    struct Case {
        const char* what;
        std::string index;
        PasswordVerdict withoutProof; // what the right password gets where no proof tells it
    };
    const Case cases[] = {
        {"cut at a block boundary", good.substr(0, good.size() - 32), PasswordVerdict::Rejected},
        {"one byte flipped", flipped, PasswordVerdict::Rejected},
        {"emptied, which is no first start", "", PasswordVerdict::Rejected},
        {"cut inside a block", good.substr(0, good.size() - 5), PasswordVerdict::IndexUnreadable},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string index = dir.file("Database Index");
        WriteFile(index, c.index);
        WriteFile(dir.file("Database Index Copy"), good);
        EXPECT_EQ(session::TestPasswordKey(index, right, iv).verdict, c.withoutProof) << c.what;
        crypto::StorePasswordProof(crypto::PasswordProofPath(index), right);

        EXPECT_EQ(session::TestPasswordKey(index, right, iv).verdict, PasswordVerdict::Accepted)
            << c.what;
        EXPECT_EQ(session::TestPasswordKey(index, wrong, iv).verdict, PasswordVerdict::Rejected)
            << c.what;
        const session::IndexRepair damaged = session::DatabaseIndexRepairUnder(index, right, iv);
        EXPECT_EQ(damaged.offer, session::IndexRepairOffer::PutBackCopy) << c.what;
        EXPECT_NE(damaged.question.find("damaged"), std::string::npos)
            << c.what << ": " << damaged.question;

        testsupport::ScriptedPrompter prompter;
        prompter.queue(ui::Answer::No);
        EXPECT_FALSE(session::OfferDatabaseIndexCopy(index, damaged, prompter));
        EXPECT_EQ(ReadFile(index), c.index) << c.what << ": No changes nothing";
        prompter.queue(ui::Answer::Yes);
        EXPECT_TRUE(session::OfferDatabaseIndexCopy(index, damaged, prompter));
        EXPECT_EQ(prompter.texts().back(), damaged.question);
        EXPECT_EQ(session::TestPasswordKey(index, right, iv).verdict,
                  session::PasswordVerdict::Accepted)
            << c.what;
    }

    // An intact index with its copy: a wrong password is only a wrong password.
    TempDir dir;
    const std::string index = dir.file("Database Index");
    WriteFile(index, good);
    WriteFile(dir.file("Database Index Copy"), good);
    EXPECT_EQ(session::TestPasswordKey(index, wrong, iv).verdict,
              session::PasswordVerdict::Rejected);
    EXPECT_EQ(session::TestPasswordKey(index, right, iv).verdict,
              session::PasswordVerdict::Accepted);
    // An empty index beside an empty copy is a first start.
    WriteFile(index, "");
    WriteFile(dir.file("Database Index Copy"), "");
    EXPECT_EQ(session::TestPasswordKey(index, wrong, iv).verdict,
              session::PasswordVerdict::FirstStart);
}

// A byte flipped in an encrypted index spoils the block it lies in and one byte of the next: under
// the right key the index is damaged, never a wrong password, and under a wrong key it is only
// that.
TEST(DatabaseIndexPasswordTest, AFlippedByteIsDamageAndAWrongPasswordStaysWrong) {
    const crypto::Iv iv = crypto::IndexIv();
    const crypto::FileKey right = crypto::DeriveFileKey("right");
    const crypto::FileKey other = crypto::DeriveFileKey("other");
    const std::string records = ContentsRecord("/db/alpha*2", "7") + "\n" +
                                Record("/db/beta", kSeal) + "\n" + Record("/db/gamma", kSeal) +
                                "\n" + ContentsRecord("/db/delta*0", "8") + "\n";
    const std::string good = crypto::EncryptBytes(records, right, iv);
    // Inside the seal of /db/beta, whose path lies in earlier blocks and still reads.
    const size_t betaSeal = records.find(kSeal, records.find("/db/beta")) + 4;
    const size_t gammaSeal = records.find(kSeal, records.find("/db/gamma")) + 4;
    const auto flipped = [&](size_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        return bytes;
    };
    // An index of one record has no whole record left once it is hit; the record text around
    // the spoilt blocks still tells the right key.
    const std::string only = Record("/db/only", kSeal) + "\n";
    const std::string onlyGood = crypto::EncryptBytes(only, right, iv);
    const size_t onlySeal = only.find(kSeal) + 4;
    const auto onlyFlipped = [&](size_t at) {
        std::string bytes = onlyGood;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        return bytes;
    };
    using session::IndexRepairOffer;
    using session::PasswordVerdict;
    struct Case {
        const char* what;
        std::string index, copy;
        IndexRepairOffer right;
        std::vector<std::string> told; // in the question, besides the files named
    };
    const Case cases[] = {
        {"byte 5 of the index", flipped(5), good, IndexRepairOffer::PutBackCopy, {}},
        {"a byte in the index only", flipped(betaSeal), good, IndexRepairOffer::PutBackCopy, {}},
        {"a byte in the copy only", good, flipped(betaSeal), IndexRepairOffer::None, {}},
        {"a byte in each",
         flipped(betaSeal),
         flipped(gammaSeal),
         IndexRepairOffer::KeepWholeRecords,
         {"3 records read whole", "register them again", "\n/db/beta\n"}},
        {"byte 5 in both",
         flipped(5),
         flipped(5),
         IndexRepairOffer::KeepWholeRecords,
         {"3 records read whole"}},
        {"the only record spoilt in both",
         onlyFlipped(onlySeal),
         onlyFlipped(onlySeal),
         IndexRepairOffer::KeepWholeRecords,
         {"no record reads whole", "\n/db/only\n", "start an empty Database Index"}},
        {"the index and its copy under another key", crypto::EncryptBytes(records, other, iv),
         crypto::EncryptBytes(records, other, iv), IndexRepairOffer::NotUnderKey, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string index = dir.file("Database Index");
        const std::string copy = dir.file("Database Index Copy");
        WriteFile(index, c.index);
        WriteFile(copy, c.copy);

        const session::IndexRepair result = session::DatabaseIndexRepairUnder(index, right, iv);
        EXPECT_EQ(result.offer, c.right) << result.question;
        if (c.right == IndexRepairOffer::PutBackCopy || c.right == IndexRepairOffer::NotUnderKey) {
            EXPECT_NE(result.question.find(ui::DamagedFileText(index)), std::string::npos)
                << result.question;
        }
        if (c.right == IndexRepairOffer::KeepWholeRecords) {
            for (const std::string& told : {ui::DamagedFileText(index), ui::DamagedFileText(copy)})
                EXPECT_NE(result.question.find(told), std::string::npos) << result.question;
        }
        for (const std::string& told : c.told)
            EXPECT_NE(result.question.find(told), std::string::npos)
                << told << " in " << result.question;
        for (const char* password : {"wrong", "Right", "right ", "x", "another wrong one"})
            EXPECT_EQ(session::TestPasswordKey(index, crypto::DeriveFileKey(password), iv).verdict,
                      PasswordVerdict::Rejected)
                << password;
        EXPECT_EQ(ReadFile(index), c.index) << "the test writes nothing";
        EXPECT_EQ(ReadFile(copy), c.copy);
    }
}

TEST(DatabaseIndexPasswordTest, TheRecordsThatReadWholeAreKeptAndTheDamagedFilesSetAside) {
    const crypto::Iv iv = crypto::IndexIv();
    const crypto::FileKey key = crypto::DeriveFileKey("right");
    const std::string alpha = ContentsRecord("/db/alpha*2", "7") + "\n";
    const std::string beta = Record("/db/beta", kSeal) + "\n";
    const std::string gamma = Record("/db/gamma", kSeal) + "\n";
    std::string damaged = crypto::EncryptBytes(alpha + beta + gamma, key, iv);
    const size_t at = alpha.size() + beta.size() - 32; // inside the seal of /db/beta
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    TempDir dir;
    const std::string index = dir.file("Database Index");
    const std::string copy = dir.file("Database Index Copy");
    WriteFile(index, damaged);
    // No copy at all: the index's own records still tell which of them to keep.
    const session::IndexRepair result = session::DatabaseIndexRepairUnder(index, key, iv);
    ASSERT_EQ(result.offer, session::IndexRepairOffer::KeepWholeRecords) << result.question;
    EXPECT_NE(result.question.find("Its copy " + copy + " does not exist."), std::string::npos)
        << result.question;
    EXPECT_NE(result.question.find("2 records read whole"), std::string::npos) << result.question;

    const std::time_t now = 1765690812; // 2025-12-14T05:40:12Z
    testsupport::ScriptedPrompter prompter;
    prompter.queue(ui::Answer::No);
    EXPECT_FALSE(session::OfferWholeDatabaseIndexRecords(index, key, iv, result, prompter, now));
    EXPECT_EQ(ReadFile(index), damaged) << "No changes nothing";
    EXPECT_FALSE(std::filesystem::exists(copy));

    prompter.queue(ui::Answer::Yes);
    EXPECT_TRUE(session::OfferWholeDatabaseIndexRecords(index, key, iv, result, prompter, now));
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{result.question, result.question}));
    EXPECT_EQ(crypto::DecryptBytes(ReadFile(index), key, iv), alpha + gamma);
    EXPECT_EQ(ReadFile(copy), ReadFile(index)) << "the copy is the new index";
    EXPECT_EQ(ReadFile(index + ".damaged-20251214T054012Z"), damaged) << "nothing is lost";
    EXPECT_EQ(session::TestPasswordKey(index, key, iv).verdict, session::PasswordVerdict::Accepted);
}

// With no record left whole there is nothing to keep but the key: the index starts empty and
// the damaged files are set aside.
TEST(DatabaseIndexPasswordTest, AnIndexWithNoWholeRecordStartsEmptyUnderTheSameKey) {
    const crypto::Iv iv = crypto::IndexIv();
    const crypto::FileKey key = crypto::DeriveFileKey("right");
    const std::string only = Record("/db/only", kSeal) + "\n";
    std::string damaged = crypto::EncryptBytes(only, key, iv);
    const size_t at = only.find(kSeal) + 4;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    TempDir dir;
    const std::string index = dir.file("Database Index");
    WriteFile(index, damaged);
    crypto::StorePasswordProof(crypto::PasswordProofPath(index), key);
    EXPECT_EQ(session::TestPasswordKey(index, key, iv).verdict, session::PasswordVerdict::Accepted);
    const session::IndexRepair result = session::DatabaseIndexRepairUnder(index, key, iv);
    ASSERT_EQ(result.offer, session::IndexRepairOffer::KeepWholeRecords) << result.question;

    const std::time_t now = 1765690812; // 2025-12-14T05:40:12Z
    testsupport::ScriptedPrompter prompter;
    prompter.queue(ui::Answer::Yes);
    EXPECT_TRUE(session::OfferWholeDatabaseIndexRecords(index, key, iv, result, prompter, now));
    EXPECT_EQ(crypto::DecryptBytes(ReadFile(index), key, iv), "");
    EXPECT_EQ(ReadFile(index + ".damaged-20251214T054012Z"), damaged) << "nothing is lost";
    EXPECT_NE(result.question.find("start an empty Database Index, under this password? "),
              std::string::npos)
        << result.question;
    // The proof still tells the key: the next start is no first one, and only that key opens the
    // installation.
    EXPECT_EQ(session::TestPasswordKey(index, key, iv).verdict, session::PasswordVerdict::Accepted);
    EXPECT_EQ(session::TestPasswordKey(index, crypto::DeriveFileKey("another"), iv).verdict,
              session::PasswordVerdict::Rejected);
}

namespace {

// An installation whose Database Index and its copy are empty, with one other stored file.
struct EmptyIndexInstallation {
    TempDir dir;
    const crypto::InstallationPaths folders{dir.path() + "/backup/", dir.path() + "/schedule/",
                                            dir.path() + "/install/"};
    const std::string index = crypto::DatabaseIndexPath(folders);
    const crypto::FileKey key = crypto::DeriveFileKey("right");

    EmptyIndexInstallation() {
        WriteFile(index, "");
        WriteFile(crypto::DatabaseIndexCopyPath(index), "");
        std::filesystem::create_directories(folders.checkingScheduleFolder);
        std::filesystem::create_directories(folders.installFolder);
    }
    session::PasswordVerdict verdict(const std::string& password) { return test(password).verdict; }
    session::PasswordTestResult test(const std::string& password) {
        return session::TestPasswordKey(index, crypto::DeriveFileKey(password), crypto::IndexIv(),
                                        [this] { return schedule::StoredFilesInUse(folders); });
    }
    std::string backupIndex() { return crypto::BackupIndexPath(folders.backupFolder, 3); }
    void writeBackupIndex() { writeBackupIndex(key); }
    void writeBackupIndex(const crypto::FileKey& under) {
        crypto::EncryptFromMemory(backupIndex(),
                                  crypto::FormatBackupIndexEntry({"/srv/a", 'P', 5, 5}), under,
                                  crypto::BackupIv(backupIndex()));
    }
    void writeSchedule(const crypto::FileKey& under) {
        crypto::EncryptFromMemory(crypto::CheckingSchedulePath(folders), "/srv/db/one\x7F\r\n",
                                  under, crypto::ScheduleIv());
    }
    std::string proof() const { return crypto::PasswordProofPath(index); }
    // What a reset made by an earlier build leaves: no password proof.
    void withoutProof() { std::filesystem::remove(proof()); }
    // A store and an index set aside under the key, both written an hour before now.
    void keepFilesAnHourBefore(std::time_t now) {
        writeBackupIndex();
        const std::string kept = index + ".damaged-20251214T054012Z";
        crypto::EncryptFromMemory(kept, Record("/db/a", kSeal) + "\n", key, crypto::IndexIv());
        Touch(backupIndex(), now - 3600);
        Touch(kept, now - 3600);
    }
    // Sets the file's modification time, in seconds since 1970.
    static void Touch(const std::string& path, std::time_t when) {
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
};

} // namespace

// An empty index is a first start only where nothing that proves a password is stored; otherwise
// the password must open what is, and one that opens nothing is refused. A kept store or an index
// set aside proves nothing.
TEST(DatabaseIndexPasswordTest, AnEmptyIndexBesideOtherStoredFilesIsNoFirstStart) {
    using session::PasswordVerdict;
    const std::string log = testsupport::LogEntryText("/srv/db/one");
    const struct {
        const char* what;
        std::function<void(EmptyIndexInstallation&)> store;
        PasswordVerdict right, wrong;
    } rows[] = {
        {"nothing else", [](EmptyIndexInstallation&) {}, PasswordVerdict::FirstStart,
         PasswordVerdict::FirstStart},
        {"empty files of every kind",
         [](EmptyIndexInstallation& i) {
             for (const std::string& path :
                  {crypto::CheckingSchedulePath(i.folders), crypto::CheckingLogPath(i.folders),
                   crypto::ProgramPermissionsPath(i.folders), i.backupIndex(),
                   i.index + ".damaged-20251214T054012Z", i.proof()})
                 WriteFile(path, "");
         },
         PasswordVerdict::FirstStart, PasswordVerdict::FirstStart},
        {"a damaged index kept aside",
         [](EmptyIndexInstallation& i) {
             crypto::EncryptFromMemory(i.index + ".damaged-20251214T054012Z",
                                       Record("/db/a", kSeal) + "\n", i.key, crypto::IndexIv());
         },
         PasswordVerdict::FirstStart, PasswordVerdict::FirstStart},
        {"a backup store", [](EmptyIndexInstallation& i) { i.writeBackupIndex(); },
         PasswordVerdict::FirstStart, PasswordVerdict::FirstStart},
        {"the password proof",
         [](EmptyIndexInstallation& i) { crypto::StorePasswordProof(i.proof(), i.key); },
         PasswordVerdict::Accepted, PasswordVerdict::Rejected},
        {"a checking schedule",
         [](EmptyIndexInstallation& i) {
             crypto::EncryptFromMemory(crypto::CheckingSchedulePath(i.folders),
                                       "/srv/db/one\x7F\r\n", i.key, crypto::ScheduleIv());
         },
         PasswordVerdict::Accepted, PasswordVerdict::Rejected},
        {"a kept log",
         [&](EmptyIndexInstallation& i) {
             crypto::EncryptFromMemory(crypto::CheckingLogPath(i.folders), log, i.key,
                                       crypto::LogIv());
         },
         PasswordVerdict::Accepted, PasswordVerdict::Rejected},
        {"a session log",
         [&](EmptyIndexInstallation& i) {
             crypto::EncryptFromMemory(crypto::SessionLogPath(i.folders), log, i.key,
                                       crypto::LogIv());
         },
         PasswordVerdict::Accepted, PasswordVerdict::Rejected},
        {"a folder-permissions record",
         [](EmptyIndexInstallation& i) {
             crypto::EncryptFromMemory(crypto::ProgramPermissionsPath(i.folders),
                                       "root,Owner,131519\nEveryone,Other,131241\n", i.key,
                                       crypto::LogIv());
         },
         PasswordVerdict::Accepted, PasswordVerdict::Rejected},
        // The copy of the index proves no password, but keeps it from being a first start; a
        // file in use proves one beside it, and the repair then offers the copy.
        {"a copy of the index that holds records",
         [](EmptyIndexInstallation& i) {
             crypto::EncryptFromMemory(crypto::DatabaseIndexCopyPath(i.index),
                                       Record("/db/a", kSeal) + "\n", i.key, crypto::IndexIv());
         },
         PasswordVerdict::Rejected, PasswordVerdict::Rejected},
        {"a copy of the index beside a schedule",
         [](EmptyIndexInstallation& i) {
             crypto::EncryptFromMemory(crypto::DatabaseIndexCopyPath(i.index),
                                       Record("/db/a", kSeal) + "\n", i.key, crypto::IndexIv());
             i.writeSchedule(i.key);
         },
         PasswordVerdict::Accepted, PasswordVerdict::Rejected},
        // The files in use are under the key in force (a password change re-keys them); an index
        // kept aside from before the change is not, and does not let the old password in.
        {"a schedule beside a damaged index of an older password",
         [](EmptyIndexInstallation& i) {
             crypto::EncryptFromMemory(i.index + ".damaged-20251214T054012Z",
                                       Record("/db/a", kSeal) + "\n",
                                       crypto::DeriveFileKey("wrong"), crypto::IndexIv());
             crypto::EncryptFromMemory(crypto::CheckingSchedulePath(i.folders),
                                       "/srv/db/one\x7F\r\n", i.key, crypto::ScheduleIv());
         },
         PasswordVerdict::Accepted, PasswordVerdict::Rejected},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EmptyIndexInstallation installation;
        row.store(installation);
        EXPECT_EQ(installation.verdict("right"), row.right);
        EXPECT_EQ(installation.verdict("wrong"), row.wrong);
    }
}

// The reset gives up every earlier key, whatever the clock says: nothing stored before it lets the
// forgotten password in or keeps the next one out, and once a start proves the next one, only it
// opens the installation.
TEST(DatabaseIndexPasswordTest, AResetGivesUpEveryEarlierKeyWhateverTheClock) {
    using session::PasswordVerdict;
    const struct {
        const char* what;
        std::time_t ahead; // of the clock at the reset, in seconds
    } rows[] = {{"the clock right", 0}, {"ten minutes ahead", 600}, {"a day ahead", 86400}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EmptyIndexInstallation installation;
        const std::time_t now = std::time(nullptr);
        // Under the forgotten password: a store, an index set aside and the proof.
        installation.keepFilesAnHourBefore(now);
        crypto::StorePasswordProof(installation.proof(), installation.key);
        session::ResetForgottenPassword(installation.folders, now + row.ahead);
        EXPECT_EQ(installation.verdict("right"), PasswordVerdict::FirstStart);
        EXPECT_EQ(installation.verdict("new"), PasswordVerdict::FirstStart);

        // A start that proves the new password, and what is stored under it from then on.
        session::KeepPasswordProof(installation.index, crypto::DeriveFileKey("new"));
        EXPECT_EQ(installation.verdict("right"), PasswordVerdict::Rejected);
        EXPECT_EQ(installation.verdict("new"), PasswordVerdict::Accepted);
        installation.writeSchedule(crypto::DeriveFileKey("new"));
        EXPECT_EQ(installation.verdict("right"), PasswordVerdict::Rejected);
        EXPECT_EQ(installation.verdict("new"), PasswordVerdict::Accepted);
    }
}

// A reset by an earlier build left no password proof: neither the time in its mark's name nor the
// times of what is stored beside the index prove anything, whatever the clock said then.
TEST(DatabaseIndexPasswordTest, AnEarlierBuildsResetLeavesNoTimeToGoBy) {
    for (const std::time_t ahead : {std::time_t{-60}, std::time_t{86400}}) {
        SCOPED_TRACE(ahead);
        EmptyIndexInstallation installation;
        const std::time_t now = std::time(nullptr);
        installation.keepFilesAnHourBefore(now);
        EXPECT_TRUE(session::ResetForgottenPassword(installation.folders, now + ahead).empty())
            << "nothing held anything to set aside";
        installation.withoutProof();
        EXPECT_EQ(installation.verdict("another"), session::PasswordVerdict::FirstStart);

        installation.writeBackupIndex();
        EXPECT_EQ(installation.verdict("another"), session::PasswordVerdict::FirstStart);
        EXPECT_EQ(installation.verdict("right"), session::PasswordVerdict::FirstStart);
    }
}

// After "start an empty Database Index" the database's backup store is named by no record, and an
// index is set aside, both under the password of the time. A password change re-keys neither, but
// neither lets that password in after it, and the new one is let in, with a file in use or none.
TEST(DatabaseIndexPasswordTest, APasswordChangeAfterAnEmptiedIndexLeavesTheOldPasswordNoWayIn) {
    using session::PasswordVerdict;
    for (const bool fileInUse : {true, false}) {
        SCOPED_TRACE(fileInUse ? "with a schedule" : "with no file in use");
        EmptyIndexInstallation installation;
        const std::string only = ContentsRecord("/db/a*2", "3") + "\n";
        std::string spoilt = crypto::EncryptBytes(only, installation.key, crypto::IndexIv());
        spoilt[only.find(kSeal) + 4] ^= 0x01;
        WriteFile(installation.index, spoilt);
        WriteFile(crypto::DatabaseIndexCopyPath(installation.index), spoilt);
        crypto::StorePasswordProof(installation.proof(), installation.key);
        installation.writeBackupIndex(); // the store of /db/a, number 3
        if (fileInUse)
            installation.writeSchedule(installation.key);
        ASSERT_EQ(installation.verdict("right"), PasswordVerdict::Accepted);
        const session::IndexRepair damaged = session::DatabaseIndexRepairUnder(
            installation.index, installation.key, crypto::IndexIv());
        ASSERT_EQ(damaged.offer, session::IndexRepairOffer::KeepWholeRecords);
        testsupport::ScriptedPrompter prompter;
        prompter.queue(ui::Answer::Yes);
        ASSERT_TRUE(session::OfferWholeDatabaseIndexRecords(installation.index, installation.key,
                                                            crypto::IndexIv(), damaged, prompter,
                                                            1765690812));
        ASSERT_EQ(installation.verdict("right"), PasswordVerdict::Accepted);

        crypto::PasswordChangeSetup setup;
        setup.paths = installation.folders;
        ASSERT_TRUE(
            crypto::ApplyPasswordChange(installation.key, crypto::DeriveFileKey("new"), setup, {})
                .applied);
        EXPECT_EQ(installation.verdict("right"), PasswordVerdict::Rejected);
        EXPECT_EQ(installation.verdict("new"), PasswordVerdict::Accepted);
        EXPECT_EQ(installation.verdict("another"), PasswordVerdict::Rejected);
    }
}

// After "start an empty Database Index" the one file in use is damaged: the password proof lets the
// right password in, and the file in use is named as damaged. Where there is no proof, nothing kept
// beside the index stands in for it, whatever its time: the file in use is all there is, and no
// password opens it.
TEST(DatabaseIndexPasswordTest, ADamagedFileInUseIsNamedWhereTheProofLetsThePasswordIn) {
    using session::PasswordVerdict;
    const struct {
        const char* what;
        std::function<void(EmptyIndexInstallation&)> keep;
        bool shows;
    } rows[] = {
        {"a damaged index set aside since",
         [](EmptyIndexInstallation& i) {
             crypto::EncryptFromMemory(i.index + ".damaged-20251214T054012Z",
                                       Record("/db/a", kSeal) + "\n", i.key, crypto::IndexIv());
         },
         false},
        {"a damaged copy set aside since",
         [](EmptyIndexInstallation& i) {
             crypto::EncryptFromMemory(crypto::DatabaseIndexCopyPath(i.index) +
                                           ".damaged-20251214T054012Z",
                                       Record("/db/a", kSeal) + "\n", i.key, crypto::IndexIv());
         },
         false},
        {"a backup index", [](EmptyIndexInstallation& i) { i.writeBackupIndex(); }, false},
        {"a backup index written before the record",
         [](EmptyIndexInstallation& i) {
             i.writeBackupIndex();
             EmptyIndexInstallation::Touch(i.backupIndex(), std::time(nullptr) - 7200);
         },
         false},
        {"the password proof",
         [](EmptyIndexInstallation& i) { crypto::StorePasswordProof(i.proof(), i.key); }, true},
        {"a backup index beside the proof of another password",
         [](EmptyIndexInstallation& i) {
             i.writeBackupIndex();
             crypto::StorePasswordProof(i.proof(), crypto::DeriveFileKey("older"));
         },
         false},
        {"a damaged index set aside before the record was written",
         [](EmptyIndexInstallation& i) {
             const std::string kept = i.index + ".damaged-20251214T054012Z";
             crypto::EncryptFromMemory(kept, Record("/db/a", kSeal) + "\n", i.key,
                                       crypto::IndexIv());
             EmptyIndexInstallation::Touch(kept, std::time(nullptr) - 7200);
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EmptyIndexInstallation installation;
        const std::string record = crypto::ProgramPermissionsPath(installation.folders);
        std::string stored = crypto::EncryptBytes(
            "root,Owner,131519\nroot,Owning Group,131241\nEveryone,Other,131241\n",
            installation.key, crypto::LogIv());
        // Every block spoilt: no text of the record shows the key, only what is kept beside it.
        for (size_t at = 4; at < stored.size(); at += 16)
            stored[at] = static_cast<char>(stored[at] ^ 0x01);
        WriteFile(record, stored);
        EmptyIndexInstallation::Touch(record, std::time(nullptr) - 3600);
        row.keep(installation);

        const session::PasswordTestResult right =
            session::TestPasswordKey(installation.index, installation.key, crypto::IndexIv(), [&] {
                return schedule::StoredFilesInUse(installation.folders);
            });
        if (row.shows) {
            EXPECT_EQ(right.verdict, PasswordVerdict::Accepted);
            EXPECT_EQ(right.reason, ui::DamagedFileText(record));
        } else {
            EXPECT_EQ(right.verdict, PasswordVerdict::Rejected);
        }
        EXPECT_EQ(installation.verdict("wrong"), PasswordVerdict::Rejected);
    }
}

// A file in use cut short opens under no key: a refused password names it, so that the right one
// is not sent back without a word. A whole file that the key does not open may be under another
// password, and is named only where the proof shows the key is the one in force.
TEST(DatabaseIndexPasswordTest, ARefusedPasswordNamesTheFilesInUseThatNoKeyOpens) {
    using session::PasswordVerdict;
    const auto permissions = [](EmptyIndexInstallation& i) {
        return crypto::ProgramPermissionsPath(i.folders);
    };
    const auto schedule = [](EmptyIndexInstallation& i) {
        return crypto::CheckingSchedulePath(i.folders);
    };
    const auto proof = [](EmptyIndexInstallation& i) { return i.proof(); };
    const auto nothing = [](EmptyIndexInstallation&) {};
    const struct {
        const char* what;
        std::function<std::string(EmptyIndexInstallation&)> cut; // written whole, then cut short
        std::function<void(EmptyIndexInstallation&)> keep;
        PasswordVerdict right;
        bool rightNamesIt;
    } rows[] = {
        {"a schedule, nothing else kept", schedule, nothing, PasswordVerdict::Rejected, true},
        {"a permissions record beside the proof", permissions,
         [](EmptyIndexInstallation& i) { crypto::StorePasswordProof(i.proof(), i.key); },
         PasswordVerdict::Accepted, true},
        {"the proof beside a schedule", proof,
         [](EmptyIndexInstallation& i) { i.writeSchedule(i.key); }, PasswordVerdict::Accepted,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EmptyIndexInstallation installation;
        const std::string cut = row.cut(installation);
        const std::string whole = crypto::EncryptBytes("a line of what the file holds\n",
                                                       installation.key, crypto::LogIv());
        WriteFile(cut, whole.substr(0, whole.size() - 5));
        row.keep(installation);
        const session::PasswordTestResult right = installation.test("right");
        EXPECT_EQ(right.verdict, row.right);
        EXPECT_EQ(right.reason, row.rightNamesIt ? ui::DamagedFileText(cut) : "");
        const session::PasswordTestResult wrong = installation.test("wrong");
        EXPECT_EQ(wrong.verdict, PasswordVerdict::Rejected);
        EXPECT_EQ(wrong.reason, ui::DamagedFileText(cut));
    }

    EmptyIndexInstallation installation;
    installation.writeSchedule(crypto::DeriveFileKey("another"));
    const session::PasswordTestResult wrong = installation.test("wrong");
    EXPECT_EQ(wrong.verdict, PasswordVerdict::Rejected);
    EXPECT_EQ(wrong.reason, "") << "a schedule under another password is not damaged";
}

// A file in use proves a key only where it reads whole under it: a share of text that still reads
// proves nothing, so neither a file spoilt in place nor one crafted as text under a password of
// one's choosing lets a password in. A file in the clear opens under no key, and is named to
// every password it keeps out.
TEST(DatabaseIndexPasswordTest, NoShareOfReadableTextProvesAPassword) {
    using session::PasswordVerdict;
    const std::string log = "2026-12-17 09:14:02 checked /srv/data, no changes found\r\n"
                            "2026-12-17 10:14:02 checked /srv/data, no changes found\r\n";
    const std::string permissions =
        "root,Owner,131519\nroot,Owning Group,131241\nEveryone,Other,131241\n";
    const std::string schedule =
        "/srv/databases/web content\x7F\r\n/srv/databases/mail spool\x7F\r\n";
    std::string text;
    while (text.size() < 4096)
        text += "the quick brown fox jumps over the lazy dog. ";
    text.resize(4096);
    // Short fields, a separator in every block, and no byte above it.
    std::string shortFields;
    while (shortFields.size() < 4096)
        shortFields += "a\x7F" "b\x7F" "c\x7F" "d\x7F" "e\x7F" "f\x7F" "g\x7F" "h\x7F";
    const auto spoilt = [](const std::string& plain, const crypto::Iv& iv) {
        return [plain, iv](EmptyIndexInstallation& i) {
            std::string stored = crypto::EncryptBytes(plain, i.key, iv);
            stored[20] = static_cast<char>(stored[20] ^ 0x01);
            return stored;
        };
    };
    const auto permissionsPath = [](EmptyIndexInstallation& i) {
        return crypto::ProgramPermissionsPath(i.folders);
    };
    const struct {
        const char* what;
        std::function<std::string(EmptyIndexInstallation&)> path;
        std::function<std::string(EmptyIndexInstallation&)> bytes;
        bool otherProof;
        bool named; // to every password refused
    } rows[] = {
        {"a permissions record spoilt in place", permissionsPath,
         spoilt(permissions, crypto::LogIv()), false, false},
        {"the checking log spoilt in place",
         [](auto& i) { return crypto::CheckingLogPath(i.folders); }, spoilt(log, crypto::LogIv()),
         false, false},
        {"the schedule spoilt in place",
         [](auto& i) { return crypto::CheckingSchedulePath(i.folders); },
         spoilt(schedule, crypto::ScheduleIv()), false, false},
        {"a log beside the proof of another password",
         [](auto& i) { return crypto::SessionLogPath(i.folders); }, spoilt(log, crypto::LogIv()),
         true, false},
        {"4,096 bytes of text under a chosen password", permissionsPath,
         [&text](EmptyIndexInstallation&) {
             return crypto::EncryptBytes(text, crypto::DeriveFileKey("chosen"), crypto::LogIv());
         },
         false, false},
        {"4,096 bytes of text in the clear", permissionsPath,
         [&text](EmptyIndexInstallation&) { return text; }, false, true},
        {"a record of short fields in the clear", permissionsPath,
         [&shortFields](EmptyIndexInstallation&) { return shortFields; }, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EmptyIndexInstallation installation;
        const std::string path = row.path(installation);
        WriteFile(path, row.bytes(installation));
        if (row.otherProof)
            crypto::StorePasswordProof(installation.proof(), crypto::DeriveFileKey("older"));
        for (const char* password : {"right", "chosen", "wrong"}) {
            const session::PasswordTestResult result = installation.test(password);
            EXPECT_EQ(result.verdict, PasswordVerdict::Rejected) << password;
            EXPECT_EQ(result.reason, row.named ? ui::DamagedFileText(path) : "") << password;
        }
    }
}

// Once there is a proof, it alone decides. Deleting it, planting an earlier one, copying one from
// another installation or making it unreadable lets no password in, the old, the current or a
// foreign one: the proof is named, and nothing is written.
TEST(DatabaseIndexPasswordTest, AProofPlantedCopiedCraftedOrUnreadableLetsNoPasswordIn) {
    using session::PasswordVerdict;
    const crypto::FileKey oldKey = crypto::DeriveFileKey("old");
    const crypto::FileKey current = crypto::DeriveFileKey("current");
    const crypto::FileKey foreign = crypto::DeriveFileKey("foreign");
    const auto change = [](EmptyIndexInstallation& i, const crypto::FileKey& from,
                           const crypto::FileKey& to) {
        crypto::PasswordChangeSetup setup;
        setup.paths = i.folders;
        ASSERT_TRUE(crypto::ApplyPasswordChange(from, to, setup, {}).applied);
    };
    // Under the old password: the proof, a store no record names and an index set aside.
    const auto oldInstallation = [&](EmptyIndexInstallation& i) {
        crypto::StorePasswordProof(i.proof(), oldKey);
        i.writeBackupIndex(oldKey);
        crypto::EncryptFromMemory(i.index + ".damaged-20251214T054012Z",
                                  Record("/db/a", kSeal) + "\n", oldKey, crypto::IndexIv());
    };
    const auto deleteProof = [](EmptyIndexInstallation& i) { std::filesystem::remove(i.proof()); };
    const auto foreignProof = [&](EmptyIndexInstallation& i, bool earlierForm) {
        EmptyIndexInstallation other;
        if (earlierForm)
            crypto::EncryptFromMemory(other.proof(), "Darirudizi password proof\n", foreign,
                                      crypto::IndexIv());
        else
            crypto::StorePasswordProof(other.proof(), foreign);
        std::filesystem::copy_file(other.proof(), i.proof(),
                                   std::filesystem::copy_options::overwrite_existing);
    };
    const struct {
        const char* what;
        std::function<void(EmptyIndexInstallation&)> make;
        bool broughtUp = false;
        const char* told; // in the message, besides the proof's path
    } rows[] = {
        {"one password change after the index was emptied, proof deleted",
         [&](EmptyIndexInstallation& i) {
             oldInstallation(i);
             change(i, oldKey, current);
             deleteProof(i);
         },
         false, "is missing"},
        {"two password changes, proof deleted",
         [&](EmptyIndexInstallation& i) {
             oldInstallation(i);
             change(i, oldKey, foreign);
             change(i, foreign, current);
             deleteProof(i);
         },
         false, "is missing"},
        {"an older orphaned store, proof and identity deleted after the bring-up",
         [&](EmptyIndexInstallation& i) {
             oldInstallation(i);
             crypto::StorePasswordProof(i.proof(), current);
             deleteProof(i);
             std::filesystem::remove(crypto::InstallationIdentityPath(i.proof()));
         },
         true, "is missing"},
        {"a reset with the clock set back, then a new password, proof deleted",
         [&](EmptyIndexInstallation& i) {
             oldInstallation(i);
             session::ResetForgottenPassword(i.folders, std::time(nullptr) + 86400);
             i.writeBackupIndex(oldKey);
             session::KeepPasswordProof(i.index, current);
             deleteProof(i);
         },
         false, "is missing"},
        {"a proof copied from another installation",
         [&](EmptyIndexInstallation& i) {
             crypto::StorePasswordProof(i.proof(), current);
             foreignProof(i, false);
         },
         false, "belongs to another installation"},
        {"an earlier build's proof from another installation, after the bring-up",
         [&](EmptyIndexInstallation& i) {
             crypto::StorePasswordProof(i.proof(), current);
             foreignProof(i, true);
         },
         false, "does not read as Darirudizi wrote it"},
        {"an earlier build's proof planted where the bring-up has run",
         [&](EmptyIndexInstallation& i) {
             crypto::EncryptFromMemory(i.proof(), "Darirudizi password proof\n", foreign,
                                       crypto::IndexIv());
         },
         true, "does not read as Darirudizi wrote it"},
        {"a folder at the proof's name",
         [&](EmptyIndexInstallation& i) {
             crypto::StorePasswordProof(i.proof(), current);
             deleteProof(i);
             std::filesystem::create_directory(i.proof());
         },
         false, "InvalidFile"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EmptyIndexInstallation installation;
        row.make(installation);
        const auto before = testsupport::FilesUnder(installation.dir.path());
        for (const crypto::FileKey& key : {oldKey, current, foreign}) {
            const session::PasswordTestResult result = session::TestPasswordKey(
                installation.index, key, crypto::IndexIv(),
                [&] { return schedule::StoredFilesInUse(installation.folders); }, row.broughtUp);
            EXPECT_EQ(result.verdict, PasswordVerdict::ProofDamaged)
                << (key == oldKey ? "old" : key == current ? "current" : "foreign");
            EXPECT_NE(result.reason.find(installation.proof()), std::string::npos)
                << result.reason;
            EXPECT_NE(result.reason.find(row.told), std::string::npos) << result.reason;
        }
        EXPECT_EQ(testsupport::FilesUnder(installation.dir.path()), before) << "nothing written";
    }
}

// A proof whose reads fail is named, never passed over for what else is stored: even an index
// that the current password opens waits for it.
TEST(DatabaseIndexPasswordTest, AProofThatCantBeReadIsNamed) {
    EmptyIndexInstallation installation;
    crypto::StorePasswordProof(installation.proof(), installation.key);
    crypto::EncryptFromMemory(installation.index, Record("/db/a", kSeal) + "\n", installation.key,
                              crypto::IndexIv());
    const testsupport::FailingRead denied(installation.proof(), EACCES);
    for (const char* password : {"right", "wrong"}) {
        const session::PasswordTestResult result = installation.test(password);
        EXPECT_EQ(result.verdict, session::PasswordVerdict::ProofDamaged) << password;
        EXPECT_NE(result.reason.find(installation.proof()), std::string::npos) << result.reason;
        EXPECT_NE(result.reason.find("AccessDenied"), std::string::npos) << result.reason;
    }
}

// Before the bring-up an earlier build's proof is read as that build wrote it, and the start that
// proves the key writes this build's proof in its place, tied to the installation.
TEST(DatabaseIndexPasswordTest, AnEarlierBuildsProofIsReadOnceAndWrittenAnew) {
    EmptyIndexInstallation installation;
    crypto::EncryptFromMemory(installation.proof(), "Darirudizi password proof\n",
                              installation.key, crypto::IndexIv());
    EXPECT_EQ(installation.verdict("wrong"), session::PasswordVerdict::Rejected);
    EXPECT_EQ(installation.verdict("right"), session::PasswordVerdict::Accepted);
    session::KeepPasswordProof(installation.index, installation.key);
    EXPECT_TRUE(crypto::PasswordProofOpens(installation.proof(), installation.key));
    EXPECT_EQ(installation.verdict("right"), session::PasswordVerdict::Accepted);
    EXPECT_EQ(installation.verdict("wrong"), session::PasswordVerdict::Rejected);
    // The earlier form put back is no longer read.
    crypto::EncryptFromMemory(installation.proof(), "Darirudizi password proof\n",
                              installation.key, crypto::IndexIv());
    EXPECT_EQ(installation.verdict("right"), session::PasswordVerdict::ProofDamaged);
}

TEST(MaskedPasswordTest, EachKeystrokeMovesIntoTheHiddenText) {
    MaskedPassword entry;
    // The field shows its masks with the insertion point at the start, so a typed character
    // arrives in front of them.
    EXPECT_EQ(entry.fieldChanged("a"), "*");
    EXPECT_EQ(entry.fieldChanged("b*"), "**");
    EXPECT_EQ(entry.fieldChanged("c**"), "***");
    EXPECT_EQ(entry.password(), "abc");
}

TEST(MaskedPasswordTest, StarOrTypingBehindTheMasksOrDeletingClears) {
    struct Case {
        const char* what;
        const char* change;
    };
    const Case cases[] = {
        {"typed star", "***"},
        {"typed behind the masks", "**c"},
        {"Delete at the start", "*"},
        {"field emptied", ""},
    };
    for (const Case& c : cases) {
        MaskedPassword entry;
        entry.fieldChanged("a");
        entry.fieldChanged("b*");
        EXPECT_EQ(entry.fieldChanged(c.change), "") << c.what;
        EXPECT_EQ(entry.password(), "") << c.what;
        EXPECT_EQ(entry.fieldChanged("x"), "*") << c.what << ": a new entry starts";
        EXPECT_EQ(entry.password(), "x") << c.what;
    }
}

TEST(MaskedPasswordTest, BackspaceTakesOffTheLastWholeCharacter) {
    MaskedPassword entry;
    entry.fieldChanged("a");
    entry.fieldChanged("\xC3\xA9*");
    EXPECT_EQ(entry.removeLast(), "*");
    EXPECT_EQ(entry.password(), "a") << "both bytes of the last character go";
    EXPECT_EQ(entry.fieldChanged("b*"), "**");
    EXPECT_EQ(entry.password(), "ab");
    entry.removeLast();
    EXPECT_EQ(entry.removeLast(), "");
    EXPECT_EQ(entry.removeLast(), "") << "nothing left to take off";
    EXPECT_EQ(entry.password(), "");
}

TEST(MaskedPasswordTest, TakesAtMost128CharactersAndOnlyTheFirstOfAPaste) {
    MaskedPassword entry;
    std::string typed;
    for (int i = 0; i < 130; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        entry.fieldChanged(std::string(1, c) + entry.display());
        if (i < 128)
            typed.push_back(c);
    }
    EXPECT_EQ(entry.password(), typed);
    EXPECT_EQ(entry.display(), std::string(128, '*'));

    MaskedPassword pasted;
    pasted.fieldChanged("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(pasted.password(), "\xC3\xA9") << "one whole UTF-8 character";
}

TEST(ForgottenPasswordResetTest, EmptiesTheFilesAndKeepsTheOldOnesAside) {
    TempDir dir;
    const crypto::InstallationPaths folders{dir.path() + "/backup/", dir.path() + "/schedule/",
                                            dir.path() + "/install/"};
    WriteFile(folders.backupFolder + "Database Index", "old index bytes.");
    WriteFile(folders.backupFolder + "Database Index Copy", "old index bytes.");
    WriteFile(folders.checkingScheduleFolder + "Scheduled Checking Log File", "old log");
    WriteFile(folders.installFolder + "Permissions", "old permissions");
    WriteFile(folders.backupFolder + "Database Index Password Proof", "old proof bytes.");
    // The session log "~" and the schedule don't exist yet.
    const std::time_t resetTime = 1765690812; // 2025-12-14T05:40:12Z

    const auto keptAs = session::ResetForgottenPassword(folders, resetTime);

    for (const std::string& emptied :
         {folders.backupFolder + "Database Index", folders.backupFolder + "Database Index Copy",
          folders.checkingScheduleFolder + "Scheduled Checking Log File",
          folders.checkingScheduleFolder + "Scheduled Checking Log File~",
          folders.checkingScheduleFolder + "Database Checking Schedule",
          folders.backupFolder + "Database Index Password Proof"}) {
        EXPECT_EQ(ReadFile(emptied), "") << emptied;
    }
    EXPECT_FALSE(std::filesystem::exists(folders.installFolder + "Permissions"));
    const std::string suffix = ".reset-20251214T054012Z";
    EXPECT_EQ(keptAs.size(), 5u);
    EXPECT_EQ(ReadFile(folders.backupFolder + "Database Index Password Proof" + suffix),
              "old proof bytes.");
    EXPECT_EQ(ReadFile(folders.backupFolder + "Database Index Copy" + suffix), "old index bytes.");
    EXPECT_EQ(ReadFile(folders.backupFolder + "Database Index" + suffix), "old index bytes.");
    EXPECT_EQ(ReadFile(folders.checkingScheduleFolder + "Scheduled Checking Log File" + suffix),
              "old log");
    EXPECT_EQ(ReadFile(folders.installFolder + "Permissions" + suffix), "old permissions");

    // A second reset has nothing more to keep, and leaves the same empty files.
    EXPECT_TRUE(session::ResetForgottenPassword(folders, resetTime).empty());
    EXPECT_EQ(ReadFile(folders.backupFolder + "Database Index"), "");
    EXPECT_EQ(ReadFile(folders.backupFolder + "Database Index" + suffix), "old index bytes.");
}
