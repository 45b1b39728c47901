#include "app/MaskedPassword.h"

#include <algorithm>

namespace app {

namespace {

// The bytes of the first UTF-8 character of text (empty for an empty text).
std::string_view FirstCharacter(std::string_view text) {
    if (text.empty())
        return {};
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    return text.substr(0, std::min(length, text.size()));
}

} // namespace

const std::string& MaskedPassword::fieldChanged(std::string_view fieldText) {
    const std::string_view c = FirstCharacter(fieldText);
    if (c.empty() || c == "*") {
        clear();
    } else if (display_.size() < kMaxCharacters) {
        password_.append(c);
        display_.push_back('*');
    }
    return display_;
}

void MaskedPassword::clear() {
    std::fill(password_.begin(), password_.end(), ' ');
    // Keep the compiler from dropping the overwrite of a buffer that is emptied right after.
    asm volatile("" : : "r"(password_.data()) : "memory");
    password_.clear();
    password_.shrink_to_fit();
    display_.clear();
}

} // namespace app
