#include "crypto/BackupStore.h"
#include "crypto/EncryptedFile.h"
#include "crypto/PasswordChange.h"
#include "crypto/PasswordProof.h"
#include "crypto/StorePaths.h"
#include "schedule/StoredFilesInUse.h"
#include "session/MaskedPassword.h"
#include "session/PasswordCheck.h"
#include "session/PasswordReset.h"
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
        PasswordVerdict wrongPassword; // what a wrong password gets meanwhile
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

        const session::PasswordTestResult damaged = session::TestPasswordKey(index, right, iv);
        EXPECT_EQ(damaged.verdict, PasswordVerdict::IndexDamaged) << c.what;
        EXPECT_NE(damaged.reason.find("damaged"), std::string::npos)
            << c.what << ": " << damaged.reason;
        EXPECT_EQ(session::TestPasswordKey(index, wrong, iv).verdict, c.wrongPassword) << c.what;

        testsupport::ScriptedPrompter prompter;
        prompter.queue(ui::Answer::No);
        EXPECT_FALSE(session::OfferDatabaseIndexCopy(index, damaged, prompter));
        EXPECT_EQ(ReadFile(index), c.index) << c.what << ": No changes nothing";
        prompter.queue(ui::Answer::Yes);
        EXPECT_TRUE(session::OfferDatabaseIndexCopy(index, damaged, prompter));
        EXPECT_EQ(prompter.texts().back(), damaged.reason);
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
    using session::PasswordVerdict;
    struct Case {
        const char* what;
        std::string index, copy;
        PasswordVerdict right;
        std::vector<std::string> told; // in the question, besides the files named
    };
    const Case cases[] = {
        {"byte 5 of the index", flipped(5), good, PasswordVerdict::IndexDamaged, {}},
        {"a byte in the index only", flipped(betaSeal), good, PasswordVerdict::IndexDamaged, {}},
        {"a byte in the copy only", good, flipped(betaSeal), PasswordVerdict::Accepted, {}},
        {"a byte in each",
         flipped(betaSeal),
         flipped(gammaSeal),
         PasswordVerdict::IndexAndCopyDamaged,
         {"3 records read whole", "register them again", "\n/db/beta\n"}},
        {"byte 5 in both",
         flipped(5),
         flipped(5),
         PasswordVerdict::IndexAndCopyDamaged,
         {"3 records read whole"}},
        {"the only record spoilt in both",
         onlyFlipped(onlySeal),
         onlyFlipped(onlySeal),
         PasswordVerdict::IndexAndCopyDamaged,
         {"no record reads whole", "\n/db/only\n", "start an empty Database Index"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string index = dir.file("Database Index");
        const std::string copy = dir.file("Database Index Copy");
        WriteFile(index, c.index);
        WriteFile(copy, c.copy);

        const session::PasswordTestResult result = session::TestPasswordKey(index, right, iv);
        EXPECT_EQ(result.verdict, c.right) << result.reason;
        if (c.right == PasswordVerdict::IndexDamaged) {
            EXPECT_NE(result.reason.find(ui::DamagedFileText(index)), std::string::npos)
                << result.reason;
        }
        if (c.right == PasswordVerdict::IndexAndCopyDamaged) {
            for (const std::string& told : {ui::DamagedFileText(index), ui::DamagedFileText(copy)})
                EXPECT_NE(result.reason.find(told), std::string::npos) << result.reason;
        }
        for (const std::string& told : c.told)
            EXPECT_NE(result.reason.find(told), std::string::npos)
                << told << " in " << result.reason;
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
    // No copy at all: the index's own records still tell the password is right.
    const session::PasswordTestResult result = session::TestPasswordKey(index, key, iv);
    ASSERT_EQ(result.verdict, session::PasswordVerdict::IndexAndCopyDamaged) << result.reason;
    EXPECT_NE(result.reason.find("Its copy " + copy + " does not exist."), std::string::npos)
        << result.reason;
    EXPECT_NE(result.reason.find("2 records read whole"), std::string::npos) << result.reason;

    const std::time_t now = 1765690812; // 2025-12-14T05:40:12Z
    testsupport::ScriptedPrompter prompter;
    prompter.queue(ui::Answer::No);
    EXPECT_FALSE(session::OfferWholeDatabaseIndexRecords(index, key, iv, result, prompter, now));
    EXPECT_EQ(ReadFile(index), damaged) << "No changes nothing";
    EXPECT_FALSE(std::filesystem::exists(copy));

    prompter.queue(ui::Answer::Yes);
    EXPECT_TRUE(session::OfferWholeDatabaseIndexRecords(index, key, iv, result, prompter, now));
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{result.reason, result.reason}));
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
    const session::PasswordTestResult result = session::TestPasswordKey(index, key, iv);
    ASSERT_EQ(result.verdict, session::PasswordVerdict::IndexAndCopyDamaged) << result.reason;

    const std::time_t now = 1765690812; // 2025-12-14T05:40:12Z
    testsupport::ScriptedPrompter prompter;
    prompter.queue(ui::Answer::Yes);
    EXPECT_TRUE(session::OfferWholeDatabaseIndexRecords(index, key, iv, result, prompter, now));
    EXPECT_EQ(crypto::DecryptBytes(ReadFile(index), key, iv), "");
    EXPECT_EQ(ReadFile(index + ".damaged-20251214T054012Z"), damaged) << "nothing is lost";
    EXPECT_NE(result.reason.find("start an empty Database Index, under this password? "),
              std::string::npos)
        << result.reason;
    // The index kept aside is under the key: the next start is no first one, and only that key
    // opens the installation.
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

// An empty index is a first start only where nothing else is stored under a password; otherwise
// the password must open what is, and one that opens nothing is refused.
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
         PasswordVerdict::Accepted, PasswordVerdict::Rejected},
        {"a backup store", [](EmptyIndexInstallation& i) { i.writeBackupIndex(); },
         PasswordVerdict::Accepted, PasswordVerdict::Rejected},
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

