#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Access masks in words, for the log, the mail and the report view.
namespace permissions {

// The words of every right the normalised mask holds, in the table's order: none to fourteen.
std::vector<std::string_view> AccessRightWords(uint32_t mask);

// The log's block for one stored entry "account,domain,mask": "Account: ", "Domain: ",
// "Permissions: ", one right word a line, and a blank line. The names are written as the log
// escapes every outside text ("%XX" for control characters and '%', a comma as it is), so none
// can break the block.
std::string AccessEntryLines(std::string_view entry);

} // namespace permissions
