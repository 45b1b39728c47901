/*
 * Describes each Add command that selects files by criteria as a set of values: dialog presets, a
 * maker for the criterion, a maker for the summary and the unit words. The pre-scan comes first,
 * since it hands over the presets and receives the accepted choices. The add is then built from
 * those same choices, so that counting, adding and the closing message follow one set of criteria.
 */
#include "filecontents/add/CriteriaCommands.h"

#include "filecontents/add/CriterionSummary.h"
#include "filecontents/select/AbilityTests.h"
#include "filecontents/select/CombinationCriterion.h"
#include "filecontents/select/FactTests.h"
#include "filecontents/select/TextSearch.h"
#include "ui/TimeText.h"

namespace filecontents {

namespace {

// The unit words of most commands: lower case, with a full stop, wherever they are shown.
const AddUnits kLowerCaseUnits{" bytes.", " bytes.", "0 bytes."};
// Type and contents: a step of the bar says " Bytes", a block or the end of a file " bytes.".
const AddUnits kSteppedBytesUnits{" Bytes", " bytes.", "0 bytes."};

// A command of one test, its dialog's presets left as they are.
CriteriaCommand OneTestCommand(CandidateTest (*test)(const AddCriteria&),
                               AddSummary (*summary)(const AddCriteria&), AddUnits units,
                               TestCost cost = TestCost::Facts) {
    // The presets stay as AddCriteria makes them; a command that opens with other choices changes
    // them on the returned value.
    CriteriaCommand command;
    command.criterion = Requiring(test, cost);
    command.summary = summary;
    command.units = std::move(units);
    return command;
}

} // namespace

CriterionMaker Requiring(CandidateTest (*test)(const AddCriteria&), TestCost cost) {
    // The function pointer and the cost are captured by value, so the maker stays usable after
    // this call returns. Each call makes a new criterion with the test built from the choices it
    // is given.
    return [test, cost](const AddCriteria& accepted) {
        Criterion criterion;
        criterion.require(test(accepted), cost);
        return criterion;
    };
}

AddCommand CriteriaCommand::commandFor(const AddCriteria& accepted) const {
    AddCommand command;
    // Criterion and summary are both made here from the accepted choices, so a later change to
    // accepted does not alter which maker calls were made. onCancel is not set and keeps its
    // default, which asks whether to keep the files.
    command.criterion = criterion(accepted);
    command.summary = summary(accepted);
    command.units = units;
    return command;
}

AddRequest CriteriaCommand::prescan(const CriteriaDialogFunction& dialog,
                                    const PrescanContext& context, store::DatabaseStore& storage,
                                    ui::Prompter& prompter,
                                    const SearchWindowFactory& openSearchWindow,
                                    AddCriteria& accepted) const {
    // Passes the maker rather than a finished criterion, because the choices it needs are known
    // only once the dialog is accepted.
    return PrescanAddCriteria(presets, dialog, criterion, context, storage, prompter,
                              openSearchWindow, accepted);
}

CriteriaCommand SizeCommand() {
    CriteriaCommand command = OneTestCommand(SizeTestOf, SizeSummary, kLowerCaseUnits);
    command.presets.sizeTest = SizeTest::EqualTo;
    return command;
}

CriteriaCommand TimeCommand(const LocalMoment& now) {
    CriteriaCommand command = OneTestCommand(TimeTestOf, TimeSummary, kLowerCaseUnits);
    command.presets.timeTest = TimeTest::Before;
    command.presets.timeKind = TimeKind::Created;
    command.presets.firstMoment = now;
    command.presets.secondMoment = now;
    return command;
}

CriteriaCommand TypeCommand() {
    return OneTestCommand(ExtensionTestOf, TypeSummary, kSteppedBytesUnits);
}

CriteriaCommand AttributesCommand() {
    return OneTestCommand(AttributeTestOf, AttributeSummary, kLowerCaseUnits);
}

CriteriaCommand ContentsCommand() {
    // The cost is given explicitly because OneTestCommand would otherwise register the test at the
    // Facts cost.
    return OneTestCommand(ContentsTestOf, ContentsSummary, kSteppedBytesUnits, TestCost::Contents);
}

CriteriaCommand AbilitiesCommand() {
    // A step of the bar says " Bytes"; everywhere else, the end included, " Bytes.".
    return OneTestCommand(AbilitiesTestOf, AbilitiesSummary, {" Bytes", " Bytes.", "0 Bytes."},
                          TestCost::Contents);
}

LocalMoment LocalNow() {
    // When the present time cannot be expressed in local fields, the default field values are used
    // instead, so the caller gets a moment in either case.
    const ui::LocalTimeFields now =
        ui::LocalFields(platform::FileTimeNow()).value_or(ui::LocalTimeFields{});
    return {now.year, now.month, now.day, now.hour, now.minute, now.second};
}

CriteriaCommand CombinationCommand(const LocalMoment& now) {
    CriteriaCommand command;
    // Copies the presets of the time command whole, so both dialogs open with the same time
    // choices; only the size choice is added.
    command.presets = TimeCommand(now).presets;
    command.presets.sizeTest = SizeTest::EqualTo;
    // CombinationCriterion already goes from accepted choices to a criterion, so it needs no
    // Requiring around it.
    command.criterion = CombinationCriterion;
    command.summary = CombinationSummary;
    command.units = kLowerCaseUnits;
    return command;
}

} // namespace filecontents
