/*
 * Supplies CAddtime with the wording for removal; the time group itself works as the base class
 * has it.
 */
#include "filecontents/remove/CRemovingtime.h"

CRemovingtime::CRemovingtime(QWidget* parent)
    : CAddtime({"removingtime", "Remove files according to their creation / modification time.",
                "removingtime.html", 530, "Remove all files which were:", "remove", false},
               parent) {}
