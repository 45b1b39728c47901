/*
 * Reuses CAddattributes with removal texts and hands it Stops::Nowhere for its attribute checks,
 * adding no handling of its own.
 */
#include "filecontents/remove/CRemovingattributes.h"

CRemovingattributes::CRemovingattributes(QWidget* parent)
    : CAddattributes({"removingattributes", "Remove files according to their attributes.",
                      "removingattributes.html", 531, "", "remove", false},
                     1135, AttributeChecks::Stops::Nowhere, parent) {}
