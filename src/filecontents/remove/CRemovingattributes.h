#pragma once

#include "filecontents/select/CAddattributes.h"

// "According to Attributes" of the Remove menu: the thirteen boxes of the Add menu's dialog,
// with no location and no notify boxes.
class CRemovingattributes : public CAddattributes {
    Q_OBJECT

public:
    explicit CRemovingattributes(QWidget* parent = nullptr);
};
