/*
 * Reuses CAddcombo for removal, with its own extension label and Stops::Nowhere for the attribute
 * checks.
 */
#include "filecontents/remove/CRemovingcombo.h"

CRemovingcombo::CRemovingcombo(QWidget* parent)
    : CAddcombo({"removingcombo", "Remove files.", "removingcombo.html", 534,
                 "Remove all files which are:", "remove", false},
                "Of extension type [e.g. EXE]", AttributeChecks::Stops::Nowhere, parent) {}
