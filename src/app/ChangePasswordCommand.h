#pragma once

#include "filecontents/list/ListviewCommands.h"

#include <functional>
#include <optional>
#include <string>

class CListview;

// Change Password on the open file-contents database: the dialog, asked again until its entries
// are valid, then the re-keying of every stored file, and the new key handed to the frame.
namespace app {

inline constexpr const char* kReportPickerTitle = "Select a report file.";

// The picker of a report to re-key; empty when cancelled.
using ReportPicker = std::function<std::optional<std::string>()>;

// Whether a decrypted text is a report of the kind its name's letter says: the kind's own report
// parser where there is one, else the change's general rule.
bool IsReportOfKind(char letter, std::string_view plainText);

// pickReport: a test's stand-in for the "Select a report file." dialog.
void OnChangePassword(CListview& view, const ReportPicker& pickReport = {});

// Registers Change Password (32849) on the list view.
void RegisterPasswordCommands(ListviewCommandTable& table);

} // namespace app
