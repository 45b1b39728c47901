#pragma once

#include "app/SelfCheckNoticeDialog.h"

// The notice that the help file differs from the one built with the program (template 536).
class CHelpcheck : public SelfCheckNoticeDialog {
    Q_OBJECT

public:
    explicit CHelpcheck(QWidget* parent = nullptr);
};
