#include "session/PasswordCheck.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>

namespace session {

namespace {

bool LineAcceptsKey(std::string_view line) {
    const size_t first = line.find(platform::kFieldSeparator);
    if (first == 0 || first == std::string_view::npos)
        return false;
    size_t separator = first;
    size_t fieldStart = 0;
    for (int n = 2; n <= 5; ++n) {
        fieldStart = separator + 1;
        separator = line.find(platform::kFieldSeparator, fieldStart);
        if (separator == std::string_view::npos)
            return false;
    }
    const std::string_view seal = line.substr(fieldStart, separator - fieldStart);
    return seal.size() == 32 && std::all_of(seal.begin(), seal.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

enum class IndexState { Missing, Unreadable, Empty, Accepts, Rejects };

struct IndexReading {
    IndexState state = IndexState::Missing;
    std::optional<platform::FileError> error; // for Unreadable
};

// What the index (or its copy) at path holds under the key.
IndexReading ReadIndexUnder(const std::string& path, const crypto::FileKey& key,
                            const crypto::Iv& iv) {
    int err = 0;
    if (!platform::TryStat(path, &err) && err == ENOENT)
        return {};
    try {
        crypto::DecryptedText index = crypto::DecryptToMemory(
            path, key, iv, crypto::CallFor(crypto::kStartupDecryptFile, nullptr));
        if (index.missing)
            return {};
        IndexState state = IndexState::Empty;
        if (!index.text.empty())
            state = DatabaseIndexAcceptsKey(index.text) ? IndexState::Accepts : IndexState::Rejects;
        std::fill(index.text.begin(), index.text.end(), '\0');
        return {state, std::nullopt};
    } catch (const platform::FileError& error) {
        return {IndexState::Unreadable, error};
    }
}

std::string UnreadableIndexMessage(const platform::FileError& error) {
    return "The Database Index can't be read:\n\n" + error.path() + "\n\n" +
           ui::ReasonText(error.causeName()) +
           "\n\nDarirudizi will close without changing anything. Restore the file from "
           "a backup, or start Darirudizi again and use RESET on the password screen to "
           "start afresh.";
}

std::string DamagedIndexQuestion(const IndexReading& index) {
    std::string what;
    switch (index.state) {
    case IndexState::Missing:
        what = "The Database Index is missing";
        break;
    case IndexState::Unreadable:
        what = "The Database Index has been damaged: it can't be read (" +
               std::string(index.error->causeName()) + ")";
        break;
    case IndexState::Empty:
        what = "The Database Index has been damaged: it is empty, so this is not a first start";
        break;
    case IndexState::Accepts:
    case IndexState::Rejects:
        what = "The Database Index has been damaged: the password you typed does not open it";
        break;
    }
    return what + ". Your password is right: it opens the last good copy of the Database Index, "
                  "\"Database Index Copy\", which Darirudizi keeps beside it.\n\n"
                  "Would you like to put the copy back in place of the Database Index?";
}

} // namespace

bool DatabaseIndexAcceptsKey(std::string_view plainIndex) {
    for (const std::string_view line : platform::SplitLines(plainIndex))
        if (!LineAcceptsKey(line))
            return false;
    return true;
}

PasswordTestResult TestPasswordKey(const std::string& indexPath, const crypto::FileKey& key,
                                   const crypto::Iv& iv) {
    const IndexReading index = ReadIndexUnder(indexPath, key, iv);
    if (index.state == IndexState::Accepts)
        return {PasswordVerdict::Accepted, {}};
    const std::string copyPath = crypto::DatabaseIndexCopyPath(indexPath);
    const IndexReading copy = ReadIndexUnder(copyPath, key, iv);
    if (copy.state == IndexState::Accepts)
        return {PasswordVerdict::IndexDamaged, DamagedIndexQuestion(index)};
    switch (index.state) {
    case IndexState::Missing:
        return {PasswordVerdict::IndexMissing, {}};
    case IndexState::Unreadable:
        return {PasswordVerdict::IndexUnreadable, UnreadableIndexMessage(*index.error)};
    case IndexState::Empty:
        // An empty index beside a copy that holds records is not a first start.
        if (copy.state == IndexState::Unreadable)
            return {PasswordVerdict::IndexUnreadable, UnreadableIndexMessage(*copy.error)};
        if (copy.state == IndexState::Rejects)
            return {PasswordVerdict::Rejected, {}};
        return {PasswordVerdict::FirstStart, {}};
    case IndexState::Accepts:
    case IndexState::Rejects:
        break;
    }
    return {PasswordVerdict::Rejected, {}};
}

bool OfferDatabaseIndexCopy(const std::string& indexPath, const PasswordTestResult& damaged,
                            ui::Prompter& prompter) {
    if (prompter.askYesNo(damaged.reason, ui::Icon::Warning) != ui::Answer::Yes)
        return false;
    try {
        crypto::PutBackDatabaseIndexCopy(indexPath);
        return true;
    } catch (const platform::FileError& error) {
        prompter.error("The copy could not be put back in place of the Database Index:\n\n" +
                       error.path() + "\n\n" + ui::ReasonText(error.causeName()) +
                       "\n\nNothing has been changed.");
        return false;
    }
}

} // namespace session
