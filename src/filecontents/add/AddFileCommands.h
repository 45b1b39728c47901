#pragma once

#include <string>
#include <vector>

class CListview;

// The single files added to the open database: chosen in the file dialog, dropped on the list or
// pasted from the clipboard. Each shows the add window and reports every failure.
namespace filecontents {

// CListview::OnAddSpecificFile.
void RunAddSpecificFile(CListview& view);
// CListview::OnDropFiles and the body of CListview::OnPaste.
void RunAddDroppedFiles(CListview& view, const std::vector<std::string>& paths, bool pasted);
// CListview::OnPaste: the files on the clipboard.
void RunPasteFiles(CListview& view);

} // namespace filecontents
