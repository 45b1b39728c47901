#include "crypto/EarlierBuildMark.h"

#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"

#include <optional>

namespace crypto {

namespace {

constexpr std::string_view kMarkName = "Escaped Texts";

} // namespace

std::string EarlierBuildMarkPath(std::string_view installFolder) {
    return InFolder(installFolder, kMarkName);
}

void LeaveEarlierBuildMark(std::string_view installFolder) {
    if (installFolder.empty())
        return;
    const std::string mark = EarlierBuildMarkPath(installFolder);
    if (platform::TryStat(mark))
        return;
    try {
        platform::AtomicReplaceContents(mark, {});
    } catch (const platform::FileError&) {
        // Left for a later start.
    }
}

bool WrittenBeforeMark(const std::string& path, std::string_view installFolder) {
    if (installFolder.empty())
        return false;
    const std::optional<platform::FileFacts> mark =
        platform::TryStat(EarlierBuildMarkPath(installFolder));
    const std::optional<platform::FileFacts> file = platform::TryStat(path);
    // Both times come from the file system's clock, so they compare whatever the program's says.
    return mark && mark->isRegular() && file && file->lastWrite.value < mark->lastWrite.value;
}

} // namespace crypto
