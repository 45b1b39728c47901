#pragma once

#include <string>
#include <string_view>

namespace services {

// One line of a services database. Every field is followed by 0x7F, the last one too. A record
// whose configuration could not be read has only the first five fields.
struct ServiceRecord {
    std::string name;
    std::string displayName;
    std::string type;     // type words, concatenated
    std::string state;    // one state word (empty in a line of an earlier creation)
    std::string controls; // accepted-control words, concatenated; empty while stopped
    bool configurationRead = false;
    // Present when the configuration was read.
    std::string binaryPath;
    std::string startType;
    std::string errorControl;
    std::string account;
    std::string description; // the unit's dependencies and triggers

    // The line without its line end, every field escaped.
    std::string text() const;
};

// Whether text has the shape of ServiceRecord::text: five or ten fields, each escaped and followed
// by 0x7F, a state word or nothing in the fourth. A stored line of any other shape was written by
// no creation.
bool HasServiceRecordShape(std::string_view text);

} // namespace services
