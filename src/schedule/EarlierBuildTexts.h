#pragma once

#include "crypto/FileKey.h"
#include "crypto/StorePaths.h"

// The checking schedule and the logs as an earlier build left them (crypto/EarlierBuildMark.h).
namespace schedule {

// Leaves the mark (crypto/EarlierBuildMark.h) naming the checking schedule, the kept and session
// logs and the current reports as they are now. Start-up calls it before this build writes any
// of them.
void LeaveEarlierBuildMark(const crypto::InstallationPaths& folders);

// Converts the checking schedule and the kept and session logs that an earlier build wrote with
// a name's bytes raw: each such file that the mark names as it is now, does not read as
// written and reads once converted (a schedule line whose name it escapes naming a database the
// index records or a file that is there), and the Database Index and its copy, told by what they
// hold (crypto::ConvertedDatabaseIndex), all of them in one journalled commit of their own
// (crypto::CommitKind::Conversion). Start-up runs it once the password has opened the files; the
// mark then names them no more. Nothing is said: a file that can't be converted stays as it was,
// for its reader to name.
void ConvertEarlierBuildTexts(const crypto::InstallationPaths& folders, const crypto::FileKey& key);

// Whether the key opens the file at path as that conversion would: an earlier build's file that
// reads once converted. The password screen takes it as a file in use that the key opens.
bool OpensOnceConverted(const crypto::InstallationPaths& folders, const std::string& path,
                        const crypto::FileKey& key);

} // namespace schedule
