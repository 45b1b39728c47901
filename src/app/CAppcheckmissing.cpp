#include "app/CAppcheckmissing.h"

// The maker's support mail addresses are left out (the program has no such address), so the
// sentence that led to them ends without them.
CAppcheckmissing::CAppcheckmissing(QWidget* parent)
    : SelfCheckNoticeDialog(
          QStringLiteral("Application file integrity check."),
          QStringLiteral("THE FILE USED TO VERIFY THE INTEGRITY OF DARIRUDIZI\nCANNOT BE FOUND !"),
          {{QStringLiteral("It is recommended that you re-install Darirudizi.")},
           {QStringLiteral("If you still experience this problem contact Brackenfold.")}},
          parent) {
    setObjectName(QStringLiteral("appcheckmissing"));
}
