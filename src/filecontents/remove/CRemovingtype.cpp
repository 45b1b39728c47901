/*
 * Supplies CAddtype with removal wording and with kExtensionLimit, which is static and so can be
 * read before the base is built.
 */
#include "filecontents/remove/CRemovingtype.h"

CRemovingtype::CRemovingtype(QWidget* parent)
    : CAddtype({"removingtype", "Remove files of a specific type from the database.",
                "removingtype.html", 529,
                "Enter the extension for the type of files you would like to remove [e.g. EXE].",
                "remove", false},
               1073, kExtensionLimit, parent) {}
