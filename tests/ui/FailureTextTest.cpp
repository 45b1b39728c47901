/*
 * Pins the wording of failure messages letter for letter, from a lone reason to whole sentences,
 * so a change of one blank or line break fails here.
 */
#include "ui/FailureText.h"

#include <gtest/gtest.h>

namespace {

// Each shape with the exact words the user reads; the cause keeps its own trailing blank.
TEST(FailureText, EveryShapeInItsWords) {
    EXPECT_EQ(ui::CouldntText("restore", "/srv/a b"), "Couldn't restore /srv/a b");
    EXPECT_EQ(ui::ReasonText("FileNotFound."), "Reason: FileNotFound.");
    // A path given with the cause follows it in round brackets.
    EXPECT_EQ(ui::ReasonText("DiskFull.", "/var/x~"), "Reason: DiskFull. (/var/x~)");
    EXPECT_EQ(ui::CouldntText("add", "/etc/shadow", "SharingViolation. "),
              "Couldn't add /etc/shadow\nReason: SharingViolation. ");
    // An empty name still leaves the blank after the verb, and the reason keeps its own line.
    EXPECT_EQ(ui::CouldntText("check", "", "AccessDenied."),
              "Couldn't check \nReason: AccessDenied.");
    EXPECT_EQ(ui::DamagedFileText("/root/x/Schedule"),
              "The file /root/x/Schedule is damaged: it does not read as Darirudizi wrote it.");
    EXPECT_EQ(ui::CompletedAtNextStartText("The update of /srv/a"),
              "The update of /srv/a could not be completed now; Darirudizi will complete it when "
              "it next starts.");
}

} // namespace
