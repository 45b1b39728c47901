#pragma once

#include <string>
#include <string_view>

// Which stored texts an earlier build may have written. Earlier builds wrote the bytes of a name
// that are no UTF-8 raw into the checking schedule, the logs and the reports, which this one
// reads as damaged: such a file is converted instead, each of those bytes escaped as "%XX" (an
// earlier build escaped "%" already, so the text decodes to the same bytes). The first start of a
// build that converts leaves a mark in the install folder before it writes any of those files:
// only a file last written before the mark can be an earlier build's. A file written since is
// held to the rule whole, so a block spoilt in it is still named as damage.
namespace crypto {

// The mark: an empty file of ours in the install folder, its time of writing the mark's.
std::string EarlierBuildMarkPath(std::string_view installFolder);
// Leaves the mark when there is none yet. A mark that can't be made now is made at a later start;
// until then no file counts as an earlier build's.
void LeaveEarlierBuildMark(std::string_view installFolder);
// Whether the file at path was last written before the mark: false without either.
bool WrittenBeforeMark(const std::string& path, std::string_view installFolder);

} // namespace crypto
