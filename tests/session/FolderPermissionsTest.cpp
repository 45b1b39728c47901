/*
 * Exercises the stored record of the install folder's permissions: writing it encrypted, comparing
 * it with the folder at start-up or on command, and taking excess rights away. The fixture builds
 * a test installation, and each call to engine() makes a new FolderPermissions over it, so what
 * passes between steps is what lies on disk. An engine must read the folder before its current
 * text is used. Outcomes come back as values while messages collect in the prompter, and the tests
 * check both. The last two tests need no folder and parse record text directly, one line per entry
 * with account, domain and mask.
 */
#include "session/FolderPermissions.h"

#include "crypto/EncryptedFile.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/VfatMount.h"
#include "ui/FailureText.h"

#include <acl/libacl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/acl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using session::FolderComparison;
using session::FolderPermissions;
using Outcome = FolderComparison::Outcome;

// Reads the file as raw bytes, so that an encrypted record can be compared exactly. A file that
// can't be opened gives an empty string, not an error.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next read.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Members are initialised in the order they are declared, so inst has to stay first: store and
// recordPath are both built from it.
class FolderPermissionsTest : public ::testing::Test {
protected:
    // The engine and writeRecord both take this value from the frame, so a record written by the
    // one can be read by the other.
    FolderPermissionsTest() { inst.frame.m_logIv = crypto::LogIv(); }

    testsupport::Installation inst;
    session::StoreContext store = inst.store();
    // Joined without a separator, so the install folder has to end with a slash, as the folders
    // set through setConfig in the tests below also do.
    const std::string recordPath = inst.installFolder + "Permissions";

    // Returns a new object each time, much like a new start of the program: nothing read by an
    // earlier check can hide a mistake in a later one.
    FolderPermissions engine() { return FolderPermissions(store, inst.frame.m_logIv); }
    // One index line is enough for startupCheck to go on to a comparison; without it the outcome
    // stays NoRecord even when a record exists.
    void registerDatabase() { inst.appendIndexLine(inst.Record("/db/one*0", "1")); }
    // Goes round the engine's own store(), so a test can plant text that decrypts properly but
    // differs from the folder.
    void writeRecord(const std::string& text) {
        crypto::EncryptFromMemory(recordPath, text, inst.frame.m_fileKey, inst.frame.m_logIv);
    }
    // Uses EXPECT because a fatal assertion can't be used in a function that returns a value.
    std::string currentText() {
        FolderPermissions permissions = engine();
        EXPECT_TRUE(permissions.readFolder());
        return permissions.currentText();
    }
};

TEST_F(FolderPermissionsTest, StoredRecordMatchesTheUnchangedFolderOnceDatabasesExist) {
    EXPECT_EQ(engine().startupCheck().outcome, Outcome::NoRecord) << "no record yet";

    FolderPermissions first = engine();
    ASSERT_TRUE(first.readFolder());
    // Needs the readFolder() above, which supplies the text that is stored here.
    ASSERT_TRUE(first.store(first.currentText()));

    // While the Database Index is empty every start offers to record again.
    EXPECT_EQ(engine().startupCheck().outcome, Outcome::NoRecord);

    registerDatabase();
    const FolderComparison unchanged = engine().startupCheck();
    EXPECT_EQ(unchanged.outcome, Outcome::Compared);
    EXPECT_EQ(unchanged.headline, "");
    // The text comes back from the record exactly as it was stored.
    EXPECT_EQ(unchanged.previousText, first.currentText());
    EXPECT_TRUE(inst.prompter.shown().empty());
}

TEST_F(FolderPermissionsTest, ChangesCountWhateverTheyAre) {
    registerDatabase();
    const std::vector<std::string> lines = testsupport::Lines(currentText());
    // The swap below needs two lines to exchange; any further ones are copied in their old order.
    ASSERT_GE(lines.size(), 2u);
    // The same rights in another order, which must still count as a change: the comparison goes by
    // the record's text, not by the set of entries.
    std::string swapped = lines[1] + "\n" + lines[0] + "\n";
    for (size_t i = 2; i < lines.size(); ++i)
        swapped += lines[i] + "\n";

    const struct {
        const char* what;
        std::string record;
        size_t previousRows;
    } cases[] = {
        {"two entries swapped", swapped, lines.size()},
        {"an empty record", "", 0},
        {"one entry more", currentText() + "Unknown,User 4243,131209\n", lines.size() + 1},
    };
    for (const auto& c : cases) {
        writeRecord(c.record);
        const FolderComparison changed = engine().startupCheck();
        EXPECT_EQ(changed.outcome, Outcome::Compared) << c.what;
        EXPECT_EQ(changed.headline, "THE DARIRUDIZI FOLDER PERMISSIONS HAVE CHANGED!") << c.what;
        // The rows show that the old record was really parsed. An empty record gives 0 rows and
        // still counts as compared, not as damaged; the added line gives one row more than the
        // folder has.
        EXPECT_EQ(changed.previousRows.size(), c.previousRows) << c.what;
    }
}

