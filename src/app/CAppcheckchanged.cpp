/*
 * Supplies the wording of a notice and leaves the window itself to the base class, which takes a
 * title, a headline and a list of instruction lines. The instructions have the user compare the
 * program file's MD5 value with the published one: equal values point to the digest file as the
 * altered one, different values to the program.
 */
#include "app/CAppcheckchanged.h"

#include "session/ShellCommands.h"

namespace {

// Runs before the base class is constructed, as its result is an argument of that constructor, so
// it can't use anything of the dialog. A line is either one text or, where the website is named,
// three pieces in order: the text before, the address, the text after.
std::vector<SelfCheckNoticeDialog::Line> Instructions() {
    // Both lines that name the address share this one value, so they can't come to differ.
    const QString website = QString::fromLatin1(shell::kWebsiteAddress);
    return {
        {QStringLiteral("It is highly recommended that you follow these instructions :")},
        {QStringLiteral("1. Click OK.")},
        {QStringLiteral("2. Create a database [ or open an existing database ].")},
        {QStringLiteral("3. Add the file darirudizi that is located in the folder where you "
                        "installed Darirudizi, to a database.")},
        {QStringLiteral("4. Make a note of the MD5 digest value of darirudizi")},
        {QStringLiteral("5. Close Darirudizi.")},
        {QStringLiteral("6. Visit "), website,
         QStringLiteral(" and make a note of the MD5 value of darirudizi that is provided on the "
                        "download page.")},
        {QStringLiteral("7. Compare the MD5 values.")},
        {QStringLiteral("If the two MD5 values match then the file that is used to verify the "
                        "integrity of Darirudizi has been modified or become corrupted. In which "
                        "case it is recommended that you re-install Darirudizi.")},
        {QStringLiteral("If the two MD5 values do not match, your copy of Darirudizi has been "
                        "modified. It is recommeded that you re-install Darirudizi.  If you "
                        "continue to use a modified version it is entirely at your own risk!")},
        {QStringLiteral("Brackenfold would appreciate notification of any such modification of "
                        "Darirudizi.")},
        {QStringLiteral("Trust only the MD5 values published at "), website,
         QStringLiteral(". If that address takes you to another site, or its pages look altered "
                        "on the way, please tell Brackenfold.")},
    };
}

} // namespace

// The maker's support mail addresses are left out: the program has no such address.
CAppcheckchanged::CAppcheckchanged(QWidget* parent)
    : SelfCheckNoticeDialog(QStringLiteral("Application file integrity check."),
                            QStringLiteral("EITHER THE APPLICATION FILE [ darirudizi ] OR THE FILE "
                                           "USED TO VERIFY THE\nINTEGRITY OF DARIRUDIZI HAS BEEN "
                                           "CHANGED !"),
                            Instructions(), parent) {
    // Set once the base constructor has run, so this name replaces one given there.
    setObjectName(QStringLiteral("appcheckchanged"));
}
