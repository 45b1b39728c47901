/*
 * Builds the wording of summaries: the functions turn counts, locations and the fields of an
 * AddCriteria into pieces of text that callers put together. They share no changing state, and a
 * criterion that needs no mention gives an empty string, so its piece can be appended without a
 * check. Line breaks belong to the pieces themselves, mostly at their start. Both attribute
 * builders walk the one table kAttributeBoxes, which keeps their wording and order alike, and the
 * time line gets its moments from MomentText.
 */
#include "filecontents/select/CriterionLines.h"

#include "filecontents/select/AttributeMatch.h"
#include "filecontents/select/TextSearch.h"
#include "platform/Numbers.h"

#include <array>

namespace filecontents {

namespace {

// Pads values below ten with one zero, so 5 becomes "05" while 12 stays as it is. It expects no
// negative value, since the zero would land before the sign.
std::string TwoDigits(int value) {
    return (value < 10 ? "0" : "") + platform::FormatInteger(value);
}

// Sizes are held as int32_t but mean unsigned numbers. The cast turns a stored -1 into 4294967295,
// the same bound that SizeTestOf compares with.
std::string Unsigned(int32_t value) {
    return platform::FormatInteger(static_cast<uint32_t>(value));
}

// The attribute boxes in the order the summaries name them.
// keepsWord: whether the combination's all-listed form still ends its line with "attributes".
struct AttributeBox {
    // A pointer to member rather than a value, so that one constant table can read the box from
    // whichever AttributeChoice is passed in.
    bool AttributeChoice::*ticked;
    std::string_view name;
    bool keepsWord;
};
constexpr std::array<AttributeBox, 12> kAttributeBoxes{{
    {&AttributeChoice::readOnly, "Read-only", false},
    {&AttributeChoice::archive, "Archive", false},
    {&AttributeChoice::hidden, "Hidden", false},
    {&AttributeChoice::system, "System", false},
    {&AttributeChoice::compressed, "Compressed", true},
    {&AttributeChoice::encrypted, "Encrypted", true},
    {&AttributeChoice::compressedPlus, "Compressed plus any other", true},
    {&AttributeChoice::encryptedPlus, "Encrypted plus any other", true},
    {&AttributeChoice::hiddenPlus, "Hidden plus any other", false},
    {&AttributeChoice::readOnlyPlus, "Read-only plus any other", false},
    {&AttributeChoice::systemPlus, "System plus any other", false},
    {&AttributeChoice::archivePlus, "Archive plus any other", false},
}};

} // namespace

// The plural depends on being above 1, so 0 takes the singular: "0 File", "1 File", "2 Files".
std::string CountText(int64_t count, std::string_view word) {
    return platform::FormatInteger(count) + std::string(word) + (count > 1 ? "s" : "");
}

std::string LocationPart(std::string_view location) {
    if (location == "*")
        return {};
    return " located in " + std::string(location);
}

std::string SizeLine(const AddCriteria& criteria, LineForm form) {
    const bool single = form == LineForm::Single;
    const std::string first = Unsigned(criteria.sizeFirst);
    switch (criteria.sizeTest) {
    case SizeTest::LargerThan:
        // This is the one size line that loses the blank before its hyphen when the command stands
        // alone; the other tests keep it in both forms.
        return (single ? "\n\n-Larger than " : "\n\n -Larger than ") + first + " Bytes ";
    case SizeTest::SmallerThan:
        return "\n\n -Smaller than " + first + " Bytes ";
    case SizeTest::EqualTo:
        // Alone, two blanks stand between "to" and the number; combined, one.
        return (single ? "\n\n -Equal to  " : "\n\n -Equal to ") + first + " Bytes ";
    case SizeTest::Between:
        return "\n\n -Between " + first + " and " + Unsigned(criteria.sizeSecond) + " Bytes ";
    default:
        return {};
    }
}

std::string MomentText(const LocalMoment& m) {
    return TwoDigits(m.hour) + ":" + TwoDigits(m.minute) + ":" + TwoDigits(m.second) + " - " +
           platform::FormatInteger(m.day) + "." + platform::FormatInteger(m.month) + "." +
           platform::FormatInteger(m.year);
}

std::string TimeLine(const AddCriteria& criteria, LineForm form) {
    const bool single = form == LineForm::Single;
    std::string line;
    // A kind that is neither Created nor Modified still reads "-Modified" in the combination, but
    // leaves the single form without any opening, so that line starts at the test word.
    if (criteria.timeKind == TimeKind::Created)
        line = "\n\n -Created ";
    else if (criteria.timeKind == TimeKind::Modified || !single)
        line = "\n\n -Modified ";
    switch (criteria.timeTest) {
    case TimeTest::Before:
        // The opening already ends with a blank, so the combined form has two: "-Modified  before
        // ". The other test words add no blank in front.
        line += single ? "before " : " before ";
        break;
    case TimeTest::After:
        line += "after ";
        break;
    case TimeTest::At:
        line += "at ";
        break;
    case TimeTest::Between:
        line += "between ";
        break;
    // An unknown test adds no word, yet the first moment still follows.
    default:
        break;
    }
    line += MomentText(criteria.firstMoment);
    if (criteria.timeTest == TimeTest::Between)
        line += "  and  " + MomentText(criteria.secondMoment);
    return line;
}

std::string TypeLine(const AddCriteria& criteria, LineForm form) {
    const std::string& extension = criteria.extension;
    if (extension == "*")
        return {};
    // Only the single form has words for a missing extension. In the combination an empty
    // extension goes on to the line below and reads "-Type ''".
    if (extension.empty() && form == LineForm::Single)
        return "\n\n -With no extension";
    return "\n\n -Type '" + extension + "'";
}

std::string AttributeLines(const AttributeChoice& choice, bool anyLine) {
    // "Any" counts here only when the caller asked for its line. With "any" alone ticked and
    // anyLine false, the result is therefore the "without" text.
    const bool anyShown = anyLine && choice.any;
    if (!TicksAnAttribute(choice) && !anyShown)
        return " without any attributes\n ";
    std::string lines = " with\n ";
    for (const AttributeBox& box : kAttributeBoxes) {
        if (choice.*box.ticked)
            lines += "\n -" + std::string(box.name) + " attributes";
    }
    if (anyShown)
        lines += "\n -Any attributes";
    return lines;
}

std::string CombinedAttributeLines(const AttributeChoice& choice, bool allListedForm) {
    // Unlike in AttributeLines, "any" always counts as a choice here, so "-Without" needs every
    // box to be clear.
    const bool none = !TicksAnAttribute(choice) && !choice.any;
    std::string lines;
    if (none)
        lines = "\n\n -Without any attributes ";
    else if (choice.any)
        lines = "\n\n -Any attributes ";
    // Added in all cases, even after "-Without any attributes ". Together with the break that
    // opens each box's line it leaves an empty line before the list.
    lines += "\n";
    for (const AttributeBox& box : kAttributeBoxes) {
        if (!(choice.*box.ticked))
            continue;
        lines += "\n -" + std::string(box.name);
        // With Read-only and Compressed ticked, the all-listed form gives "\n\n -Read-only \n
        // -Compressed attributes\n\n attributes"; otherwise both lines end with "attributes".
        lines += allListedForm && !box.keepsWord ? " " : " attributes";
    }
    if (allListedForm && !none)
        lines += "\n\n attributes";
    return lines;
}

// The form is unused because both read alike. Taking the text from SearchedTextOf keeps the
// summary equal to what the search looks for.
std::string TextLine(const AddCriteria& criteria, LineForm) {
    return "\n\n -Containing text: \"" + SearchedTextOf(criteria.text, criteria.wholeWord) + "\"";
}

std::string AbilityLines(const AddCriteria& criteria, LineForm form, std::string_view programStop) {
    std::string lines;
    if (criteria.communicate)
        lines += "\n\n -Communication abilities" + std::string(programStop);
    if (criteria.coreSystem)
        lines += "\n\n -Core operating system functionality" + std::string(programStop);
    // The cookie line ignores programStop; its full stop follows from the form alone.
    if (criteria.cookieIndex)
        lines += form == LineForm::Single ? "\n\n -Cookies." : "\n\n -Cookies";
    return lines;
}

} // namespace filecontents
