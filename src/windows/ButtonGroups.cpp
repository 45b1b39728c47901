#include "windows/ButtonGroups.h"

#include <QAbstractButton>
#include <QButtonGroup>

void SetCheckedId(QButtonGroup* group, int id) {
    if (QAbstractButton* button = group->button(id)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group never lets its last button go by itself.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}
