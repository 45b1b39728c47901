#pragma once

#include <cstddef>
#include <string_view>

namespace store {

// The longest address a mail path can carry.
inline constexpr size_t kMaxMailRecipientLength = 254;

// True when the text is one plain address, local-part "@" domain, that sendmail can take only as
// one recipient: at most 254 characters, no leading "-" (it would read as an option), and no
// control byte, blank, comma, angle bracket, quote or other character that could start a second
// address, a header or a comment. The local part is a dot-atom; the domain is a host name of two
// labels or more, or "localhost" (a bare single label reaches no mail host).
bool IsValidMailRecipient(std::string_view address);

} // namespace store