// A reset by an earlier build left no password proof: the time in its mark's name is what is left
// to go by. What was stored before it proves nothing, what is stored after it counts again.
TEST(DatabaseIndexPasswordTest, AnEarlierBuildsResetGivesUpTheKeyOfWhatWasStoredBeforeIt) {
    EmptyIndexInstallation installation;
    const std::time_t now = std::time(nullptr);
    installation.keepFilesAnHourBefore(now);
    EXPECT_TRUE(session::ResetForgottenPassword(installation.folders, now - 60).empty())
        << "nothing held anything to set aside";
    installation.withoutProof();
    EXPECT_EQ(installation.verdict("another"), session::PasswordVerdict::FirstStart);

    installation.writeBackupIndex();
    EXPECT_EQ(installation.verdict("another"), session::PasswordVerdict::Rejected);
    EXPECT_EQ(installation.verdict("right"), session::PasswordVerdict::Accepted);
}

// An earlier build's reset made while the clock was ahead is stamped later than now: that stamp is
// no time to go by, so the files written since (earlier than the stamp) still show the key.
TEST(DatabaseIndexPasswordTest, AnEarlierBuildsResetStampedLaterThanNowGivesNoTime) {
    EmptyIndexInstallation installation;
    EXPECT_TRUE(
        session::ResetForgottenPassword(installation.folders, std::time(nullptr) + 86400).empty());
    installation.withoutProof();
    installation.writeBackupIndex();
    EXPECT_EQ(installation.verdict("another"), session::PasswordVerdict::Rejected);
    EXPECT_EQ(installation.verdict("right"), session::PasswordVerdict::Accepted);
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
        installation.writeBackupIndex(); // the store of /db/a, number 3
        if (fileInUse)
            installation.writeSchedule(installation.key);
        const session::PasswordTestResult damaged = installation.test("right");
        ASSERT_EQ(damaged.verdict, PasswordVerdict::IndexAndCopyDamaged);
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

// After "start an empty Database Index" the one file in use is damaged: the password proof, or
// where there is none a kept file that shows the key in force, lets the right password in, and the
// file in use is named as damaged. An index set aside before the file in use was last written may
// be under a password changed since: it shows nothing. A store is re-keyed by every change, so one
// written before the file in use still shows the key.
TEST(DatabaseIndexPasswordTest, ADamagedFileInUseIsNamedAndLocksNoOneOut) {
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
         true},
        {"a damaged copy set aside since",
         [](EmptyIndexInstallation& i) {
             crypto::EncryptFromMemory(crypto::DatabaseIndexCopyPath(i.index) +
                                           ".damaged-20251214T054012Z",
                                       Record("/db/a", kSeal) + "\n", i.key, crypto::IndexIv());
         },
         true},
        {"a backup index", [](EmptyIndexInstallation& i) { i.writeBackupIndex(); }, true},
        {"a backup index written before the record",
         [](EmptyIndexInstallation& i) {
             i.writeBackupIndex();
             EmptyIndexInstallation::Touch(i.backupIndex(), std::time(nullptr) - 7200);
         },
         true},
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

// With no password proof and nothing kept beside the index, a file in use spoilt in place is the
// only witness: where its text still reads under the key, the right password goes in and the file
// is named; a wrong one is refused without naming a file it may simply not open.
TEST(DatabaseIndexPasswordTest, TheKeyShowsThroughAFileInUseSpoiltInPlace) {
    using session::PasswordVerdict;
    const std::string log = "2026-12-17 09:14:02 checked /srv/data, no changes found\r\n"
                            "2026-12-17 10:14:02 checked /srv/data, no changes found\r\n";
    const std::string permissions =
        "root,Owner,131519\nroot,Owning Group,131241\nEveryone,Other,131241\n";
    const std::string schedule =
        "/srv/databases/web content\x7F\r\n/srv/databases/mail spool\x7F\r\n";
    const struct {
        const char* what;
        std::function<std::string(EmptyIndexInstallation&)> path;
        const std::string& text;
        crypto::Iv iv;
        bool otherProof;
        PasswordVerdict right;
    } rows[] = {
        {"a permissions record", [](auto& i) { return crypto::ProgramPermissionsPath(i.folders); },
         permissions, crypto::LogIv(), false, PasswordVerdict::Accepted},
        {"the checking log", [](auto& i) { return crypto::CheckingLogPath(i.folders); }, log,
         crypto::LogIv(), false, PasswordVerdict::Accepted},
        {"the schedule", [](auto& i) { return crypto::CheckingSchedulePath(i.folders); }, schedule,
         crypto::ScheduleIv(), false, PasswordVerdict::Accepted},
        {"a log beside the proof of another password",
         [](auto& i) { return crypto::SessionLogPath(i.folders); }, log, crypto::LogIv(), true,
         PasswordVerdict::Rejected},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EmptyIndexInstallation installation;
        const std::string path = row.path(installation);
        std::string stored = crypto::EncryptBytes(row.text, installation.key, row.iv);
        stored[20] = static_cast<char>(stored[20] ^ 0x01);
        WriteFile(path, stored);
        if (row.otherProof)
            crypto::StorePasswordProof(installation.proof(), crypto::DeriveFileKey("older"));

        const session::PasswordTestResult right = installation.test("right");
        EXPECT_EQ(right.verdict, row.right);
        EXPECT_EQ(right.reason,
                  row.right == PasswordVerdict::Accepted ? ui::DamagedFileText(path) : "");
        const session::PasswordTestResult wrong = installation.test("wrong");
        EXPECT_EQ(wrong.verdict, PasswordVerdict::Rejected);
        EXPECT_EQ(wrong.reason, "");
    }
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
