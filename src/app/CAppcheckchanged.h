#pragma once

#include "app/SelfCheckNoticeDialog.h"

// The notice that the program file, or its digest file, has changed (template 535): how to tell
// which of the two it was.
class CAppcheckchanged : public SelfCheckNoticeDialog {
    Q_OBJECT

public:
    explicit CAppcheckchanged(QWidget* parent = nullptr);
};
