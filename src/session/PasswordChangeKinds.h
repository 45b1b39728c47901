#pragma once

#include "crypto/PasswordChange.h"

namespace session {

// Gives a password change what the kind table says about the files it re-keys: the companions of
// every kind that has them and the letters that end the names of saved reports.
void FillPasswordChangeKinds(crypto::PasswordChangeSetup& setup);

} // namespace session
