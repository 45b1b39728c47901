/*
 * Differs from its base CAddlocation just in the values passed at construction; the handling of
 * the location is inherited from there.
 */
#include "filecontents/remove/CRemovinglocation.h"

CRemovinglocation::CRemovinglocation(QWidget* parent)
    : CAddlocation({"removinglocation",
                    "Remove files from the database according to their location.",
                    "removinglocation.html", 245,
                    "Remove all files from the database which are located in:", "remove", false},
                   1093, parent) {}
