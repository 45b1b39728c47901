#pragma once

#include "filecontents/select/CAddcontents.h"

// "According to Contents" of the Remove menu: the text and its options, with no location and
// no notify boxes.
class CRemovingcontents : public CAddcontents {
    Q_OBJECT

public:
    explicit CRemovingcontents(QWidget* parent = nullptr);
};
