#pragma once

namespace platform {

// An administrator here is the superuser or a process that may read and search every folder
// (CAP_DAC_READ_SEARCH in its effective set).
bool IsAdministrator();

// The backup privilege is CAP_DAC_READ_SEARCH in the effective set. Raising needs it in the
// permitted set; false when the change could not be made.
bool SetBackupPrivilege(bool enabled);

} // namespace platform
