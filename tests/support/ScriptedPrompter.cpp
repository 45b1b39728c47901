/*
 * Plays the user at message boxes: ask() records the message and takes the oldest queued answer,
 * and texts() and sawText() read that record.
 */
#include "support/ScriptedPrompter.h"

#include <algorithm>

namespace testsupport {

ui::Answer ScriptedPrompter::ask(const ui::Message& message) {
    shown_.push_back(message);
    if (answers_.empty())
        return message.defaultAnswer;
    const ui::Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::vector<std::string> ScriptedPrompter::texts() const {
    std::vector<std::string> out;
    for (const auto& m : shown_)
        out.push_back(m.text);
    return out;
}

// Matches the whole text exactly; a part of a message is not found.
bool ScriptedPrompter::sawText(const std::string& text) const {
    return std::any_of(shown_.begin(), shown_.end(),
                       [&](const ui::Message& m) { return m.text == text; });
}

} // namespace testsupport