// A record that cannot be read is named, kept as it is, and never reported as a change.
TEST_F(FolderPermissionsTest, UnreadableRecordIsNamedAndKept) {
    registerDatabase();
    writeRecord(currentText());
    const std::string whole = ReadBytes(recordPath);
    // Both inputs have a wrong length, three bytes short and one byte long. That stops the check,
    // whereas the altered bytes in the next test are reported as damage.
    for (const std::string& bytes : {whole.substr(0, whole.size() - 3), whole + "x"}) {
        WriteBytes(recordPath, bytes);
        // Cleared for each input, so that the two messages counted below belong to the two calls
        // made on it.
        inst.prompter.clear();
        // The braces run startupCheck first and checkCommand second, and both have to behave alike
        // on such a record.
        for (const FolderComparison& result : {engine().startupCheck(), engine().checkCommand()}) {
            EXPECT_EQ(result.outcome, Outcome::Stopped);
            EXPECT_EQ(result.headline, "");
        }
        // Fatal, because the next line reads the first message.
        ASSERT_EQ(inst.prompter.texts().size(), 2u);
        EXPECT_TRUE(
            inst.prompter.texts()[0].starts_with("Couldn't read " + recordPath + "\nReason: "))
            << inst.prompter.texts()[0];
        EXPECT_EQ(ReadBytes(recordPath), bytes);
    }
}

// A record that decrypts to what it never held (one byte flipped, or bytes that were never a
// record) is named as damaged, shows no invented rights, is kept as it is, and the caller offers to
// record the folder anew.
TEST_F(FolderPermissionsTest, DamagedRecordIsNamedKeptAndOfferedAnew) {
    registerDatabase();
    // Well-formed text that need not match the folder, because the check must give up before any
    // comparison.
    const std::string record = "root,Owner,131519\nroot,Owning Group,131241\nEveryone,Other,"
                               "131241\nroot,Default Owner,131519\nEveryone,Default Other,0\n";
    writeRecord(record);
    std::string flipped = ReadBytes(recordPath);
    // Changes a single bit and keeps the length, so the size of the file gives no hint of the
    // damage.
    flipped[5] ^= 0x01;
    const std::string cases[] = {flipped, testsupport::RandomBytes(4096, 29)};
    for (const std::string& bytes : cases) {
        WriteBytes(recordPath, bytes);
        inst.prompter.clear();
        for (const FolderComparison& result : {engine().startupCheck(), engine().checkCommand()}) {
            EXPECT_EQ(result.outcome, Outcome::Damaged);
            EXPECT_EQ(result.headline, "");
            EXPECT_TRUE(result.previousRows.empty());
        }
        const std::string message =
            ui::DamagedFileText(recordPath) + "\n" + std::string(session::kRecordFolderAnewOffer);
        // One identical message from each of the two calls, with the offer to record the folder
        // again as its last part.
        EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>(2, message));
        EXPECT_EQ(ReadBytes(recordPath), bytes);
    }
}

TEST_F(FolderPermissionsTest, CheckCommandDoesNothingWithoutARecordAndComparesOtherwise) {
    // Without a record the command ends quietly, and no prompt may appear.
    EXPECT_EQ(engine().checkCommand().outcome, Outcome::NoRecord);
    EXPECT_TRUE(inst.prompter.shown().empty());

    // No Database Index test here: the comparison is shown even with no database.
    writeRecord(currentText());
    const FolderComparison unchanged = engine().checkCommand();
    EXPECT_EQ(unchanged.outcome, Outcome::Compared);
    EXPECT_EQ(unchanged.headline, "");
    // Writing the entries just read as text must give the stored text again; a difference in
    // format alone would otherwise look like a change.
    EXPECT_EQ(session::FolderPermissionsText(unchanged.now), unchanged.previousText);
}

// A file system without lists: a FAT image where the kernel has vfat, else a ramfs.
TEST_F(FolderPermissionsTest, FolderOnAFileSystemWithoutListsGetsTheVolumeMessage) {
    testsupport::VfatMount fat(inst.file("fat"));
    std::string folder = fat.path();
    const std::string ram = inst.file("ram");
    // The ramfs is mounted only if the FAT image is not. Mounting needs privileges, so a refusal
    // skips the test instead of failing it.
    if (!fat.mounted()) {
        ASSERT_EQ(::mkdir(ram.c_str(), 0700), 0);
        if (::mount("ramfs", ram.c_str(), "ramfs", 0, nullptr) != 0)
            GTEST_SKIP() << fat.skipReason() << ", and ramfs cannot be mounted";
        folder = ram;
    }
    inst.setConfig("Install Directory", folder + "/");
    // This call shows the message itself, and so does the command on the next line, which makes
    // the two copies expected at the end.
    EXPECT_FALSE(engine().volumeKeepsPermissions());
    EXPECT_EQ(engine().checkCommand().outcome, Outcome::Stopped);
    // Unmounted before the last comparison, and the checks above are not fatal, so a failed one
    // doesn't leave the mount behind. MNT_DETACH lets the call succeed even if something still
    // holds the folder open.
    if (!fat.mounted())
        ::umount2(ram.c_str(), MNT_DETACH);
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>(2, "Your file system does not support permissions.\n\nA "
                                          "greater level of security can be acheived by using a "
                                          "file system with access control lists, such as "
                                          "ext4."));
}

