#pragma once

#include <string>

namespace ui {

enum class Icon { None, Information, Warning, Error, Question };

// The button sets of a message box.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

// The button that closed a message box.
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct Message {
    std::string text;
    std::string caption; // empty: the program's name
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    Answer defaultAnswer = Answer::Ok;
};

// The answer of a box closed with Escape or its title bar rather than by one of its buttons.
inline Answer ClosedAnswer(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

// Every message box an engine shows goes through here; the answer comes back as data.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual Answer ask(const Message& message) = 0;

    // Shorthands for the common shapes.
    void inform(const std::string& text) { ask({text, {}, Icon::Information, Buttons::Ok}); }
    void warn(const std::string& text) { ask({text, {}, Icon::Warning, Buttons::Ok}); }
    void error(const std::string& text) { ask({text, {}, Icon::Error, Buttons::Ok}); }
    Answer askYesNo(const std::string& text, Icon icon = Icon::Question) {
        return ask({text, {}, icon, Buttons::YesNo, Answer::Yes});
    }
};

} // namespace ui
