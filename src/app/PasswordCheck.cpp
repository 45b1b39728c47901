/*
 * Tests a password's key by decrypting the database index with it and looking at the shape of the
 * result. A wrong key is recognised by lines that lack the expected fields, not by a failure to
 * decrypt. File errors become a verdict of their own with a message, so an unreadable index isn't
 * mistaken for a wrong password.
 */
#include "app/PasswordCheck.h"

#include "crypto/EncryptedFile.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace app {

namespace {

// Needs a first field that isn't empty and at least five separators, the fifth closing a field of
// exactly 32 hex digits.
bool LineAcceptsKey(std::string_view line) {
    const size_t first = line.find(platform::kFieldSeparator);
    if (first == 0 || first == std::string_view::npos)
        return false;
    size_t separator = first;
    size_t fieldStart = 0;
    // Each round moves one field on, so after n = 5 fieldStart and separator enclose the fifth
    // field.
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

} // namespace

// One bad line refuses the key; an index that yields no lines is accepted.
bool DatabaseIndexAcceptsKey(std::string_view plainIndex) {
    for (const std::string_view line : platform::SplitLines(plainIndex))
        if (!LineAcceptsKey(line))
            return false;
    return true;
}

PasswordTestResult TestPasswordKey(const std::string& indexPath, const crypto::FileKey& key,
                                   const crypto::Iv& iv) {
    int err = 0;
    // Only ENOENT means missing. Another stat failure goes on to the decryption, whose error then
    // names the cause.
    if (!platform::TryStat(indexPath, &err) && err == ENOENT)
        return {PasswordVerdict::IndexMissing, {}};
    try {
        crypto::DecryptedText index = crypto::DecryptToMemory(
            indexPath, key, iv, crypto::CallFor("CCheckerApp::DecryptFile", nullptr));
        if (index.missing)
            return {PasswordVerdict::IndexMissing, {}};
        const bool accepted = DatabaseIndexAcceptsKey(index.text);
        std::fill(index.text.begin(), index.text.end(), '\0');
        return {accepted ? PasswordVerdict::Accepted : PasswordVerdict::Rejected, {}};
    } catch (const platform::FileError& error) {
        return {PasswordVerdict::IndexUnreadable,
                "The Database Index can't be read:\n\n" + error.path() +
                    "\n\nReason: " + error.causeName() +
                    "\n\nDarirudizi will close without changing anything. Restore the file from "
                    "a backup, or start Darirudizi again and use RESET on the password screen to "
                    "start afresh."};
    }
}

} // namespace app
