/*
 * Sets up the removal form of CAddabilities through constructor arguments alone; the handling of
 * the boxes is inherited.
 */
#include "filecontents/remove/CRemovingabilities.h"

CRemovingabilities::CRemovingabilities(QWidget* parent)
    : CAddabilities(
          {"removingabilities", "Remove files according to their abilities / functionality.",
           "removingabilities.html", 533,
           "Remove files which have the following abilities / functionality:", "remove", false},
          parent) {}
