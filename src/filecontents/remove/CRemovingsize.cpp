/*
 * Supplies CAddsize with the wording for removal and inherits the handling of the size group.
 */
#include "filecontents/remove/CRemovingsize.h"

CRemovingsize::CRemovingsize(QWidget* parent)
    : CAddsize({"removingsize", "Remove files of a specific size from the database.",
                "removingsize.html", 172, "Remove all files which are:", "remove", false},
               1080, parent) {}
