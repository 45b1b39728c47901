#include "schedule/CheckingSchedule.h"

#include "platform/FileError.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"

#include <filesystem>
#include <gtest/gtest.h>

using schedule::CheckingSchedule;
using testsupport::Installation;

namespace {

const std::string kDel = "\x7F";

TEST(ScheduleLineTest, FieldOneIsTheDecodedTextBeforeTheFirstSeparator) {
    const std::string longPath = "/" + std::string(9999, 'x');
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
        EXPECT_EQ(schedule::ScheduleLinePath(c.line), c.path) << c.line.substr(0, 40);

    // What Add writes reads back as the path it was given, however the path is made.
    for (const std::string path : {"/db/plain", "/db/line\nfeed", "/db/del\x7Fhere", "/db/100%"}) {
        const std::string line = schedule::ScheduleLineFor(path);
        EXPECT_EQ(line.find('\n'), line.size() - 1) << path;
        EXPECT_EQ(line.substr(line.size() - 3), kDel + "\r\n");
        EXPECT_EQ(schedule::ScheduleLinePath(line), path);
    }
}

TEST(ScheduleLineTest, RemovingKeepsEveryOtherLineByteForByte) {
    const std::string alpha = "/db/alpha" + kDel + "\r\n";
    const std::string alphabet = "/db/alphabet" + kDel + "extra" + kDel + "\n";
    const std::string upper = "/db/ALPHA" + kDel + "\r\n";
    const std::string lastWithoutEnd = "/db/beta" + kDel;
    const std::string text = alpha + alphabet + upper + alpha + "\r\n" + lastWithoutEnd;

    EXPECT_EQ(schedule::ScheduleWithout(text, {"/db/alpha"}),
              alphabet + upper + "\r\n" + lastWithoutEnd);
    EXPECT_EQ(schedule::ScheduleWithout(text, {"/db/alpha", "/db/ALPHA", "/db/beta"}),
              alphabet + "\r\n");
    EXPECT_EQ(schedule::SchedulePaths(text),
              (std::vector<std::string>{"/db/alpha", "/db/alphabet", "/db/ALPHA", "/db/alpha",
                                        "/db/beta"}));
    EXPECT_FALSE(schedule::ScheduleLists(text, "/db/alph"));
    EXPECT_FALSE(schedule::ScheduleLists(text, "/db/Alpha"));
}

struct StoredScheduleTest : ::testing::Test {
    CheckingSchedule stored() {
        return *schedule::ScheduleOf(inst.store(), crypto::kScheduleDecryptFile);
    }
    Installation inst;
};

TEST_F(StoredScheduleTest, AddAppendsOnceAndRemoveTakesExactlyTheChosenPaths) {
    const std::string alpha = inst.databasePath("alpha"), alphabet = inst.databasePath("alphabet");
    const std::string upper = inst.databasePath("ALPHA"), gamma = inst.databasePath("gamma");
    const CheckingSchedule schedule = stored();
    for (const std::string& path : {alphabet, alpha, upper, gamma})
        EXPECT_EQ(schedule.add(path), CheckingSchedule::AddResult::Added);
    EXPECT_EQ(schedule.add(alpha), CheckingSchedule::AddResult::AlreadyListed);
    const std::string all = inst.scheduleText();
    EXPECT_EQ(all, alphabet + kDel + "\r\n" + alpha + kDel + "\r\n" + upper + kDel + "\r\n" +
                       gamma + kDel + "\r\n");

    schedule.remove({alpha});
    EXPECT_EQ(inst.scheduleText(),
              alphabet + kDel + "\r\n" + upper + kDel + "\r\n" + gamma + kDel + "\r\n");
    // Three chosen at once go in one rewrite.
    schedule.remove({alphabet, upper, gamma});
    EXPECT_EQ(inst.scheduleText(), "");
    EXPECT_TRUE(inst.prompter.texts().empty());
}

TEST_F(StoredScheduleTest, AMissingScheduleReadsEmptyWithItsMessageAndTheFirstAddCreatesIt) {
    std::filesystem::remove(inst.schedulePath);
    const CheckingSchedule schedule = stored();
    EXPECT_EQ(schedule.read(), "");
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{crypto::MissingFileMessage("MFRDNSC")});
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
    const std::string damaged = testsupport::ReadFile(inst.schedulePath) + "tail";
    testsupport::WriteFile(inst.schedulePath, damaged);
    const CheckingSchedule schedule = stored();
    EXPECT_THROW(schedule.add(inst.databasePath("beta")), platform::FileError);
    EXPECT_THROW(schedule.remove({alpha}), platform::FileError);
    EXPECT_EQ(testsupport::ReadFile(inst.schedulePath), damaged);

    std::filesystem::remove(inst.schedulePath);
    std::filesystem::create_directory(inst.schedulePath);
    try {
        schedule.read();
        ADD_FAILURE() << "a folder in the schedule's place was read";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(error.path(), inst.schedulePath);
    }
}

} // namespace
