#pragma once

#include <string>
#include <vector>

// The named streams of a file are its extended attributes: the user.*, trusted.* (seen only by
// root) and security.* names. system.* holds the access-control lists, which belong to the
// permissions, not here.
namespace platform {

// How the names of an entry in a folder are asked for. Automatic uses the kernel's call for a
// name in a folder descriptor where it has one, and names the folder through /proc where it has
// not; tests name the second to cover both.
enum class StreamLookup { Automatic, ThroughProc };

// The stream names of the file, folder or mount root at path, sorted bytewise, never following a
// symlink, neither in the last component nor in a folder above it (a symlink's own names are its
// streams). A file system without extended attributes (ENOTSUP) and a refusal (EACCES) give no
// streams. Any other failure, a vanished file or a symlinked folder on the way included, throws
// FileError.
std::vector<std::string> ListNamedStreams(const std::string& path,
                                          StreamLookup lookup = StreamLookup::Automatic);

// As ListNamedStreams for name in a folder already reached (a walk's WalkEntry::folder); path
// names the file in errors.
std::vector<std::string> ListNamedStreamsIn(int folder, const std::string& name,
                                            const std::string& path,
                                            StreamLookup lookup = StreamLookup::Automatic);

// As ListNamedStreamsIn, for a walk that lists names ahead and tells failures later: the names go
// into names, and the errno of a failure that ListNamedStreamsIn would throw is returned (0 when
// there was none; names are then empty).
int TryListNamedStreamsIn(int folder, const char* name, std::vector<std::string>& names,
                          StreamLookup lookup = StreamLookup::Automatic);

} // namespace platform
