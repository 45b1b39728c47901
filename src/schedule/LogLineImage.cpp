#include "schedule/LogLineImage.h"

#include "schedule/LogWords.h"
#include "schedule/ShownLogLine.h"

#include <string_view>

namespace schedule {

namespace {

namespace starts = logwords::starts;
namespace ends = logwords::ends;

struct PrefixRule {
    std::string_view starts;
    LogImage image;
};

// A "now" value and the "when added" value on the row above it: the row's label and the row
// above's label are skipped and what remains is compared.
struct ComparedValueRule {
    std::string_view starts;
    std::string_view nowLabel;
    std::string_view addedLabel;
};

LogImage FirstCharacterIsZeroOr(const ShownLogLine& line, LogImage otherwise) {
    return line[0] == '0' ? kImageUnchanged : otherwise;
}

} // namespace

LogImage LogLineImage(const ShownLogLine& line, const ShownLogLine& previous,
                      bool invertedColours) {
    LogImage image = invertedColours ? kImagePlainInverted : kImagePlain;
    if (line.startsWith(starts::kDatabase))
        image = kImageDatabase;
    if (line.startsWith(starts::kNewService))
        image = kImageAdded;
    if (line.endsWith(ends::kHasBeenChanged))
        image = kImageWarning;
    if (line.startsWith(starts::kServiceRemoved))
        image = kImageRemoved;

    static constexpr PrefixRule kPrefixRules[] = {
        {starts::kCouldnt, kImageWarning},
        {starts::kCancelled, kImageWarning},
        {starts::kNewRegistry, kImageAdded},
        {starts::kRemovedRegistry, kImageRemoved},
        {starts::kChangedRegistry, kImageWarning},
        {starts::kFileAdded, kImageAdded},
        {starts::kDirectoryAdded, kImageAdded},
        {starts::kStreamAdded, kImageAdded},
        {starts::kStreamRemoved, kImageRemoved},
        {starts::kFileRemoved, kImageRemoved},
        {starts::kDirectoryRemoved, kImageRemoved},
        {starts::kFileToRecycle, kImageRecycled},
        {starts::kDirectoryToRecycle, kImageRecycled},
        {starts::kFileCreatedToRecycle, kImageRecycled},
        {starts::kDirectoryCreatedToRecycle, kImageRecycled},
        {starts::kPermissions, kImageWarning},
        {starts::kFileName, kImageChanged},
        {starts::kDigestNow, kImageChanged},
    };
    for (const PrefixRule& rule : kPrefixRules)
        if (line.startsWith(rule.starts))
            image = rule.image;

    static constexpr ComparedValueRule kComparedValueRules[] = {
        {starts::kSizeNow, logwords::kSizeNow, logwords::kSizeWhenAdded},
        {starts::kAttributesNow, logwords::kAttributesNow, logwords::kAttributesWhenAdded},
        {starts::kCreationNow, logwords::kCreationNow, logwords::kCreationWhenAdded},
        {starts::kModificationNow, logwords::kModificationNow, logwords::kModificationWhenAdded},
    };
    for (const ComparedValueRule& rule : kComparedValueRules)
        if (line.startsWith(rule.starts))
            image = line.tailEquals(rule.nowLabel.size(), previous, rule.addedLabel.size())
                        ? kImageUnchanged
                        : kImageChanged;

    if (line.endsWith(ends::kUncheckedAppended) || line.endsWith(ends::kUnchecked))
        image = FirstCharacterIsZeroOr(line, kImageWarning);
    if (line.endsWith(ends::kChangedAppended) || line.endsWith(ends::kFilesChanged) ||
        line.endsWith(ends::kFileChanged))
        image = FirstCharacterIsZeroOr(line, kImageChanged);
    return image;
}

} // namespace schedule
