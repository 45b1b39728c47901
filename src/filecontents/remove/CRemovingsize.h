#pragma once

#include "filecontents/select/CAddsize.h"

// "According to Size" of the Remove menu: the size group of the Add menu's dialog, with no
// location and no notify boxes.
class CRemovingsize : public CAddsize {
    Q_OBJECT

public:
    explicit CRemovingsize(QWidget* parent = nullptr);
};
