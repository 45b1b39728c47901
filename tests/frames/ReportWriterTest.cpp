// The report writer every check frame hands a comparison, the feedback it leaves the window to,
// and the counts a list kind shows.

#include "frames/ReportWriter.h"

#include "frames/ChangeCounts.h"
#include "support/RecordingProgress.h"

#include <gtest/gtest.h>

namespace {

namespace ids = ui::progress_ids;

struct Coded {
    enum class Code { Added, Removed, Changed } code;
    std::string name;
};

frames::ReportFormat<Coded> Format(bool withUnreadable) {
    frames::ReportFormat<Coded> format{.change = [](const Coded& change) {
        return std::to_string(static_cast<int>(change.code)) + " " + change.name + "\n";
    }};
    if (withUnreadable)
        format.unreadable = [](const std::string& name, const platform::FileError& error) {
            return "unread " + name + " " + error.causeName() + "\n";
        };
    return format;
}

// The changes in the comparison's order, each in the kind's words; an unreadable item where it
// was met, when the kind records one; the bar full only for a comparison that ran to its end.
TEST(ReportWriter, WritesEveryChangeInItsOrderAndFillsTheBarOnlyAtTheEnd) {
    const struct Case {
        const char* what;
        bool withUnreadable;
        bool cancelled;
        std::string text;
    } cases[] = {
        {"ran through", true, false, "1 gone\nunread locked AccessDenied.\n0 new\n2 edited\n"},
        {"the kind records no unreadable item", false, false, "1 gone\n0 new\n2 edited\n"},
        {"cancelled", true, true, "1 gone\nunread locked AccessDenied.\n0 new\n2 edited\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::RecordingProgress window;
        frames::CheckFeedback feedback(&window, 1000, ids::kCheckFile, {});
        const frames::ReportFormat<Coded> format = Format(c.withUnreadable);
        frames::ReportWriter<Coded> writer(format, feedback);
        EXPECT_EQ(writer.onChange({Coded::Code::Removed, "gone"}), ui::CheckDecision::Keep);
        writer.onUnreadable("locked", platform::FileError(platform::kCauseAccessDenied, 13, "x"));
        writer.onChange({Coded::Code::Added, "new"});
        writer.onChange({Coded::Code::Changed, "edited"});
        writer.onFinished({.listed = 3, .changed = 3, .cancelled = c.cancelled});
        EXPECT_EQ(writer.text(), c.text);
        EXPECT_EQ(writer.totals().changed, 3);
        EXPECT_EQ(writer.totals().cancelled, c.cancelled);
        EXPECT_EQ(window.position() == ui::kProgressUpper, !c.cancelled) << window.position();
    }
}

// The item in hand in the kind's control, the count where the section shows one, and the bar that
// follows the entries: the window's own, or the section's in a window with one per section.
TEST(ReportWriter, TheFeedbackShowsTheItemTheCountAndTheKindsBar) {
    for (const int barId : {0, ids::kCheckFile + 1}) {
        SCOPED_TRACE(barId);
        testsupport::RecordingProgress window;
        frames::CheckFeedback feedback(&window, 4, ids::kScanFile, {}, barId);
        feedback.countInto(ids::kScanTotal);
        const frames::ReportFormat<Coded> format = Format(false);
        frames::ReportWriter<Coded> writer(format, feedback);
        writer.onItem("first");
        EXPECT_EQ(window.text(ids::kScanFile), "first");
        EXPECT_EQ(window.text(ids::kScanTotal), "1");
        writer.onItem("second");
        const int64_t half = barId == 0 ? window.position() : window.barPosition(barId);
        EXPECT_GT(half, 0);
        EXPECT_LT(half, ui::kProgressUpper);
        writer.onFinished({});
        EXPECT_EQ(barId == 0 ? window.position() : window.barPosition(barId), ui::kProgressUpper);
        if (barId != 0) {
            EXPECT_EQ(window.position(), 0) << "the window's own bar is not the section's";
        }
    }
}

// A press is reported once by the window; the comparison sees it for the rest of its run.
TEST(ReportWriter, ACancelSeenStaysSeen) {
    int polls = 0;
    frames::CheckFeedback feedback(nullptr, 0, ids::kCheckFile, [&polls] { return ++polls == 2; });
    const frames::ReportFormat<Coded> format = Format(false);
    frames::ReportWriter<Coded> writer(format, feedback);
    EXPECT_FALSE(writer.cancelRequested());
    EXPECT_TRUE(writer.cancelRequested());
    EXPECT_TRUE(writer.cancelRequested());
    EXPECT_EQ(polls, 2);
    frames::CheckFeedback none(nullptr, 0, ids::kCheckFile, {});
    EXPECT_FALSE(none.cancelRequested()) << "nothing to poll: never cancelled";
}

TEST(ChangeCounts, EachCodeCountsInItsOwnLine) {
    frames::ChangeCounts counts;
    for (const Coded::Code code : {Coded::Code::Added, Coded::Code::Changed, Coded::Code::Added,
                                   Coded::Code::Removed, Coded::Code::Added})
        counts.count(Coded{code, ""});
    EXPECT_EQ(counts, (frames::ChangeCounts{.added = 3, .removed = 1, .changed = 1}));
    const struct { int added = 11, removed = 12, changed = 13; } lines;
    testsupport::RecordingProgress window;
    counts.showIn(window, lines);
    EXPECT_EQ(window.text(11), "3");
    EXPECT_EQ(window.text(12), "1");
    EXPECT_EQ(window.text(13), "1");
}

} // namespace
