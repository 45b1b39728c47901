#pragma once

#include "ui/ViewCommandTable.h"

class CListview;
class KindHost;

// The commands of the log viewer, over the main window.
namespace schedule {

// The summary of the session log, then its merge into the kept log; shown when scheduled checking
// stops after a pass wrote to the session log, and by Cut in the idle view.
void RunScheduledLogSummary(KindHost& frame);
// "View Log File": the kept log, with the choice to delete it.
void RunViewLogFile(KindHost& frame);
// "Import Log File": a log file the user chooses.
void RunImportLogFile(KindHost& frame);

// "View Log File" in the file-contents list and "Import Log File" in every view.
void RegisterLogCommands(KindHost& frame, ViewCommandTable<CListview>& listviewCommands);

} // namespace schedule
