#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One row of a log as the viewer shows it, read straight from the decrypted text without a copy.
// A row is cut to kCutLength characters while long values are cut. Rows of alternate data streams
// lose their trailing CR and LF characters and keep their other bytes; every other row shows each
// byte outside printable ASCII as a blank, so its CR LF become trailing blanks. The pictures are
// chosen from these characters; the text shown also has its escaped names decoded, each control
// character in them drawn as its picture (UTF-8), so a name never breaks its row.
namespace schedule {

class ShownLogLine {
public:
    static constexpr size_t kCutLength = 10240;

    ShownLogLine() = default;
    // raw: the row's bytes, its LF included where it has one.
    ShownLogLine(std::string_view raw, bool cutLongValues);

    size_t size() const { return raw_.size(); }
    bool empty() const { return raw_.empty(); }
    char operator[](size_t i) const { return blankControls_ ? Shown(raw_[i]) : raw_[i]; }
    // True when the row was longer than the cut and lost its end.
    bool wasCut() const { return wasCut_; }

    // The first character is compared first: it tells most rows from a rule at once.
    bool startsWith(std::string_view text) const {
        return !text.empty() && text.size() <= size() && (*this)[0] == text[0] && equalsAt(0, text);
    }
    bool endsWith(std::string_view text) const {
        return !text.empty() && text.size() <= size() && (*this)[size() - text.size()] == text[0] &&
               equalsAt(size() - text.size(), text);
    }
    // Whether this row from character `from` on equals `other` from character `otherFrom` on
    // (both empty when a row is shorter than its offset).
    bool tailEquals(size_t from, const ShownLogLine& other, size_t otherFrom) const;

    // What the row shows, in UTF-8.
    std::string text() const;

    static char Shown(char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte >= 0x7F ? ' ' : c;
    }

private:
    bool equalsAt(size_t at, std::string_view text) const;

    std::string_view raw_;
    bool blankControls_ = true;
    bool wasCut_ = false;
};

} // namespace schedule
