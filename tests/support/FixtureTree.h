#pragma once

#include "platform/UniqueFd.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace testsupport {

// Small builders for fixture trees; parents are created as needed. All paths are absolute.
void WriteFile(const std::string& path, std::string_view contents);
void MakeDirs(const std::string& path);
void MakeSymlink(const std::string& target, const std::string& linkPath);
void MakeFifo(const std::string& path);
// A /bin/sh script of the given body, executable by its owner: a stand-in for an outside program.
void WriteShellScript(const std::string& path, std::string_view body);
// Sets the modification time (seconds since the Unix epoch).
void SetModifiedTime(const std::string& path, int64_t seconds, uint32_t nanoseconds = 0);
std::string ReadFile(const std::string& path);
// Every regular file under root, with what it holds: to tell that nothing was written there.
std::map<std::string, std::string> FilesUnder(const std::string& root);
// Folders of 250-byte names, one in the other, under root, until their path is at least
// minLength bytes: made folder by folder, so the path may be longer than the system takes in one
// call (PATH_MAX).
struct DeepFolder {
    std::string path;
    platform::UniqueFd fd; // O_PATH, for the *at calls that reach inside it whatever its length
};
DeepFolder MakeDeepFolders(const std::string& root, size_t minLength);
// A second hard link to path. It keeps the blocks the file had after the file's own name goes, so
// a test sees whether a wipe overwrote them or only unlinked the name.
void MakeHardLink(const std::string& path, const std::string& witness);
// True when the file holds exactly size bytes, all 0xFF: the last pass of a wipe.
bool HoldsOnlyWipedBytes(const std::string& path, size_t size);
// Deterministic pseudo-random bytes.
std::string RandomBytes(size_t size, uint64_t seed);

} // namespace testsupport
