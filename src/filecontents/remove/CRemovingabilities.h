#pragma once

#include "filecontents/select/CAddabilities.h"

// "According to Abilities / Functionality" of the Remove menu: the three ability boxes, with no
// location and no notify boxes.
class CRemovingabilities : public CAddabilities {
    Q_OBJECT

public:
    explicit CRemovingabilities(QWidget* parent = nullptr);
};
