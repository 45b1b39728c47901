#pragma once

#include <string>
#include <sys/acl.h>
#include <sys/types.h>

namespace testsupport {

// Sets the access or default list of path from its short text ("u::rwx,g::r-x,o::---"); false
// when the file system refuses lists, a test failure for any other refusal.
bool SetAclText(const std::string& path, acl_type_t type, const char* text);

// The names the system gives an id; empty when it gives none.
std::string UserName(uid_t uid);
std::string GroupName(gid_t gid);

} // namespace testsupport
