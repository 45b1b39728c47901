#pragma once

#include "filecontents/select/CAddall.h"

// The backup choice of a complete system's creation: the body of "All Files" with its own
// texts, for every file of the machine. It offers no notify box: the creation of a complete
// system adds what it can and asks about no file.
class CCompcreate : public CAddall {
    Q_OBJECT

public:
    explicit CCompcreate(QWidget* parent = nullptr);
};
