#pragma once

#include "schedule/LogMailer.h"

#include <string>
#include <vector>

namespace testsupport {

// Keeps every entry handed to the mail, with its form, instead of sending it.
class RecordingLogMailer : public schedule::LogMailer {
public:
    struct Mail {
        std::string entry;
        schedule::MailForm form;
    };
    void mail(std::string entry, schedule::MailForm form) override {
        mails.push_back({std::move(entry), form});
    }
    std::vector<Mail> mails;
};

} // namespace testsupport
