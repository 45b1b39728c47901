#include "filecontents/select/CombinationCriterion.h"

#include "filecontents/select/AbilityTests.h"
#include "filecontents/select/FactTests.h"
#include "filecontents/select/TextSearch.h"

namespace filecontents {

namespace {

// Cookie index files are a group of their own, joined to the others by "and".
CandidateTest CookieIndexTestOf() {
    return [](const Candidate& candidate, const CriterionContext&) {
        return IsCookieIndexName(candidate.name) ? Verdict::Match : Verdict::NoMatch;
    };
}

// Communication and core system form one group that passes when either chosen ability holds.
CandidateTest ProgramAbilityTestOf(const AddCriteria& criteria) {
    const AbilityChoice choice{criteria.communicate, criteria.coreSystem, false};
    return [choice](const Candidate& candidate, const CriterionContext& context) {
        return FileHasAbility(candidate, choice, context);
    };
}

} // namespace

Criterion CombinationCriterion(const AddCriteria& criteria) {
    Criterion criterion;
    if (criteria.cookieIndex)
        criterion.require(CookieIndexTestOf());
    // Core system alone decides from the path; with communication the file may need reading.
    if (criteria.coreSystem && !criteria.communicate)
        criterion.require(ProgramAbilityTestOf(criteria));
    criterion.require(TimeTestOf(criteria));
    criterion.require(SizeTestOf(criteria));
    criterion.require(ExtensionTestOf(criteria));
    criterion.require(AttributeTestOf(criteria));
    // "*" lets every file through unopened, except as a whole word.
    if (criteria.text != "*" || criteria.wholeWord)
        criterion.require(ContentsTestOf(criteria), TestCost::Contents);
    if (criteria.communicate)
        criterion.require(ProgramAbilityTestOf(criteria), TestCost::Contents);
    return criterion;
}

} // namespace filecontents
