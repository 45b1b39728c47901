/*
 * Fills a command table with the handlers for the list view's commands, one registration per
 * command id. Some handlers are lambdas that forward to a method of the CListview they are handed;
 * the rest are free functions that take the view themselves. The lambdas capture nothing, so they
 * hold on to no object from start-up: the view arrives with each call.
 */
#include "database/ListviewCommands.h"

#include "database/CListview.h"
#include "database/DatabaseCommands.h"
#include "session/FrameCommands.h"

namespace database {

void RegisterListviewCommands(ListviewCommandTable& table) {
    table.registerCommand(frame::cmd::kInvertColourScheme,
                          {[](CListview& view) { view.OnInvertColourScheme(); }});
    table.registerCommand(frame::cmd::kGridLines, {[](CListview& view) { view.OnGridLines(); }});
    table.registerCommand(frame::cmd::kNextPage, {[](CListview& view) { view.OnNextPage(); }});
    table.registerCommand(frame::cmd::kPreviousPage,
                          {[](CListview& view) { view.OnPreviousPage(); }});
    table.registerCommand(frame::cmd::kCloseDatabase,
                          {[](CListview& view) { view.OnCloseDatabase(); }});
    table.registerCommand(frame::cmd::kAddSpecificFile, {RunAddSpecificFile});
    table.registerCommand(frame::cmd::kPasteFiles, {RunPasteFiles});
    // Both paste ids lead to the same function, so the two commands cannot drift apart.
    table.registerCommand(frame::cmd::kPaste, {RunPasteFiles});
    table.registerCommand(frame::cmd::kDatabaseDetails, {RunDatabaseDetails});
    table.registerCommand(frame::cmd::kPrint, {RunPrintListing});
    table.registerCommand(frame::cmd::kConfiguration,
                          {[](CListview& view) { view.OnAdjustConfiguration(); }});
    table.registerCommand(frame::cmd::kStartScheduledChecking,
                          {[](CListview& view) { view.OnStartScheduledChecking(); }});
    table.registerCommand(frame::cmd::kStartBackgroundChecking,
                          {[](CListview& view) { view.OnStartBackgroundChecking(); }});
}

} // namespace database
