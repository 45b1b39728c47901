/*
 * These tests pin the stored form of the checking schedule at two levels. The first three work on
 * plain strings: how a line is built from a path and read back, how lines are removed, and which
 * texts count as written by the program. The later ones go through a schedule object over an
 * encrypted file in a fixture installation, where add and remove must first read the stored text.
 * What they check there is the decrypted text, the raw bytes on disk and the messages shown, so a
 * refused change has to leave the file identical.
 */
#include "store/CheckingSchedule.h"

#include "platform/FileError.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"

#include <filesystem>
#include <gtest/gtest.h>

using store::CheckingSchedule;
using testsupport::Installation;

namespace {

const std::string kDel = "\x7F";

TEST(ScheduleLineTest, FieldOneIsTheDecodedTextBeforeTheFirstSeparator) {
    // The path is 10,000 characters, the slash and 9,999 more, so a reader with a fixed line
    // buffer would return it cut.
    const std::string longPath = "/" + std::string(9999, 'x');
    // The last row's expected path is split into two literals because a hex escape takes every hex
    // digit that follows: unsplit, the "c" would join the \x7F.
    const struct {
        std::string line;
        std::string path;
    } cases[] = {
        {"/db/alpha" + kDel + "\r\n", "/db/alpha"},
        {"/db/alpha" + kDel + "1" + kDel + "more\n", "/db/alpha"}, // further fields play no part
        {"/db/no separator\r\n", "/db/no separator"},
        {"\r\n", ""},
        {"", ""},
        {longPath + kDel + "\r\n", longPath}, // no cut at 599 characters
        {"/db/a%0Ab%7Fc%25" + kDel + "\r\n", "/db/a\nb\x7F"
                                             "c%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store::ScheduleLinePath(c.line), c.path) << c.line.substr(0, 40);

    // What Add writes reads back as the path it was given, however the path is made.
    for (const std::string path :
         {"/db/plain", "/db/line\nfeed", "/db/del\x7Fhere", "/db/100%", "/db/caf\xE9 \xC3\xA9"}) {
        const std::string line = store::ScheduleLineFor(path);
        EXPECT_TRUE(store::ScheduleReadsAsWritten(line)) << path;
        // The first LF must be the line's last byte, which shows that a LF inside the path was
        // escaped and cannot split the record in two.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << path;
        EXPECT_EQ(line.substr(line.size() - 3), kDel + "\r\n");
        EXPECT_EQ(store::ScheduleLinePath(line), path);
    }
}

TEST(ScheduleLineTest, RemovingKeepsEveryOtherLineByteForByte) {
    // The names are close on purpose: "/db/alpha" begins "/db/alphabet" and differs from
    // "/db/ALPHA" only in case, so a prefix match or a case-blind match would remove too much.
    const std::string alpha = "/db/alpha" + kDel + "\r\n";
    const std::string alphabet = "/db/alphabet" + kDel + "extra" + kDel + "\n";
    const std::string upper = "/db/ALPHA" + kDel + "\r\n";
    const std::string lastWithoutEnd = "/db/beta" + kDel;
    const std::string text = alpha + alphabet + upper + alpha + "\r\n" + lastWithoutEnd;

    // Both copies of the chosen path go, while the blank line and the last line, which has no line
    // end, stay as they were.
    EXPECT_EQ(store::ScheduleWithout(text, {"/db/alpha"}),
              alphabet + upper + "\r\n" + lastWithoutEnd);
    EXPECT_EQ(store::ScheduleWithout(text, {"/db/alpha", "/db/ALPHA", "/db/beta"}),
              alphabet + "\r\n");
    // Six lines give five paths: the blank line is skipped, and the path listed twice is returned
    // twice, in file order.
    EXPECT_EQ(store::SchedulePaths(text),
              (std::vector<std::string>{"/db/alpha", "/db/alphabet", "/db/ALPHA", "/db/alpha",
                                        "/db/beta"}));
    EXPECT_FALSE(store::ScheduleLists(text, "/db/alph"));
    EXPECT_FALSE(store::ScheduleLists(text, "/db/Alpha"));
}

// A schedule reads as written when every line is an escaped absolute path, the separator and
// escaped fields, ended by CR LF as Add writes it, the last line too, all of it UTF-8; anything
// else is damage.
TEST(ScheduleLineTest, OnlyLinesAsWrittenReadAsASchedule) {
    const std::string alpha = "/db/alpha" + kDel + "\r\n";
    for (const std::string& good :
         {std::string(), alpha, alpha + "/db/b%0Ac" + kDel + "1" + kDel + "more\r\n",
          alpha + "\r\n" + alpha, "/db/\xC3\xA9 %FF" + kDel + "\r\n"})
        EXPECT_TRUE(store::ScheduleReadsAsWritten(good)) << good;
    // The rows built on a good first line show that one bad line condemns the whole text, even
    // when the lines before it read well.
    for (const std::string& bad : {
             alpha + "/db/last" + kDel,
             alpha + "/db/last" + kDel + "\r",
             alpha + "/db/last" + kDel + "\n",
             alpha + "/db/last" + kDel + "\n" + alpha,
             alpha + "db/relative" + kDel + "\r\n",
             alpha + "/db/no separator\r\n",
             alpha + kDel + "\r\n",
             alpha + "/db/a\x01b" + kDel + "\r\n",
             alpha + "/db/a\rb" + kDel + "\r\n",
             alpha + "/db/100%" + kDel + "\r\n",
             alpha + "/db/a" + kDel + "f\x02ield" + kDel + "\r\n",
             alpha + "/db/\xC3\xA9 \xFF" + kDel + "\r\n", // the writer escapes what is no UTF-8
             std::string("\0\0\0\0", 4),
             testsupport::RandomBytes(4096, 29),
         })
        EXPECT_FALSE(store::ScheduleReadsAsWritten(bad)) << bad.substr(0, 40);
}

struct StoredScheduleTest : ::testing::Test {
    CheckingSchedule stored() {
        return *store::ScheduleOf(inst.store(), crypto::kScheduleDecryptFile);
    }
    // GoogleTest builds a new fixture object for each test, so no test sees a schedule or a
    // message left by another.
    Installation inst;
};

TEST_F(StoredScheduleTest, AddAppendsOnceAndRemoveTakesExactlyTheChosenPaths) {
    const std::string alpha = inst.databasePath("alpha"), alphabet = inst.databasePath("alphabet");
    const std::string upper = inst.databasePath("ALPHA"), gamma = inst.databasePath("gamma");
    const CheckingSchedule schedule = stored();
    for (const std::string& path : {alphabet, alpha, upper, gamma})
        EXPECT_EQ(schedule.add(path), CheckingSchedule::AddResult::Added);
    EXPECT_EQ(schedule.add(alpha), CheckingSchedule::AddResult::AlreadyListed);
    // Read after the refused second add, so the four lines expected below also show that it
    // appended nothing.
    const std::string all = inst.scheduleText();
    EXPECT_EQ(all, alphabet + kDel + "\r\n" + alpha + kDel + "\r\n" + upper + kDel + "\r\n" +
                       gamma + kDel + "\r\n");

    schedule.remove({alpha});
    EXPECT_EQ(inst.scheduleText(),
              alphabet + kDel + "\r\n" + upper + kDel + "\r\n" + gamma + kDel + "\r\n");
    // Three chosen at once go in one rewrite.
    schedule.remove({alphabet, upper, gamma});
    // Removing the last paths leaves a schedule that decrypts to empty text.
    EXPECT_EQ(inst.scheduleText(), "");
    EXPECT_TRUE(inst.prompter.texts().empty());
}

TEST_F(StoredScheduleTest, AMissingScheduleReadsEmptyWithItsMessageAndTheFirstAddCreatesIt) {
    std::filesystem::remove(inst.schedulePath);
    const CheckingSchedule schedule = stored();
    EXPECT_EQ(schedule.read(), "");
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{crypto::MissingFileMessage("MFRDNSC")});
    // Removing from a missing schedule must not create an empty file, as the next check shows.
    schedule.remove({inst.databasePath("alpha")});
    EXPECT_FALSE(std::filesystem::exists(inst.schedulePath))
        << "nothing to remove, nothing written";
    EXPECT_EQ(schedule.add(inst.databasePath("alpha")), CheckingSchedule::AddResult::Added);
    EXPECT_EQ(inst.scheduleText(), inst.databasePath("alpha") + kDel + "\r\n");
}

// A schedule that is not whole blocks, or that cannot be read, is an error: Add and Remove change
// nothing.
TEST_F(StoredScheduleTest, AScheduleThatCannotBeDecryptedIsLeftAsItIs) {
    const std::string alpha = inst.databasePath("alpha");
    inst.writeSchedule(alpha + kDel + "\r\n");
    // Four extra bytes leave the encrypted length four over a multiple of the sixteen-byte block,
    // so it cannot be decrypted as whole blocks.
    const std::string damaged = testsupport::ReadFile(inst.schedulePath) + "tail";
    testsupport::WriteFile(inst.schedulePath, damaged);
    const CheckingSchedule schedule = stored();
    EXPECT_THROW(schedule.add(inst.databasePath("beta")), platform::FileError);
    EXPECT_THROW(schedule.remove({alpha}), platform::FileError);
    EXPECT_EQ(testsupport::ReadFile(inst.schedulePath), damaged);

    // The file has to go first, because a folder cannot be created under a name a file still
    // holds.
    std::filesystem::remove(inst.schedulePath);
    std::filesystem::create_directory(inst.schedulePath);
    // Caught by hand, not with EXPECT_THROW, because the path the error carries is checked too.
    try {
        schedule.read();
        ADD_FAILURE() << "a folder in the schedule's place was read";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(error.path(), inst.schedulePath);
    }
}

// A damaged schedule (one byte flipped, or bytes that were never a schedule) is named and lists
// nothing; Add and Remove write nothing from it, and only starting it anew replaces it.
TEST_F(StoredScheduleTest, ADamagedScheduleIsNamedAndWrittenFromNever) {
    // Fixed paths: the bytes a flip spoils are the same on every run.
    const std::string alpha = "/srv/databases/alpha";
    inst.writeSchedule(alpha + kDel + "\r\n" + "/srv/databases/beta" + kDel + "\r\n");
    Installation::Tamper(inst.schedulePath);
    const std::string flipped = testsupport::ReadFile(inst.schedulePath);
    // The random bytes are 4096 long, exactly 256 blocks of sixteen, so their length gives nothing
    // away and the damage has to be found in the decrypted text.
    for (const std::string& bytes : {flipped, testsupport::RandomBytes(4096, 29)}) {
        testsupport::WriteFile(inst.schedulePath, bytes);
        const CheckingSchedule schedule = stored();
        try {
            schedule.read();
            ADD_FAILURE() << "a damaged schedule was read as data";
        } catch (const ui::DamagedFile& damaged) {
            EXPECT_EQ(damaged.path(), inst.schedulePath);
            EXPECT_EQ(std::string(damaged.what()), ui::DamagedFileText(inst.schedulePath));
        }
        EXPECT_THROW(schedule.add(inst.databasePath("gamma")), ui::DamagedFile);
        EXPECT_THROW(schedule.remove({alpha}), ui::DamagedFile);
        EXPECT_EQ(testsupport::ReadFile(inst.schedulePath), bytes);
        // The damage reaches the caller as an exception alone; showing it to the user is left to
        // the caller.
        EXPECT_TRUE(inst.prompter.texts().empty());
    }
    // The file still holds the random bytes of the loop's last round, so starting anew has to work
    // without a readable schedule.
    stored().startAnew();
    EXPECT_EQ(stored().read(), "");
}

} // namespace