TEST_F(FolderPermissionsTest, FolderThatCannotBeReadIsUnableToAscertain) {
    // A path that was never created, so the entries can't be read at all: the result is empty and
    // one message is shown.
    inst.setConfig("Install Directory", inst.file("missing") + "/");
    EXPECT_FALSE(engine().readFolder());
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{"Unable to ascertain permissions."});
}

// Strengthen keeps root's entries and the owner's full control, and takes every other right away.
TEST_F(FolderPermissionsTest, StrengthenLeavesRootAndTheOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the folder another owner needs root";
    const std::string folder = inst.installFolder;
    // Gives the folder to an owner other than root, so that root's rights come from named entries
    // of their own. The ids 4242 to 4244 must have no account on the machine, because the expected
    // text shows them as Unknown.
    ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
    // Root's named user and group are to survive, 4243 and 4244 are to go, and the owning group
    // and others are to drop to 0. The mask stays, because an access list with named entries must
    // have one.
    acl_t access =
        acl_from_text("u::rwx,u:0:r-x,u:4243:rwx,g::r-x,g:0:rwx,g:4244:r--,m::rwx,o::r-x");
    // The result is kept so that the list can be freed before the test is skipped.
    const int set = acl_set_file(folder.c_str(), ACL_TYPE_ACCESS, access);
    acl_free(access);
    if (set != 0)
        GTEST_SKIP() << "the file system refuses access-control lists";
    // The default list names only 4243. Once that entry goes no named one is left, and the default
    // mask goes with it, so the expected text has no such line.
    acl_t defaults = acl_from_text("u::rwx,u:4243:r--,g::r-x,m::r-x,o::r--");
    ASSERT_EQ(acl_set_file(folder.c_str(), ACL_TYPE_DEFAULT, defaults), 0);
    acl_free(defaults);

    FolderPermissions permissions = engine();
    // Read first, so that the folder is shown to need strengthening before anything is changed.
    const auto before = permissions.readFolder();
    ASSERT_TRUE(before);
    EXPECT_TRUE(session::NeedsStrengthening(*before));

    const auto after = permissions.strengthen();
    ASSERT_TRUE(after);
    EXPECT_FALSE(session::NeedsStrengthening(*after));
    // No second readFolder() is made: after strengthen() the same object must already hold the new
    // entries.
    EXPECT_EQ(permissions.currentText(), "Unknown,Owner 4242,131519\n"
                                         "root,User,131241\n"
                                         "Unknown,Owning Group 4242,0\n"
                                         "root,Group,131519\n"
                                         "Mask,Mask,131519\n"
                                         "Everyone,Other,0\n"
                                         "Unknown,Default Owner 4242,131519\n"
                                         "Unknown,Default Owning Group 4242,0\n"
                                         "Everyone,Default Other,0\n");
    EXPECT_TRUE(inst.prompter.shown().empty());
}

