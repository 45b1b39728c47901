#include "services/ServiceRecord.h"

#include "platform/RecordText.h"

namespace services {

std::string ServiceRecord::text() const {
    std::string line;
    const auto add = [&line](const std::string& field) {
        line += platform::EscapeRecordText(field);
        line += platform::kFieldSeparator;
    };
    for (const std::string* field : {&name, &displayName, &type, &state, &controls})
        add(*field);
    if (configurationRead)
        for (const std::string* field :
             {&binaryPath, &startType, &errorControl, &account, &description})
            add(*field);
    return line;
}

} // namespace services
