#pragma once

#include "filecontents/select/CAddtype.h"

// "According toType" of the Remove menu: the extension of the Add menu's dialog, as long as a
// location may be, with no location and no notify boxes.
class CRemovingtype : public CAddtype {
    Q_OBJECT

public:
    explicit CRemovingtype(QWidget* parent = nullptr);

    // The extension takes as many characters as a location.
    static constexpr int kExtensionLimit = 260;
};
