#pragma once

#include <string>
#include <string_view>
#include <vector>

// Which stored texts an earlier build may have written. Earlier builds wrote the bytes of a name
// that are no UTF-8 raw into the checking schedule, the logs and the reports, which this one
// reads as damaged: such a file is converted instead, each of those bytes escaped as "%XX" (an
// earlier build escaped "%" already, so the text decodes to the same bytes). The first start of a
// build that converts leaves a mark in the install folder before it writes any of those files,
// naming each of them that is there then by its identity: device, inode, size and the time of its
// last change as the kernel gives it. Every stored file is replaced by a rename, so a file written
// since has another identity, whatever the clock says: only a file that still has the identity
// the mark gives it can be an earlier build's. Any other is held to the rule whole, so a block
// spoilt in it is still named as damage.
namespace crypto {

// The mark: a file of ours in the install folder, a line for each file it names.
std::string EarlierBuildMarkPath(std::string_view installFolder);
// Leaves the mark when there is none yet, naming those of files that are there. A mark that can't
// be made now is made at a later start; until then no file counts as an earlier build's.
void LeaveEarlierBuildMark(std::string_view installFolder, const std::vector<std::string>& files);
// Whether the file at path is as it was when the mark named it: false without either. The mark
// the build before this one left is empty (it went by the time of its writing), and that build
// converted at the start that left it: it names no file.
bool EarlierBuildWrote(const std::string& path, std::string_view installFolder);
// Drops from the mark each file that is no longer as it named it (converted, replaced or gone).
// The mark stays, empty when it names nothing more. Nothing is said when it can't be rewritten.
void ForgetRewrittenFiles(std::string_view installFolder);

} // namespace crypto
