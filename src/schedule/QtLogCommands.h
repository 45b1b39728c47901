#pragma once

#include "ui/ViewCommandTable.h"

class CListview;
class ShellHost;

// The commands of the log viewer, over the main window.
namespace schedule {

// The summary of the session log, then its merge into the kept log; shown when scheduled checking
// stops after a pass wrote to the session log, and by Cut in the idle view.
void RunScheduledLogSummary(ShellHost& frame);
// "View Log File": the kept log, with the choice to delete it.
void RunViewLogFile(ShellHost& frame);
// "Import Log File": a log file the user chooses.
void RunImportLogFile(ShellHost& frame);

// "View Log File" in the file-contents list and "Import Log File" in every view.
void RegisterLogCommands(ShellHost& frame, ViewCommandTable<CListview>& listviewCommands);

} // namespace schedule
