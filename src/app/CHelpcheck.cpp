#include "app/CHelpcheck.h"

// The maker's support mail addresses are left out: the program has no such address.
CHelpcheck::CHelpcheck(QWidget* parent)
    : SelfCheckNoticeDialog(
          QStringLiteral("Help file integrity check."),
          QStringLiteral("THE DARIRUDIZI HELP FILE HAS BEEN MODIFIED !"),
          {{QStringLiteral("Whilst this will not affect the normal operation of Darirudizi, the "
                           "help file should not be modified.")},
           {QStringLiteral("Brackenfold would appreciate notification of any such modification "
                           "of Darirudizi.")}},
          parent) {
    setObjectName(QStringLiteral("helpcheck"));
}
