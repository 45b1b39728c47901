/*
 * Builds the removal form of CAddcontents from constructor arguments, so a change in behaviour
 * belongs in the base class.
 */
#include "filecontents/remove/CRemovingcontents.h"

CRemovingcontents::CRemovingcontents(QWidget* parent)
    : CAddcontents(
          {"removingcontents", "Remove files to the database according to their contents. ",
           "removingcontents.html", 532, "Remove files which contain text ", "remove", false},
          parent) {}
