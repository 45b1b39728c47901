/*
 * Brings walked files and listed entries into one Candidate form and runs a criterion's tests on
 * it. require() sorts each test into the facts or the contents list; the call operator goes
 * through the facts list first and ends at the first verdict other than Match. openContents() is
 * how a test gets at the file itself.
 */
#include "filecontents/select/Criterion.h"

#include "filecontents/list/FileContentsEntry.h"
#include "platform/FileError.h"
#include "platform/Walker.h"
#include "ui/FailureText.h"

#include <optional>

namespace filecontents {

platform::OpenedFile Candidate::openContents() const {
    const std::string fullPath(path);
    if (kind != platform::FileKind::Regular)
        platform::ThrowFileCause(platform::kCauseInvalidFile, fullPath);
    // A walked candidate carries its folder and is opened by name from there; one made from a
    // listed entry has -1 and is opened by its path.
    if (folder >= 0)
        return platform::OpenRegularForReadIn(folder, std::string(name), fullPath);
    return platform::OpenRegularForRead(fullPath);
}

Candidate CandidateOf(const platform::WalkEntry& entry) {
    const platform::FileFacts& facts = entry.facts;
    // The values are matched to Candidate's fields by position, so reordering the struct means
    // changing both CandidateOf functions too.
    return Candidate{entry.path,      entry.name,     facts.kind, facts.size,  facts.attributes,
                     facts.lastWrite, facts.creation, facts.mode, entry.folder};
}

Candidate CandidateOf(const filecontents::FileContentsEntry& entry, bool modeNow) {
    const std::optional<platform::FileFacts> now =
        modeNow ? platform::TryStat(entry.path) : std::nullopt;
    return Candidate{entry.path,
                     platform::BaseName(entry.path),
                     platform::FileKind::Regular, // the reader confirms it, as it is now
                     entry.size,
                     filecontents::AttributeWordOfCode(entry.attributeCode),
                     entry.modified,
                     entry.created,
                     now ? now->mode : 0,
                     -1};
}

void CriterionContext::couldntCheck(std::string_view path, const platform::FileError& error) const {
    if (notifyFailures && prompter)
        prompter->warn(ui::CouldntText("check", path, error.causeName()));
}

// Returns the criterion itself so that calls can be chained.
Criterion& Criterion::require(CandidateTest test, TestCost cost) {
    (cost == TestCost::Facts ? factTests_ : contentTests_).push_back(std::move(test));
    return *this;
}

Verdict Criterion::operator()(const Candidate& candidate, const CriterionContext& context) const {
    for (const auto* tests : {&factTests_, &contentTests_}) {
        for (const CandidateTest& test : *tests) {
            const Verdict verdict = test(candidate, context);
            // Cancelled leaves here just as NoMatch does and is passed on unchanged, so a caller
            // can tell the two apart.
            if (verdict != Verdict::Match)
                return verdict;
        }
    }
    return Verdict::Match;
}

} // namespace filecontents
