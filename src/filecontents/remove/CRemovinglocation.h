#pragma once

#include "filecontents/select/CAddlocation.h"

// "According to Location" of the Remove menu: the location with Browse, with no notify boxes.
class CRemovinglocation : public CAddlocation {
    Q_OBJECT

public:
    explicit CRemovinglocation(QWidget* parent = nullptr);
};
