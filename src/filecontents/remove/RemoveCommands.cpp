/*
 * Turns the choices accepted in a remove dialog into a removal of the matching entries. Each
 * builder returns a RemoveCriteriaCommand with its presets, a criterion maker, a summary maker
 * and, where some choices cannot be used, a refusal; both makers are called only after choices
 * have been accepted. RunRemoveCommand drives the sequence: the guard, the dialog loop in ask,
 * then RunRemoval with what commandFor makes, or RemoveAllFiles for the location "*". The
 * summaries own copies of their text or choices, because they are called after the removal has
 * ended.
 */
#include "filecontents/remove/RemoveCommands.h"

#include "filecontents/add/CriteriaCommands.h"
#include "filecontents/select/AbilityTests.h"
#include "filecontents/select/CombinationCriterion.h"
#include "filecontents/select/CriterionLines.h"
#include "filecontents/select/FactTests.h"
#include "filecontents/select/TextSearch.h"

namespace filecontents {

namespace {

// The tails open with a blank line themselves, because SummaryOf joins them straight onto the
// criterion lines without a separator.
constexpr const char* kRemovedTail = "\n\n successfully removed from the database.";
// The older wording the size, location and selection summaries keep.
constexpr const char* kRemovedTailShort = "\n\n successfuly removed from the database.";
constexpr const char* kNothingTail = "\n\n in the database to remove.";

// The location is copied into the closure, so the test stays valid after the criteria it was made
// from are gone.
CandidateTest LocationTestOf(const AddCriteria& criteria) {
    return [location = criteria.location](const Candidate& candidate, const CriterionContext&) {
        return InLocation(candidate.path, location) ? Verdict::Match : Verdict::NoMatch;
    };
}

// The common shape: "COUNT WORD" + lines + tail when entries went, "There are no files" + the
// lines + "\n\n in the database to remove." when none did.
struct SummaryShape {
    // Every member is a string and the summaries below fill them by position, so reordering them
    // would still compile and would put texts in the wrong places.
    std::string word = " file"; // after the count
    std::string lines;          // the criterion lines when entries went
    std::string noneLead = "There are no files";
    std::string noneLines; // the criterion lines when none did
    std::string tail = kRemovedTail;
};

// The shape moves into the returned function, which then needs nothing from its maker. With 0
// removed and the type summary's empty extension, the warning reads "There are no files" + " with
// no extension" + "\n\n in the database to remove."
RemovalSummary SummaryOf(SummaryShape shape) {
    return [shape = std::move(shape)](int64_t removed, ui::Prompter& prompter) {
        if (removed >= 1)
            prompter.inform(CountText(removed, shape.word) + shape.lines + shape.tail);
        else
            prompter.warn(shape.noneLead + shape.noneLines + kNothingTail);
    };
}

RemovalSummary SizeRemovalSummary(const AddCriteria& criteria) {
    const std::string line = SizeLine(criteria, LineForm::Single);
    return SummaryOf({" file", line, "There are no files ", line, kRemovedTailShort});
}

// Built without SummaryOf, since the location stands inside one sentence and a count of 0 is told
// as plain information, not as a warning.
RemovalSummary LocationRemovalSummary(const AddCriteria& criteria) {
    return [location = criteria.location](int64_t removed, ui::Prompter& prompter) {
        if (removed >= 1)
            prompter.inform(CountText(removed, " file") + " located in " + location +
                            " successfuly removed from the database.");
        else
            prompter.inform("No files were removed.");
    };
}

RemovalSummary TypeRemovalSummary(const AddCriteria& criteria) {
    const std::string line = TypeLine(criteria, LineForm::Single);
    // An empty extension gets its own words only when nothing was removed; the success text keeps
    // what TypeLine gives.
    const std::string none = criteria.extension.empty() ? " with no extension" : line;
    return SummaryOf({" File", line, "There are no files", none});
}

RemovalSummary TimeRemovalSummary(const AddCriteria& criteria) {
    const std::string line = TimeLine(criteria, LineForm::Single);
    return SummaryOf({" file", line, "There are no files ", line});
}

RemovalSummary AttributeRemovalSummary(const AddCriteria& criteria) {
    const std::string lines = AttributeLines(criteria.attributes, true);
    return SummaryOf({" File", lines, "There are no files", lines});
}

RemovalSummary ContentsRemovalSummary(const AddCriteria& criteria) {
    const std::string line = TextLine(criteria, LineForm::Single);
    return SummaryOf({" file", line, "There are no files", line});
}

RemovalSummary AbilitiesRemovalSummary(const AddCriteria& criteria) {
    // The combined form of the ability lines is used even though this command stands alone, so the
    // joining " with" is added here.
    const std::string lines = " with" + AbilityLines(criteria, LineForm::Combined);
    return SummaryOf({" file", lines, "There are no files", lines});
}

// The combination's lines: every group, in the dialog's order; when entries went the ability
// lines end with a full stop, and the closing words differ.
std::string CombinationLines(const AddCriteria& criteria, bool removed) {
    // The location is not among these lines: the caller words it ahead of them.
    return SizeLine(criteria, LineForm::Combined) + TypeLine(criteria, LineForm::Combined) +
           TimeLine(criteria, LineForm::Combined) + TextLine(criteria, LineForm::Combined) +
           AbilityLines(criteria, LineForm::Combined, removed ? "." : "") +
           CombinedAttributeLines(criteria.attributes, false);
}

RemovalSummary CombinationRemovalSummary(const AddCriteria& criteria) {
    // The whole criteria are copied and the lines built only when the summary is shown, because
    // their ending depends on the removed count.
    return [criteria](int64_t removed, ui::Prompter& prompter) {
        const bool everywhere = criteria.location == "*";
        if (removed >= 1)
            prompter.inform(CountText(removed, " file") +
                            (everywhere ? "" : " located in " + criteria.location) +
                            CombinationLines(criteria, true) + kRemovedTail);
        else
            prompter.warn("There are no files " +
                          (everywhere ? "" : "located in " + criteria.location) +
                          CombinationLines(criteria, false) + "\n\n in the database.");
    };
}

// Builds a command around a single test. Presets keep their defaults and refusal stays unset, so
// any accepted answer goes through unless the builder adds its own. A test that needs more than an
// entry's facts must pass its cost explicitly, as contents and abilities do.
RemoveCriteriaCommand OneTestCommand(CandidateTest (*test)(const AddCriteria&),
                                     RemovalSummary (*summary)(const AddCriteria&),
                                     TestCost cost = TestCost::Facts) {
    RemoveCriteriaCommand command;
    command.criterion = Requiring(test, cost);
    command.summary = summary;
    return command;
}

// An empty string and no value mean different things to ask: "" reopens the dialog without a
// message, nullopt accepts the choices.
std::optional<std::string> AskAgainSilently(bool again) {
    return again ? std::optional<std::string>("") : std::nullopt;
}

} // namespace

// Test and summary come from the same accepted choices, so the message describes what was tested.
// Both makers are called unchecked and must be set; only refusal may be missing.
RemovalCommand RemoveCriteriaCommand::commandFor(const AddCriteria& accepted) const {
    RemovalCommand command;
    // Only the program tests of the abilities ask what the file at a path is now.
    command.test =
        EntriesMatching(criterion(accepted), accepted.communicate || accepted.coreSystem);
    command.summary = summary(accepted);
    command.readyAfter = readyAfter;
    return command;
}

std::optional<AddCriteria> RemoveCriteriaCommand::ask(const CriteriaDialogFunction& dialog,
                                                      ui::Prompter& prompter) const {
    AddCriteria shown = presets;
    for (;;) {
        std::optional<AddCriteria> answer = dialog(shown);
        if (!answer)
            return std::nullopt;
        // A command without a refusal accepts the first answer that is not a cancel.
        const std::optional<std::string> refused = refusal ? refusal(*answer) : std::nullopt;
        if (!refused)
            return answer;
        if (!refused->empty())
            prompter.warn(*refused);
        // The refused answer becomes the next starting point, so the user's input survives. With
        // an empty search text, for example, the other choices of the contents dialog come back as
        // they were left, not as the presets.
        shown = std::move(*answer);
    }
}

RemoveCriteriaCommand RemoveSizeCommand() {
    RemoveCriteriaCommand command = OneTestCommand(SizeTestOf, SizeRemovalSummary);
    command.presets.sizeTest = SizeTest::EqualTo;
    command.readyAfter = true;
    return command;
}

RemoveCriteriaCommand RemoveLocationCommand() {
    RemoveCriteriaCommand command = OneTestCommand(LocationTestOf, LocationRemovalSummary);
    command.refusal = [](const AddCriteria& accepted) {
        return AskAgainSilently(accepted.location.empty());
    };
    // Makes RunRemoveCommand take the "*" path before any location test is built.
    command.everyLocationIsAll = true;
    return command;
}

RemoveCriteriaCommand RemoveTypeCommand() {
    // No refusal here: an empty extension is a usable choice, meaning files without one.
    return OneTestCommand(ExtensionTestOf, TypeRemovalSummary);
}

RemoveCriteriaCommand RemoveTimeCommand(const LocalMoment& now) {
    RemoveCriteriaCommand command = OneTestCommand(TimeTestOf, TimeRemovalSummary);
    command.presets = TimeCommand(now).presets; // the add's: "Created", "Before", both at now
    return command;
}

RemoveCriteriaCommand RemoveAttributesCommand() {
    return OneTestCommand(AttributeTestOf, AttributeRemovalSummary);
}

RemoveCriteriaCommand RemoveContentsCommand() {
    RemoveCriteriaCommand command =
        OneTestCommand(ContentsTestOf, ContentsRemovalSummary, TestCost::Contents);
    command.presets.textOnly = true;
    command.refusal = [](const AddCriteria& accepted) {
        return AskAgainSilently(accepted.text.empty());
    };
    return command;
}

RemoveCriteriaCommand RemoveAbilitiesCommand() {
    RemoveCriteriaCommand command =
        OneTestCommand(AbilitiesTestOf, AbilitiesRemovalSummary, TestCost::Contents);
    command.refusal = [](const AddCriteria& accepted) {
        // One chosen ability is enough: with only cookieIndex set the expression is false and the
        // choices are accepted.
        return AskAgainSilently(!accepted.communicate && !accepted.coreSystem &&
                                !accepted.cookieIndex);
    };
    return command;
}

RemoveCriteriaCommand RemoveCombinationCommand(const LocalMoment& now) {
    RemoveCriteriaCommand command;
    // This replaces the presets as a whole, so the size and text presets must be set after it.
    // everyLocationIsAll stays false, because handing "*" to All Files would ignore the other
    // criteria chosen here.
    command.presets = RemoveTimeCommand(now).presets;
    command.presets.sizeTest = SizeTest::EqualTo;
    command.presets.textOnly = true;
    command.criterion = [](const AddCriteria& accepted) {
        Criterion criterion = CombinationCriterion(accepted);
        // The location is required on top of what CombinationCriterion builds from the same
        // choices.
        criterion.require(LocationTestOf(accepted));
        return criterion;
    };
    command.summary = CombinationRemovalSummary;
    // The return type is spelled out because the two returns have different types, which a lambda
    // cannot deduce.
    command.refusal = [](const AddCriteria& accepted) -> std::optional<std::string> {
        if (accepted.location.empty())
            return std::string(kRemoveLocationMissingText);
        return std::nullopt;
    };
    return command;
}

RemovalOutcome RunRemoveCommand(const RemovalContext& context, const RemoveCriteriaCommand& command,
                                const CriteriaDialogFunction& dialog) {
    RemovalOutcome refused;
    // The guard comes before the dialog, so the user is not asked for choices that could not be
    // carried out.
    if (!MayRemoveFrom(context, refused))
        return refused;
    const std::optional<AddCriteria> accepted = command.ask(dialog, context.store.prompter);
    if (!accepted)
        return {};
    // Only the exact text "*" is handed over; any other location goes through the ordinary
    // two-pass removal.
    if (command.everyLocationIsAll && accepted->location == "*")
        return RemoveAllFiles(context);
    return RunRemoval(context, command.commandFor(*accepted));
}

} // namespace filecontents
