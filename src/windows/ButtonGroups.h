#pragma once

class QButtonGroup;

// Shows a radio group with the given button chosen, or none for -1.
void SetCheckedId(QButtonGroup* group, int id);
