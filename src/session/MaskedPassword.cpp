/*
 * Keeps a typed password in a hidden text while the field shows only masks. fieldChanged adds a
 * character and removeLast takes one off, and both keep one "*" in display_ for each UTF-8
 * character in password_, however many bytes it has.
 */
#include "session/MaskedPassword.h"

#include <algorithm>

namespace session {

namespace {

// The bytes of the first UTF-8 character of text (empty for an empty text).
std::string_view FirstCharacter(std::string_view text) {
    if (text.empty())
        return {};
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 1;
    // The lead byte tells the length: 0xC3 starts a two-byte character, 0xE2 a three-byte one.
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    // Text cut off inside a character yields the bytes there are.
    return text.substr(0, std::min(length, text.size()));
}

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

void OverwriteWithBlanks(std::string& text, size_t start) {
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), ' ');
    // Keep the compiler from dropping the overwrite of bytes that are dropped right after.
    asm volatile("" : : "r"(text.data()) : "memory");
}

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

const std::string& MaskedPassword::removeLast() {
    if (display_.empty())
        return display_;
    // Steps back over continuation bytes to the lead byte, so for "aé" (three bytes) start goes
    // from 2 to 1.
    size_t start = password_.size() - 1;
    while (start > 0 && IsContinuationByte(password_[start]))
        --start;
    OverwriteWithBlanks(password_, start);
    password_.resize(start);
    display_.pop_back();
    return display_;
}

void MaskedPassword::clear() {
    OverwriteWithBlanks(password_, 0);
    password_.clear();
    password_.shrink_to_fit();
    display_.clear();
}

} // namespace session
