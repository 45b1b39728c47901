#include "filecontents/add/CriteriaCommands.h"

#include "database/ListingFormat.h"
#include "filecontents/add/CriterionSummary.h"
#include "filecontents/select/AbilityTests.h"
#include "filecontents/select/CombinationCriterion.h"
#include "filecontents/select/FactTests.h"
#include "filecontents/select/TextSearch.h"

namespace filecontents {

namespace {

// A command of one test, its dialog's presets left as they are.
CriteriaCommand OneTestCommand(CandidateTest (*test)(const AddCriteria&),
                               AddSummary (*summary)(const AddCriteria&), std::string unitWord,
                               TestCost cost = TestCost::Facts) {
    CriteriaCommand command;
    command.criterion = Requiring(test, cost);
    command.summary = summary;
    command.unitWord = std::move(unitWord);
    return command;
}

} // namespace

CriterionMaker Requiring(CandidateTest (*test)(const AddCriteria&), TestCost cost) {
    return [test, cost](const AddCriteria& accepted) {
        Criterion criterion;
        criterion.require(test(accepted), cost);
        return criterion;
    };
}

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
    CriteriaCommand command = OneTestCommand(SizeTestOf, SizeSummary, " bytes.");
    command.presets.sizeTest = SizeTest::EqualTo;
    return command;
}

CriteriaCommand TimeCommand(const LocalMoment& now) {
    CriteriaCommand command = OneTestCommand(TimeTestOf, TimeSummary, " bytes.");
    command.presets.timeTest = TimeTest::Before;
    command.presets.timeKind = TimeKind::Created;
    command.presets.firstMoment = now;
    command.presets.secondMoment = now;
    return command;
}

CriteriaCommand TypeCommand() {
    return OneTestCommand(ExtensionTestOf, TypeSummary, " bytes.");
}

CriteriaCommand AttributesCommand() {
    return OneTestCommand(AttributeTestOf, AttributeSummary, " bytes.");
}

CriteriaCommand ContentsCommand() {
    return OneTestCommand(ContentsTestOf, ContentsSummary, " bytes.", TestCost::Contents);
}

CriteriaCommand AbilitiesCommand() {
    return OneTestCommand(AbilitiesTestOf, AbilitiesSummary, " Bytes.", TestCost::Contents);
}

LocalMoment LocalNow() {
    const database::LocalTimeFields now =
        database::LocalFields(platform::FileTimeNow()).value_or(database::LocalTimeFields{});
    return {now.year, now.month, now.day, now.hour, now.minute, now.second};
}

CriteriaCommand CombinationCommand(const LocalMoment& now) {
    CriteriaCommand command;
    command.presets = TimeCommand(now).presets;
    command.presets.sizeTest = SizeTest::EqualTo;
    command.criterion = CombinationCriterion;
    command.summary = CombinationSummary;
    command.unitWord = " bytes.";
    return command;
}

} // namespace filecontents
