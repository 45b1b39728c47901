#include "filecontents/add/CriteriaCommands.h"

#include "database/ListingFormat.h"
#include "filecontents/add/CriterionSummary.h"
#include "filecontents/select/AbilityTests.h"
#include "filecontents/select/FactTests.h"
#include "filecontents/select/TextSearch.h"

namespace filecontents {

namespace {

// A criterion of one test.
CriterionMaker Requiring(CandidateTest (*test)(const AddCriteria&),
                         TestCost cost = TestCost::Facts) {
    return [test, cost](const AddCriteria& accepted) {
        Criterion criterion;
        criterion.require(test(accepted), cost);
        return criterion;
    };
}

} // namespace

AddCommand CriteriaCommand::commandFor(const AddCriteria& accepted) const {
    AddCommand command;
    command.criterion = criterion(accepted);
    command.summary = summary(accepted);
    command.unitWord = unitWord;
    return command;
}

AddRequest CriteriaCommand::prescan(const CriteriaDialogFunction& dialog,
                                    const PrescanContext& context, database::DatabaseStore& storage,
                                    ui::Prompter& prompter,
                                    const SearchWindowFactory& openSearchWindow,
                                    AddCriteria& accepted) const {
    return PrescanAddCriteria(presets, dialog, criterion, context, storage, prompter,
                              openSearchWindow, accepted);
}

CriteriaCommand SizeCommand() {
    CriteriaCommand command;
    command.presets.sizeTest = SizeTest::EqualTo;
    command.criterion = Requiring(SizeTestOf);
    command.summary = SizeSummary;
    command.unitWord = " bytes.";
    return command;
}

CriteriaCommand TimeCommand(const LocalMoment& now) {
    CriteriaCommand command;
    command.presets.timeTest = TimeTest::Before;
    command.presets.timeKind = TimeKind::Created;
    command.presets.firstMoment = now;
    command.presets.secondMoment = now;
    command.criterion = Requiring(TimeTestOf);
    command.summary = TimeSummary;
    command.unitWord = " bytes.";
    return command;
}

CriteriaCommand TypeCommand() {
    CriteriaCommand command;
    command.criterion = Requiring(ExtensionTestOf);
    command.summary = TypeSummary;
    command.unitWord = " bytes.";
    return command;
}

CriteriaCommand ContentsCommand() {
    CriteriaCommand command;
    command.criterion = Requiring(ContentsTestOf, TestCost::Contents);
    command.summary = ContentsSummary;
    command.unitWord = " bytes.";
    return command;
}

CriteriaCommand AbilitiesCommand() {
    CriteriaCommand command;
    command.criterion = Requiring(AbilitiesTestOf, TestCost::Contents);
    command.summary = AbilitiesSummary;
    command.unitWord = " Bytes.";
    return command;
}

LocalMoment LocalNow() {
    const database::LocalTimeFields now =
        database::LocalFields(platform::FileTimeNow()).value_or(database::LocalTimeFields{});
    return {now.year, now.month, now.day, now.hour, now.minute, now.second};
}

} // namespace filecontents
