#include "store/MailRecipient.h"

#include "platform/AsciiCase.h"

#include <algorithm>
#include <cstring>

namespace store {

namespace {

bool IsAlnum(char c) {
    return platform::IsAsciiLetter(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9');
}

// The characters of an atom in an address, besides letters and digits.
bool IsAtomCharacter(char c) {
    return IsAlnum(c) || (c != '\0' && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr);
}

// Atoms joined by single dots, none at either end.
bool IsDotAtom(std::string_view text) {
    if (text.empty() || text.front() == '.' || text.back() == '.' ||
        text.find("..") != std::string_view::npos)
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == '.' || IsAtomCharacter(c); });
}

bool IsHostLabel(std::string_view label) {
    return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
           std::all_of(label.begin(), label.end(), [](char c) { return IsAlnum(c) || c == '-'; });
}

bool IsMailDomain(std::string_view domain) {
    if (platform::EqualIgnoringAsciiCase(domain, "localhost"))
        return true;
    if (domain.find('.') == std::string_view::npos)
        return false;
    // Every label between the dots is a host label, so no dot stands at either end or twice.
    size_t start = 0;
    while (start <= domain.size()) {
        const size_t dot = std::min(domain.find('.', start), domain.size());
        if (!IsHostLabel(domain.substr(start, dot - start)))
            return false;
        start = dot + 1;
    }
    return true;
}

} // namespace

bool IsValidMailRecipient(std::string_view address) {
    if (address.empty() || address.size() > kMaxMailRecipientLength || address.front() == '-')
        return false;
    const size_t at = address.find('@');
    if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos)
        return false;
    return IsDotAtom(address.substr(0, at)) && IsMailDomain(address.substr(at + 1));
}

} // namespace store
