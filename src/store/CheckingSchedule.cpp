/*
 * Edits an encrypted list of database paths by whole lines: read() decrypts and validates the
 * text, the free functions search or filter it, and add() and remove() encrypt the full result
 * again. Both go through read(), so a file that fails validation throws before anything is
 * written; startAnew() alone skips that step. The text is not cached, so each call works from the
 * file as it then stands.
 */
#include "store/CheckingSchedule.h"

#include "crypto/StorePaths.h"
#include "platform/RecordText.h"
#include "session/StoreContext.h"
#include "ui/DamagedFile.h"

#include <algorithm>

namespace store {

namespace {

// Calls step with every line of the text as it stands, line end included.
template <typename Step> void ForEachRawLine(std::string_view text, Step&& step) {
    // Joined again, the pieces give exactly the text, which ScheduleWithout relies on. "a\r\nb"
    // gives "a\r\n" and then "b": a last line without a line feed is passed on too.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const size_t length = end == std::string_view::npos ? text.size() : end + 1;
        step(text.substr(0, length));
        text.remove_prefix(length);
    }
}

} // namespace

std::string ScheduleLinePath(std::string_view line) {
    line = platform::StripLineEnd(line);
    // Without a separator find gives npos, and substr then takes the whole line; the line end is
    // stripped first so that it cannot become part of the path.
    return platform::UnescapeRecordText(line.substr(0, line.find(platform::kFieldSeparator)));
}

std::string ScheduleLineFor(std::string_view path) {
    std::string line = platform::Utf8RecordText(platform::EscapeRecordText(path));
    line += platform::kFieldSeparator;
    line += platform::kCrLf;
    return line;
}

bool ScheduleReadsAsWritten(std::string_view scheduleText) {
    const std::optional<std::vector<std::string_view>> lines =
        platform::SplitCrLfLines(scheduleText);
    // The test of lines comes first because the iterators may only be taken when the split
    // succeeded.
    return lines && platform::IsStoredText(scheduleText) &&
           std::all_of(lines->begin(), lines->end(), [](std::string_view line) {
               if (line.empty())
                   return true;
               // Stricter than ScheduleLinePath, which takes a line without a separator whole:
               // here such a line makes the schedule damaged.
               const size_t separator = line.find(platform::kFieldSeparator);
               if (separator == std::string_view::npos ||
                   !platform::IsEscapedAbsolutePath(line.substr(0, separator)))
                   return false;
               const std::vector<std::string_view> fields =
                   platform::SplitFields(line.substr(separator + 1));
               return std::all_of(fields.begin(), fields.end(), platform::IsEscapedRecordText);
           });
}

std::vector<std::string> SchedulePaths(std::string_view scheduleText) {
    std::vector<std::string> paths;
    ForEachRawLine(scheduleText, [&](std::string_view line) {
        std::string path = ScheduleLinePath(line);
        if (!path.empty())
            paths.push_back(std::move(path));
    });
    return paths;
}

bool ScheduleLists(std::string_view scheduleText, std::string_view path) {
    const std::vector<std::string> paths = SchedulePaths(scheduleText);
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

std::string ScheduleWithout(std::string_view scheduleText, const std::vector<std::string>& paths) {
    std::string kept;
    kept.reserve(scheduleText.size());
    ForEachRawLine(scheduleText, [&](std::string_view line) {
        // Compares decoded paths, so every line naming a path goes, duplicates included, whatever
        // fields follow it.
        if (std::find(paths.begin(), paths.end(), ScheduleLinePath(line)) == paths.end())
            kept += line;
    });
    return kept;
}

// key_ is a reference, while iv_ and missing_ are held by value: the key passed in must outlive
// this object.
CheckingSchedule::CheckingSchedule(std::string path, const crypto::FileKey& key,
                                   const crypto::Iv& iv, crypto::StoreCall missing)
    : path_(std::move(path)), key_(key), iv_(iv), missing_(missing) {}

std::string CheckingSchedule::read() const {
    std::string text = crypto::DecryptToMemory(path_, key_, iv_, missing_).text;
    if (!ScheduleReadsAsWritten(text))
        throw ui::DamagedFile(path_);
    return text;
}

CheckingSchedule::AddResult CheckingSchedule::add(std::string_view databasePath) const {
    std::string text = read();
    if (ScheduleLists(text, databasePath))
        return AddResult::AlreadyListed;
    // Appending is sound only because read() has checked that the last line is ended; otherwise
    // the new path would run on into it.
    text += ScheduleLineFor(databasePath);
    crypto::EncryptFromMemory(path_, text, key_, iv_);
    return AddResult::Added;
}

void CheckingSchedule::remove(const std::vector<std::string>& databasePaths) const {
    const std::string text = read();
    const std::string kept = ScheduleWithout(text, databasePaths);
    // For a missing file both texts are empty, so a removal does not create one.
    if (kept != text)
        crypto::EncryptFromMemory(path_, kept, key_, iv_);
}

void CheckingSchedule::startAnew() const {
    // Does not call read(), which would throw on the very file this is meant to replace.
    crypto::EncryptFromMemory(path_, {}, key_, iv_);
}

std::optional<CheckingSchedule> ScheduleOf(const session::StoreContext& store,
                                           const crypto::StoreEntryPoint& entry) {
    const std::optional<std::string> folder = store.scheduleFolder();
    if (!folder)
        return std::nullopt;
    crypto::InstallationPaths paths;
    paths.checkingScheduleFolder = *folder;
    return CheckingSchedule(crypto::CheckingSchedulePath(paths), store.key, store.scheduleIv,
                            crypto::CallFor(entry, &store.prompter));
}

} // namespace store