// Execute alone is a right too: traverse lets anyone reach a file whose name is known. A folder
// of mode 0711 and a named entry with only x need strengthening, and Strengthen takes them away.
TEST_F(FolderPermissionsTest, StrengthenTakesExecuteOnlyRightsAway) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the folder another owner needs root";
    const std::string folder = inst.installFolder;
    // Each case gives the record text before and after. In both, --x reads as 131232 and has to
    // become 0 or disappear with its entry.
    const struct {
        const char* what;
        const char* access; // nullptr: the mode alone
        std::string before;
        std::string after;
    } cases[] = {
        {"mode 0711", nullptr,
         "Unknown,Owner 4242,131519\nUnknown,Owning Group 4242,131232\nEveryone,Other,131232\n",
         "Unknown,Owner 4242,131519\nUnknown,Owning Group 4242,0\nEveryone,Other,0\n"},
        {"an entry with only x", "u::rwx,u:4243:--x,g::---,m::--x,o::---",
         "Unknown,Owner 4242,131519\nUnknown,User 4243,131232\nUnknown,Owning Group 4242,0\n"
         "Mask,Mask,131232\nEveryone,Other,0\n",
         "Unknown,Owner 4242,131519\nUnknown,Owning Group 4242,0\nEveryone,Other,0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
        // Sets the starting rights again for each case, since the previous one ended with nothing
        // for group and others. Mode 0711 gives those two execute alone.
        ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
        // The list replaces the rights set by the mode: group and others get none, and execute is
        // left to user 4243 under a mask that allows no more. When that entry goes, the mask goes
        // too.
        if (c.access) {
            acl_t access = acl_from_text(c.access);
            const int set = acl_set_file(folder.c_str(), ACL_TYPE_ACCESS, access);
            acl_free(access);
            if (set != 0)
                GTEST_SKIP() << "the file system refuses access-control lists";
        }
        FolderPermissions permissions = engine();
        const auto before = permissions.readFolder();
        ASSERT_TRUE(before);
        EXPECT_EQ(permissions.currentText(), c.before);
        EXPECT_TRUE(session::NeedsStrengthening(*before));

        const auto after = permissions.strengthen();
        ASSERT_TRUE(after);
        EXPECT_FALSE(session::NeedsStrengthening(*after));
        EXPECT_EQ(permissions.currentText(), c.after);
        EXPECT_TRUE(inst.prompter.shown().empty());
    }
}

TEST(FolderPermissionRows, RecordLinesReadBackWhateverTheNamesHold) {
    platform::AclEntry entry;
    entry.tag = platform::AclEntry::Tag::Owner;
    // Holds a comma, a line feed and a percent sign. The first two would split the entry into
    // extra fields or lines if the writer put them into the record unchanged.
    entry.account = "odd,name\n50%";
    entry.domain = "Owner";
    entry.mask = 131519;
    const std::string record = platform::AclEntryText(entry) + "\n" +
                               "Everyone,Other,131241\n"
                               "Mode,Setuid Sticky,0\n";
    const std::optional<std::vector<session::PermissionRow>> rows = session::RowsOfRecord(record);
    ASSERT_TRUE(rows);
    // Three rows, so the line feed inside the name did not start a new one.
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].account, "odd,name\n50%");
    EXPECT_EQ((*rows)[0].domain, "Owner");
    EXPECT_EQ((*rows)[0].mask, 131519u);
    // Derived from the mask: 131519 counts as full control, while 131241 in the next row does not.
    EXPECT_TRUE((*rows)[0].fullControl);
    EXPECT_FALSE((*rows)[1].fullControl);
    // Read and execute: read, list folder and traverse; no write.
    for (int column = 2; column < 16; ++column)
        EXPECT_EQ(session::ColumnGranted((*rows)[1], column), column == 3 || column == 5 ||
                                                                  column == 6 || column == 7 ||
                                                                  column == 12 || column == 14)
            << session::PermissionColumns()[column].title;
    EXPECT_EQ((*rows)[2].domain, "Setuid Sticky");
    // An empty record is valid and has no rows, which differs from an unreadable one, where no
    // list is returned. A single line feed is accepted in the same way, although one after a good
    // line is refused in the next test.
    EXPECT_EQ(session::RowsOfRecord("")->size(), 0u);
    EXPECT_EQ(session::RowsOfRecord("\n")->size(), 0u);
}

// Only lines as the record writes them read as rows: a record with anything else is damaged, and
// no row of it is ever shown as a right someone had.
TEST(FolderPermissionRows, ARecordThatDoesNotReadAsWrittenHasNoRows) {
    // Put before most of the bad lines to show that one of them is enough to reject the whole
    // record, including the row that would have read well.
    const std::string good = "root,Owner,131519\n";
    // Covers wrong field counts, empty lines, bad masks, control characters and a bare percent
    // sign. 99999999999 is larger than 32 bits can hold, while 1048576 fits and is refused for its
    // value. The text with \x7F is split in two because the hex escape would otherwise take in the
    // "e" after it. The string of null bytes is given a length, since it would otherwise end at
    // the first one.
    for (const std::string& bad : {
             good + "no commas at all\n",
             good + "one,comma\n",
             good + "three,com,mas,131519\n",
             good + "\n",
             "\n" + good,
             std::string("root,Owner,131519\r\n"),
             good + "root,Owner,\n",
             good + "root,Owner,-1\n",
             good + "root,Owner,13x519\n",
             good + "root,Owner,99999999999\n",
             good + "root,Owner,1048576\n", // a right the folder's entries never give
             good + "ro\x01ot,Owner,0\n",
             good + "root,Own\x7F"
                    "er,0\n",
             good + "root\r,Owner,0\n",
             good + "50%,Owner,0\n",
             good + "root,Owner,131519", // the last line without its LF
             std::string("\0\0\0\n", 4),
         })
        EXPECT_FALSE(session::RowsOfRecord(bad)) << bad;
}

} // namespace
