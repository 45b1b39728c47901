/*
 * Turns stored texts into numbers, switches and strings and back, leaving the storage itself to
 * the virtual fetch and store. Each public call first checks that the setting's form suits it,
 * then makes one fetch or one store. Ranges are applied on reading only, so a number written out
 * of range is dealt with at the next read.
 */
#include "session/Settings.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace session {

namespace {

const SettingRule& RuleOfForm(Setting setting, std::initializer_list<SettingForm> forms) {
    const SettingRule& rule = RuleOf(setting);
    // A wrong form is a mistake in the calling code, not in the stored data, so it throws before
    // the store is touched.
    if (std::find(forms.begin(), forms.end(), rule.form) == forms.end())
        throw std::logic_error("setting " + std::string(rule.name) + " read in the wrong form");
    return rule;
}

// Missing text and text without a leading integer give the fallback, while a number beyond the
// limits gives outside, which may differ. With low 1, high 100, fallback 10 and outside 50, "250"
// gives 50, no text gives 10 and "100" stays 100.
int64_t NumberFromText(const NumberRange& range, const std::optional<std::string>& text) {
    if (!text)
        return range.fallback;
    const std::optional<int64_t> number = platform::ScanLeadingInteger(*text);
    if (!number)
        return range.fallback;
    if (*number < range.low || *number > range.high)
        return range.outside;
    return *number;
}

bool IsPrintable(char c) {
    // Bytes from 0x80 up fail whether char is signed or not: as negative values they miss the
    // lower bound, as positive ones the upper.
    return c >= 0x20 && c < 0x7F;
}

} // namespace

int64_t Settings::number(Setting setting) {
    const SettingRule& rule = RuleOfForm(setting, {SettingForm::Number, SettingForm::Unsigned});
    return NumberFromText(SheetRangeOf(rule), fetch(setting));
}

int64_t Settings::number(Setting setting, const NumberRange& range) {
    // Called only for its form check; the caller's range takes the place of the rule's own.
    RuleOfForm(setting, {SettingForm::Number, SettingForm::Unsigned});
    return NumberFromText(range, fetch(setting));
}

bool Settings::isOn(Setting setting) {
    const SettingRule& rule = RuleOfForm(setting, {SettingForm::Number, SettingForm::Switch});
    const std::optional<std::string> text = fetch(setting);
    // A switch is on only for an exact match with onText; a missing or different text is off.
    if (rule.form == SettingForm::Switch)
        return text && *text == rule.onText;
    return NumberFromText(SheetRangeOf(rule), text) == 1;
}

std::string Settings::text(Setting setting) {
    const SettingRule& rule = RuleOfForm(setting, {SettingForm::Text, SettingForm::Character});
    std::string text = fetch(setting).value_or(std::string());
    // Only the first character is tested, but a text that passes is returned whole.
    if (rule.form == SettingForm::Character && (text.empty() || !IsPrintable(text[0])))
        return "~";
    return text;
}

bool Settings::setNumber(Setting setting, int64_t value) {
    const SettingRule& rule = RuleOfForm(setting, {SettingForm::Number, SettingForm::Unsigned});
    // The value is cut to 32 bits in the form's signedness: 4294967295 is written as it stands for
    // an unsigned setting and as -1 for a signed one.
    const std::string text = rule.form == SettingForm::Unsigned
                                 ? platform::FormatUnsigned(static_cast<uint32_t>(value))
                                 : platform::FormatInteger(static_cast<int32_t>(value));
    return store(setting, text);
}

bool Settings::setOn(Setting setting, bool on) {
    const SettingRule& rule = RuleOfForm(setting, {SettingForm::Number, SettingForm::Switch});
    if (rule.form == SettingForm::Number)
        return store(setting, on ? "1" : "0");
    return store(setting, on ? rule.onText : rule.offText);
}

bool Settings::setText(Setting setting, std::string_view text) {
    RuleOfForm(setting, {SettingForm::Text, SettingForm::Character});
    return store(setting, text);
}

} // namespace session
