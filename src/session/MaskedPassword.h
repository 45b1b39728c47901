#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace session {

// Overwrites a secret text with blanks from start to its end, before that part is dropped or the
// text is freed.
void OverwriteWithBlanks(std::string& text, size_t start = 0);

// The password screen's entry: every keystroke moves the field's first character into a hidden
// text, and the field is given back one "*" per hidden character, with the insertion point at its
// start. A "*" as first character (a typed "*", or typing behind the masks) or an empty field
// clears the entry, so a password never holds "*".
class MaskedPassword {
public:
    static constexpr size_t kMaxCharacters = 128;

    MaskedPassword() = default;
    ~MaskedPassword() { clear(); }
    MaskedPassword(const MaskedPassword&) = delete;
    MaskedPassword& operator=(const MaskedPassword&) = delete;

    // Takes the field's text (UTF-8) after a change by the user and returns the text the field is
    // to show now.
    const std::string& fieldChanged(std::string_view fieldText);
    // Backspace: takes the last character off the hidden text (overwriting it) and one mask off
    // the display, which it returns.
    const std::string& removeLast();

    const std::string& password() const { return password_; }
    const std::string& display() const { return display_; }
    size_t length() const { return display_.size(); }

    // Overwrites the hidden password before emptying it, then empties the display.
    void clear();

private:
    std::string password_;
    std::string display_;
};

} // namespace session
