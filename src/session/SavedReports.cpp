/*
 * Copies the current reports to names the user chose and decides whether such a copy may be viewed
 * again. The kind's letter ties the two together: saving appends it to the chosen path, and the
 * refusal test compares it with the path's last character. Failures come back as text for the
 * caller to show, with an empty string or nullopt meaning success.
 */
#include "session/SavedReports.h"

#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"
#include "session/KindReport.h"
#include "ui/FailureText.h"

#include <algorithm>

namespace session {

namespace {

// "Couldn't save TARGET" and why; a failure to read the current report names that report.
std::string FailedCopyText(const std::string& target, const std::string& source,
                           const platform::FileError& error) {
    // The headline names only the target, so when the error lies with the source the reason has to
    // name that file itself.
    const std::string reason = error.path() == source ? ui::ReasonText(error.causeName(), source)
                                                      : ui::ReasonText(error.causeName());
    return ui::CouldntText("save", target) + "\n" + reason;
}

} // namespace

std::vector<Kind> SaveReportOrder() {
    std::vector<const DatabaseKind*> saved;
    for (const DatabaseKind& row : DatabaseKinds())
        if (row.savedReportLetter)
            saved.push_back(&row);
    // The sort is stable, so kinds with the same saveOrder keep the order of the kinds table.
    std::ranges::stable_sort(saved, {}, &DatabaseKind::saveOrder);
    std::vector<Kind> order;
    for (const DatabaseKind* row : saved)
        order.push_back(row->kind);
    return order;
}

std::string SaveCurrentReports(const std::string& installFolder, const std::string& chosenPath) {
    std::string failures;
    for (const Kind kind : SaveReportOrder()) {
        const KindReport report = KindReport::Current(installFolder, kind);
        // A kind with no current report is skipped silently and adds nothing to the failure text.
        if (!report.exists())
            continue;
        // SaveReportOrder lists only kinds that have a letter, so the optional always holds a
        // value here.
        const std::string target = chosenPath + *KindRow(kind).savedReportLetter;
        try {
            platform::CopyFileAtomically(report.path(), target);
        } catch (const platform::FileError& error) {
            if (!failures.empty())
                failures += "\n\n";
            failures += FailedCopyText(target, report.path(), error);
        }
    }
    return failures;
}

std::optional<std::string> SavedReportRefusal(Kind mode, const std::string& path) {
    const DatabaseKind& row = KindRow(mode);
    // The empty test must come first, because back() needs at least one character; a kind without
    // a letter refuses every path.
    if (path.empty() || !row.savedReportLetter || path.back() != *row.savedReportLetter)
        return path + std::string(row.notAReportText);
    const std::optional<platform::FileFacts> facts = platform::TryStat(path);
    if (!facts)
        return ui::CouldntText("read", path, platform::FileCauseName(platform::kCauseFileNotFound));
    if (!facts->isRegular())
        return ui::CouldntText("read", path, platform::FileCauseName(platform::kCauseInvalidFile));
    return std::nullopt;
}

} // namespace session
