/*
 * Turns paths into one canonical spelling by resolving folders through realpath and, for entries,
 * putting the last name back unresolved. CanonicalEntryPath() goes through the optional cache to
 * CanonicalFolder(), which accepts directories only.
 */
#include "platform/CanonicalPath.h"

#include "platform/FileFacts.h"
#include "platform/Walker.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

// The resolved path with every symlink followed, as the kernel's own lookup would take it.
std::optional<std::string> ResolvedPath(const std::string& path, int* err) {
    // realpath would resolve a relative path against the current directory, so it is refused
    // first.
    if (path.empty() || path.front() != '/') {
        if (err)
            *err = EINVAL;
        return std::nullopt;
    }
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        if (err)
            *err = errno;
        return std::nullopt;
    }
    return std::string(resolved.get());
}

} // namespace

std::optional<std::string> CanonicalFolder(const std::string& path, int* err) {
    std::optional<std::string> folder = ResolvedPath(path, err);
    if (!folder)
        return std::nullopt;
    // realpath also succeeds for plain files, hence the separate directory check.
    const std::optional<FileFacts> facts = TryStat(*folder, err);
    if (!facts)
        return std::nullopt;
    if (!facts->isDirectory()) {
        if (err)
            *err = ENOTDIR;
        return std::nullopt;
    }
    return folder;
}

namespace {

// Failures are cached as well as successes, under the spelling given, so a folder that changes
// keeps its old answer while the cache lives.
ResolvedFolder ResolveFolder(const std::string& folder, CanonicalFolderCache* cache) {
    if (cache) {
        if (const auto known = cache->find(folder); known != cache->end())
            return known->second;
    }
    ResolvedFolder resolved;
    resolved.canonical = CanonicalFolder(folder, &resolved.err);
    if (cache)
        cache->emplace(folder, resolved);
    return resolved;
}

} // namespace

std::optional<std::string> CanonicalEntryPath(const std::string& path, int* err,
                                              CanonicalFolderCache* cache) {
    // These endings leave no entry name to preserve, so the whole path is resolved, without the
    // cache.
    const std::string_view name = BaseName(path);
    if (name.empty() || name == "." || name == "..")
        return CanonicalFolder(path, err);
    // A bare name has no folder here and is refused as relative.
    const ResolvedFolder resolved = ResolveFolder(std::string(DirName(path)), cache);
    if (!resolved.canonical) {
        if (err)
            *err = resolved.err;
        return std::nullopt;
    }
    // With "/x" a symlink to "/y", "/x/link" becomes "/y/link", even if "link" is itself a
    // symlink.
    return JoinPath(*resolved.canonical, name);
}

} // namespace platform
