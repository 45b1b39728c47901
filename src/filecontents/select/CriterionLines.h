#pragma once

#include "filecontents/select/AddCriteria.h"

#include <cstdint>
#include <string>
#include <string_view>

// The lines that say in a summary which files a command took: one builder for the commands that
// test one criterion, the combination and the removals. What differs between them (blanks, words)
// is chosen by the form.
namespace filecontents {

// Single: the line of a command that tests that criterion alone; Combined: its line within the
// combination's summary.
enum class LineForm { Single, Combined };

// "N File" or "N Files" (word " file" gives "N file"/"N files").
std::string CountText(int64_t count, std::string_view word = " File");
// " located in " and the location, or nothing for every location.
std::string LocationPart(std::string_view location);

// "\n\n -Larger than 100 Bytes " and the like; the bounds unsigned.
std::string SizeLine(const AddCriteria& criteria, LineForm form);
// "\n\n -Created before 09:05:07 - 3.1.2005", with "  and  " and the second moment for Between.
std::string TimeLine(const AddCriteria& criteria, LineForm form);
// "\n\n -Type 'EXE'"; alone, an empty extension reads "\n\n -With no extension" and "*" has no
// line; combined, only "*" has none.
std::string TypeLine(const AddCriteria& criteria, LineForm form);
// " with\n " and a line for each ticked box ("\n -Read-only attributes", ...), or " without any
// attributes\n " when no box but "any" is ticked, which has no line of its own unless anyLine
// asks for "\n -Any attributes" after the others (the removals: "any" took every file).
std::string AttributeLines(const AttributeChoice& choice, bool anyLine = false);
// The combination's attribute part: "\n\n -Without any attributes " when no box is ticked, else
// "\n\n -Any attributes " when "any" is, then a line for each ticked box. The all-listed form words
// most lines without "attributes" and ends with "\n\n attributes" once.
std::string CombinedAttributeLines(const AttributeChoice& choice, bool allListedForm);
// "\n\n -Containing text: " and the searched text in double quotes (with whole word, the spaces
// around it inside them).
std::string TextLine(const AddCriteria& criteria, LineForm form);
// "\n\n -Communication abilities", "\n\n -Core operating system functionality" and
// "\n\n -Cookies." for the chosen abilities, in this order; combined, the last has no full stop.
// programStop ends the first two lines (the combination's removal summary puts a full stop there).
std::string AbilityLines(const AddCriteria& criteria, LineForm form,
                         std::string_view programStop = {});
// "hh:mm:ss - d.m.yyyy".
std::string MomentText(const LocalMoment& moment);

} // namespace filecontents
