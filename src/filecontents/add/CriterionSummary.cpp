/*
 * Words the message that closes an add by criterion. Each summary maker fills a set of text
 * pieces, and one shared function picks the form from the numbers of files added and listed, joins
 * the pieces and shows them. Makers whose pieces depend on the criteria alone prepare them at
 * once; those that also need the location keep a copy of the criteria and build the pieces when
 * the summary is shown.
 */
#include "filecontents/add/CriterionSummary.h"

#include "filecontents/select/CriterionLines.h"

namespace filecontents {

namespace {

AddSummary SummaryOf(SummaryForms forms) {
    // The forms move into the returned function, which then owns them and does not depend on the
    // maker's local variables.
    return [forms = std::move(forms)](const AddRequest& request, const AddOutcome& outcome,
                                      ui::Prompter& prompter) {
        ShowCriterionSummary(forms, request, outcome, prompter);
    };
}

} // namespace

void ShowCriterionSummary(const SummaryForms& forms, const AddRequest& request,
                          const AddOutcome& outcome, ui::Prompter& prompter) {
    const std::string location = LocationPart(request.location);
    // Added files decide first: 3 added and 2 listed gives the success text with the listed
    // paragraph, 0 and 0 gives the warning, and 0 added with 5 listed gives the all-listed form.
    if (outcome.filesAdded >= 1) {
        // No separator is put between location and lines, so the lines must bring their own
        // leading space or line break.
        std::string text = CountText(outcome.filesAdded) + location + forms.lines +
                           "\n\n successfully added to the database.";
        if (outcome.filesListed >= 1)
            text += "\n\n" + ListedPreviouslyText(outcome.filesListed);
        prompter.inform(text);
    } else if (outcome.filesListed == 0) {
        prompter.warn(forms.noneLead + location + forms.noneAfterLocation + forms.lines +
                      forms.noneTail);
    } else {
        // A ready-made text replaces lead, location, lines and tail together, so it has to name
        // the location and the criterion itself. The icon still comes from the forms.
        std::string text = forms.allListedText;
        if (text.empty())
            text = forms.allListedLead + location + forms.lines + forms.allListedTail;
        // Uses ask because the icon varies by command; Ok is the sole button, so the answer is not
        // looked at.
        prompter.ask({text, {}, forms.allListedIcon, ui::Buttons::Ok});
    }
}

AddSummary SizeSummary(const AddCriteria& criteria) {
    SummaryForms forms;
    forms.lines = SizeLine(criteria, LineForm::Single);
    return SummaryOf(std::move(forms));
}

AddSummary TimeSummary(const AddCriteria& criteria) {
    SummaryForms forms;
    forms.lines = TimeLine(criteria, LineForm::Single);
    forms.noneLead = "There are no files ";
    forms.noneTail = " to add.";
    // The all-listed wording keeps its defaults; just its icon changes.
    forms.allListedIcon = ui::Icon::Warning;
    return SummaryOf(std::move(forms));
}

AddSummary TypeSummary(const AddCriteria& criteria) {
    return
        [criteria](const AddRequest& request, const AddOutcome& outcome, ui::Prompter& prompter) {
            // Built when shown, since the all-listed text quotes the location: extension "txt" in
            // /home/docs gives "All files of type 'txt' located in /home/docs were previously
            // listed."
            SummaryForms forms;
            forms.lines = TypeLine(criteria, LineForm::Single);
            forms.allListedText = "All files of type '" + criteria.extension + "' located in " +
                                  request.location + " were previously listed.";
            ShowCriterionSummary(forms, request, outcome, prompter);
        };
}

AddSummary AttributeSummary(const AddCriteria& criteria) {
    SummaryForms forms;
    forms.lines = AttributeLines(criteria.attributes);
    forms.noneLead = "There are no files ";
    return SummaryOf(std::move(forms));
}

AddSummary ContentsSummary(const AddCriteria& criteria) {
    SummaryForms forms;
    forms.lines = TextLine(criteria, LineForm::Single);
    forms.allListedLead = "All files";
    forms.allListedTail = "\n\n previously listed.";
    return SummaryOf(std::move(forms));
}

AddSummary AbilitiesSummary(const AddCriteria& criteria) {
    return
        [criteria](const AddRequest& request, const AddOutcome& outcome, ui::Prompter& prompter) {
            // The location clause ends in " with" before the ability lines; the third form names
            // "*" too, and the second keeps the apostrophe its text has always had.
            const std::string lines = AbilityLines(criteria, LineForm::Single);
            const bool everywhere = request.location == kAllLocations;
            SummaryForms forms;
            forms.lines = (everywhere ? "" : " with") + lines;
            if (!everywhere)
                forms.noneLead = "There are no files'";
            // Uses the bare lines, not forms.lines, which may already begin with " with" and would
            // then repeat the word.
            forms.allListedText = "All files located in " + request.location + " with" + lines +
                                  " were previously listed.";
            ShowCriterionSummary(forms, request, outcome, prompter);
        };
}

AddSummary CombinationSummary(const AddCriteria& criteria) {
    return
        [criteria](const AddRequest& request, const AddOutcome& outcome, ui::Prompter& prompter) {
            // Attributes stay out of the shared groups because their wording differs between the
            // all-listed form and the other two.
            const std::string groups =
                SizeLine(criteria, LineForm::Combined) + TypeLine(criteria, LineForm::Combined) +
                TimeLine(criteria, LineForm::Combined) + TextLine(criteria, LineForm::Combined) +
                AbilityLines(criteria, LineForm::Combined);
            // The two forms that found nothing to add put the lines below the location clause.
            const std::string below = request.location == kAllLocations ? "" : "\n";
            SummaryForms forms;
            forms.lines = groups + CombinedAttributeLines(criteria.attributes, false);
            forms.noneLead = "There are no files ";
            // The shared function inserts this break in the nothing-found form alone; the
            // all-listed text below is ready-made and has to add the same break itself.
            forms.noneAfterLocation = below;
            forms.noneTail = " to add.";
            forms.allListedText = "All files " + LocationPart(request.location) + below + groups +
                                  CombinedAttributeLines(criteria.attributes, true) +
                                  " listed previously.";
            forms.allListedIcon = ui::Icon::Warning;
            ShowCriterionSummary(forms, request, outcome, prompter);
        };
}

} // namespace filecontents
