/*
 * Writes the folders out as mountinfo lines for the program's own parser; the nth one gets mount
 * id n and device 8:n.
 */
#include "support/FixtureMounts.h"

namespace testsupport {

platform::MountTable FixtureMounts(const std::vector<std::string>& points) {
    std::string text;
    int id = 1;
    for (const std::string& point : points) {
        text += std::to_string(id) + " 0 8:" + std::to_string(id) + " / " + point +
                " rw - ext4 /dev/x rw\n";
        ++id;
    }
    return platform::MountTable::Parse(text);
}

} // namespace testsupport
