#pragma once

#include "ui/Prompter.h"

#include <deque>
#include <string>
#include <vector>

namespace testsupport {

// Answers message boxes from a queue (the box's default answer when the queue is empty) and keeps
// every message shown, so tests can assert on the exact words.
class ScriptedPrompter : public ui::Prompter {
public:
    ui::Answer ask(const ui::Message& message) override;

    void queue(ui::Answer answer) { answers_.push_back(answer); }
    const std::vector<ui::Message>& shown() const { return shown_; }
    std::vector<std::string> texts() const;
    bool sawText(const std::string& text) const;
    void clear() { shown_.clear(); }

private:
    std::deque<ui::Answer> answers_;
    std::vector<ui::Message> shown_;
};

} // namespace testsupport
