#include "schedule/LogLineImage.h"

#include "schedule/LogWords.h"
#include "schedule/ShownLogLine.h"

#include <array>
#include <iterator>
#include <string_view>
#include <vector>

namespace schedule {

namespace {

namespace starts = logwords::starts;
namespace ends = logwords::ends;

enum class Test {
    Starts,        // the row begins with the text
    Ends,          // the row ends with the text
    ComparedValue, // a "now" value: unchanged when it equals the "when added" value above it
    Count,         // a total that ends with the text: unchanged when its count is 0
};

struct Rule {
    constexpr Rule(Test test, std::string_view text, LogImage image, std::string_view nowLabel = {},
                   std::string_view addedLabel = {})
        : test(test), text(text), image(image), nowLabel(nowLabel), addedLabel(addedLabel),
          key(test == Test::Ends || test == Test::Count ? text.find_last_not_of(' ') : 0) {}

    Test test;
    std::string_view text;
    LogImage image;
    // A compared value skips its label, and the row above its "when added" label.
    std::string_view nowLabel;
    std::string_view addedLabel;
    // Where the text is tried first: its first character, or for an ending, which always ends in
    // blanks, its last character that is not one. Nearly every other row differs there.
    size_t key;
};

// In order: where several rules match a row, the last one gives its picture.
constexpr Rule kRules[] = {
    {Test::Starts, starts::kDatabase, kImageDatabase},
    {Test::Starts, starts::kNewService, kImageAdded},
    {Test::Ends, ends::kHasBeenChanged, kImageWarning},
    {Test::Starts, starts::kServiceRemoved, kImageRemoved},
    {Test::Starts, starts::kCouldnt, kImageWarning},
    {Test::Starts, starts::kCancelled, kImageWarning},
    {Test::Starts, starts::kNewRegistry, kImageAdded},
    {Test::Starts, starts::kRemovedRegistry, kImageRemoved},
    {Test::Starts, starts::kChangedRegistry, kImageWarning},
    {Test::Starts, starts::kFileAdded, kImageAdded},
    {Test::Starts, starts::kDirectoryAdded, kImageAdded},
    {Test::Starts, starts::kStreamAdded, kImageAdded},
    {Test::Starts, starts::kStreamRemoved, kImageRemoved},
    {Test::Starts, starts::kFileRemoved, kImageRemoved},
    {Test::Starts, starts::kDirectoryRemoved, kImageRemoved},
    {Test::Starts, starts::kFileToRecycle, kImageRecycled},
    {Test::Starts, starts::kDirectoryToRecycle, kImageRecycled},
    {Test::Starts, starts::kFileCreatedToRecycle, kImageRecycled},
    {Test::Starts, starts::kDirectoryCreatedToRecycle, kImageRecycled},
    {Test::Starts, starts::kPermissions, kImageWarning},
    {Test::Starts, starts::kFileName, kImageChanged},
    {Test::Starts, starts::kDigestNow, kImageChanged},
    {Test::ComparedValue, starts::kSizeNow, kImageChanged, logwords::kSizeNow,
     logwords::kSizeWhenAdded},
    {Test::ComparedValue, starts::kAttributesNow, kImageChanged, logwords::kAttributesNow,
     logwords::kAttributesWhenAdded},
    {Test::ComparedValue, starts::kCreationNow, kImageChanged, logwords::kCreationNow,
     logwords::kCreationWhenAdded},
    {Test::ComparedValue, starts::kModificationNow, kImageChanged, logwords::kModificationNow,
     logwords::kModificationWhenAdded},
    {Test::Count, ends::kUncheckedAppended, kImageWarning},
    {Test::Count, ends::kUnchecked, kImageWarning},
    {Test::Count, ends::kChangedAppended, kImageChanged},
    {Test::Count, ends::kFilesChanged, kImageChanged},
    {Test::Count, ends::kFileChanged, kImageChanged},
};

bool Matches(const ShownLogLine& line, const Rule& rule) {
    if (rule.text.size() > line.size())
        return false;
    if (rule.test == Test::Ends || rule.test == Test::Count) {
        const size_t at = line.size() - rule.text.size();
        return line[at + rule.key] == rule.text[rule.key] && line.endsWith(rule.text);
    }
    return line.startsWith(rule.text);
}

// The rules worth trying on a row, by its first character as shown, from the last: the rules on
// a row's beginning that begin with that character and every rule on a row's end. A row is then
// tried on a handful rather than on them all.
class RuleIndex {
public:
    RuleIndex() {
        for (size_t first = 0; first < byFirst_.size(); ++first)
            for (auto rule = std::rbegin(kRules); rule != std::rend(kRules); ++rule)
                if (rule->test == Test::Ends || rule->test == Test::Count ||
                    Key(rule->text.front()) == first)
                    byFirst_[first].push_back(&*rule);
    }

    const std::vector<const Rule*>& rulesFor(char first) const { return byFirst_[Key(first)]; }

private:
    static size_t Key(char c) { return static_cast<unsigned char>(c); }

    std::array<std::vector<const Rule*>, 256> byFirst_;
};

LogImage ImageOf(const Rule& rule, const ShownLogLine& line, const ShownLogLine& previous) {
    switch (rule.test) {
    case Test::ComparedValue:
        return line.tailEquals(rule.nowLabel.size(), previous, rule.addedLabel.size())
                   ? kImageUnchanged
                   : kImageChanged;
    case Test::Count:
        return line[0] == '0' ? kImageUnchanged : rule.image;
    default:
        return rule.image;
    }
}

} // namespace

LogImage LogLineImage(const ShownLogLine& line, const ShownLogLine& previous,
                      bool invertedColours) {
    if (line.empty())
        return invertedColours ? kImagePlainInverted : kImagePlain;
    static const RuleIndex index;
    // The last rule that matches decides, so the rules are tried from the last.
    for (const Rule* rule : index.rulesFor(line[0]))
        if (Matches(line, *rule))
            return ImageOf(*rule, line, previous);
    return invertedColours ? kImagePlainInverted : kImagePlain;
}

} // namespace schedule
