// The scheduled passes over a registry database: the entries they append to the session log
// (compared byte for byte with the files in golden/) and the background pass's tray meter.

#include "RegistryCheckFixture.h"
#include "support/FixtureTree.h"
#include "support/RecordingPassTray.h"

#include <algorithm>

namespace {

using namespace registrytest;

struct PassFixture : RegistryFixture {
    PassFixture() {
        Set(live, RegRoot::CurrentUser, "Software\\App", "Count", reg::kDword, "\x01\0\0\0"s);
        Set(live, RegRoot::CurrentUser, "Software\\App", "Name", reg::kSz, "Checker\0"s);
        Set(live, RegRoot::LocalMachine, "Machine", "Id", reg::kBinary, "\x01\x02"s);
        Set(live, RegRoot::CurrentConfig, "Tail", "t", reg::kSz, "z\0"s);
        create();
    }

    void expectGolden(const std::string& name, const std::string& text) const {
        testsupport::ExpectGoldenLog(*this, "registry", name, text);
    }
};

TEST(RegistryPass, UnchangedStoreGivesNoBlockAndZeroTotals) {
    PassFixture f;
    f.expectGolden("unchanged", f.loggedPass());
    EXPECT_TRUE(f.sound.played.empty());
}

TEST(RegistryPass, OneChangeGivesItsBlockAndOneSound) {
    PassFixture f;
    Set(f.live, RegRoot::CurrentUser, "Software\\App", "Count", reg::kDword, "\x02\0\0\0"s);
    f.expectGolden("one-change", f.loggedPass());
    EXPECT_EQ(f.sound.played.size(), 1u);
}

// Cancel pressed once the walk reaches HKEY_LOCAL_MACHINE.
class CancelAtRoot : public testsupport::RecordingProgress {
public:
    void setText(int controlId, const std::string& text) override {
        RecordingProgress::setText(controlId, text);
        if (controlId == ui::progress_ids::kRegistryRoot && text == "HKEY_LOCAL_MACHINE")
            pressCancel();
    }
};

TEST(RegistryPass, CancelInRootTwoKeepsTheBlocksFoundSoFar) {
    PassFixture f;
    Set(f.live, RegRoot::CurrentUser, "Software\\App", "Count", reg::kDword, "\x02\0\0\0"s);
    Set(f.live, RegRoot::CurrentConfig, "Tail", "t", reg::kSz, "changed too late\0"s);
    CancelAtRoot window;
    f.expectGolden("cancelled-root-2", f.loggedPass(nullptr, &window));
}

// The background pass over a database of n records tells the tray it starts over n and steps
// once for each live record; the bar those steps fill never shows a level above full.
TEST(RegistryPass, BackgroundTrayMeter) {
    const struct {
        int64_t records;
        int fullSlots; // after an unchanged pass
    } cases[] = {{960, 6}, {96, 6}, {48, 6}, {30, 6}, {5, 5}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        RegistryFixture f;
        // The four other roots' key records and the values of the root key HKEY_CURRENT_USER.
        for (int64_t i = 0; i + 4 < c.records; ++i)
            Set(f.live, RegRoot::CurrentUser, "", "v" + std::to_string(i), reg::kDword,
                "\0\0\0\0"s);
        // A database of no record at all: one line that is not one.
        if (c.records == 0)
            f.create("\r\n");
        else
            f.create();
        testsupport::RecordingPassTray tray;
        f.loggedPass(&tray);

        ASSERT_FALSE(tray.calls.empty());
        EXPECT_EQ(tray.calls.front(), "started " + std::to_string(c.records));
        const auto steps = std::count(tray.calls.begin(), tray.calls.end(), "step");
        EXPECT_EQ(steps, std::max<int64_t>(c.records, 5));
        EXPECT_EQ(tray.calls.back(), "ended finished");

        EXPECT_EQ(testsupport::FullTraySlots(c.records, steps), c.fullSlots);
    }
}

} // namespace
