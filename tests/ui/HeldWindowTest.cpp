#include "ui/HeldWindow.h"

#include "support/RecordingProgress.h"
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int kFileText = 11;
constexpr int kCountText = 12;
constexpr int kBar = 21;

// A window whose bar is both the main one and the one named kBar, as a section of a larger window
// is: the later of the two calls sets it.
struct OneBarWindow : testsupport::RecordingProgress {
    void setPosition(int64_t position) override { setBarPosition(kBar, position); }
};

// What a walk tells its window of each entry, told to window.
void TellWalk(ui::Progress& window, int entries) {
    window.setRange(0, entries);
    for (int i = 1; i <= entries; ++i) {
        window.setText(kFileText, "/tree/file" + std::to_string(i));
        window.setBarPosition(kBar, i);
        window.setText(kCountText, std::to_string(i));
        window.setPosition(i);
        // A call that is not only a setting holds what came before it.
        if (i == entries / 2) {
            window.stepIt();
            window.setText(kFileText, "half");
        }
    }
    window.setBarPosition(kBar, 7);
}

// A walk of many entries held for its owner leaves the window as told directly, yet holds only
// the last of what each run of its settings set: the calls of a long walk do not pile up.
TEST(HeldWindow, AWalkHeldForItsOwnerEndsAsToldDirectlyHoldingOnlyTheLastSettings) {
    constexpr int kEntries = 100000;
    OneBarWindow direct;
    TellWalk(direct, kEntries);

    ui::HeldWindow held;
    TellWalk(held, kEntries);
    held.workEnded(nullptr);
    OneBarWindow window;
    testsupport::ScriptedPrompter prompter;
    held.handOn(window, prompter);

    for (const int id : {kFileText, kCountText})
        EXPECT_EQ(window.text(id), direct.text(id)) << id;
    EXPECT_EQ(window.barPosition(kBar), direct.barPosition(kBar));
    EXPECT_EQ(window.barPosition(kBar), 7);
    // Before the step and after it, once each.
    EXPECT_EQ(window.textHistory().at(kFileText),
              (std::vector<std::string>{"/tree/file" + std::to_string(kEntries / 2),
                                        "/tree/file" + std::to_string(kEntries)}));
    EXPECT_LT(window.barPositions().at(kBar).size(), 10u);
}

} // namespace
