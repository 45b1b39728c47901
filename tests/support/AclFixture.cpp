/*
 * Sets POSIX access control lists for tests and turns user and group ids into names.
 */
#include "support/AclFixture.h"

#include <acl/libacl.h>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>

namespace testsupport {

bool SetAclText(const std::string& path, acl_type_t type, const char* text) {
    acl_t acl = acl_from_text(text);
    EXPECT_NE(acl, nullptr) << text;
    const int result = acl_set_file(path.c_str(), type, acl);
    // Kept at once, since acl_free and the checks below may change errno.
    const int err = errno;
    acl_free(acl);
    if (result != 0 && (err == ENOTSUP || err == EOPNOTSUPP))
        return false;
    EXPECT_EQ(result, 0) << text << ": " << strerror(err);
    return true;
}

std::string UserName(uid_t uid) {
    const passwd* found = ::getpwuid(uid);
    // The entry lies in static storage that a later lookup may overwrite, so the name is returned
    // as a string of its own.
    return found ? found->pw_name : "";
}

std::string GroupName(gid_t gid) {
    const group* found = ::getgrgid(gid);
    return found ? found->gr_name : "";
}

} // namespace testsupport
