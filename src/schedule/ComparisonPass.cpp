#include "schedule/ComparisonPass.h"

#include "platform/FileFacts.h"

namespace schedule {

store::OpenedDatabase OpenedFromPass(PassDatabase& database) {
    store::OpenedDatabase opened{.path = database.path,
                                 .backupFolder =
                                     std::string(platform::DirName(database.index.indexPath)) + "/",
                                 .index = database.index,
                                 .record = database.record,
                                 .backupNumber = database.record.backupNumber(),
                                 .stored = std::nullopt};
    opened.stored.emplace(database.path, std::move(database.copy), database.index.key);
    return opened;
}

} // namespace schedule
