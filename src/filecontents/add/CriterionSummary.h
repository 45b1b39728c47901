#pragma once

#include "filecontents/add/AddRun.h"
#include "filecontents/select/AddCriteria.h"

#include <string>

// The summaries of the Add commands that take files by a criterion: each is one of three forms
// (files added, nothing found, everything found listed), built around the criterion's lines.
namespace filecontents {

struct SummaryForms {
    std::string lines; // the criterion lines, after the location part
    std::string noneLead = "There are no files";
    std::string noneAfterLocation; // between the location part and the lines
    std::string noneTail;
    std::string allListedLead = "All files ";
    std::string allListedTail = "\n\n were previously listed.";
    ui::Icon allListedIcon = ui::Icon::Information;
    // When not empty: the whole text of the all-listed form, which a command words its own way.
    std::string allListedText;
};

void ShowCriterionSummary(const SummaryForms& forms, const AddRequest& request,
                          const AddOutcome& outcome, ui::Prompter& prompter);

// The summaries of "According to Size", "According to Time" and "According to Type".
AddSummary SizeSummary(const AddCriteria& criteria);
AddSummary TimeSummary(const AddCriteria& criteria);
AddSummary TypeSummary(const AddCriteria& criteria);
// The summary of "According to Attributes".
AddSummary AttributeSummary(const AddCriteria& criteria);
// The summaries of "According to Contents" and "According to Abilities / Functionality".
AddSummary ContentsSummary(const AddCriteria& criteria);
AddSummary AbilitiesSummary(const AddCriteria& criteria);
// The summary of "Combination": a line for each group, and its own attribute part when every
// file found was listed already.
AddSummary CombinationSummary(const AddCriteria& criteria);

} // namespace filecontents
