#pragma once

namespace testsupport {

// For a test executable linked with -Wl,--wrap=fsync,--wrap=fdatasync: every file synced is
// remembered by device and inode, so a test can ask whether a file had been synced before it was
// given its name.
// Whether the file called name in the folder (a link not followed) was synced since the last
// ForgetSyncs; false when there is no such file.
bool WasSynced(int folder, const char* name);
void ForgetSyncs();
// While error is not 0, every fsync of a folder fails with it, as on a disk that can no longer
// write its folders; 0 lets them through again.
void FailFolderSyncs(int error);

} // namespace testsupport
