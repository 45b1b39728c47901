#pragma once

#include "app/SelfCheckNoticeDialog.h"

// The notice that the program's digest file cannot be opened (template 537).
class CAppcheckmissing : public SelfCheckNoticeDialog {
    Q_OBJECT

public:
    explicit CAppcheckmissing(QWidget* parent = nullptr);
};
