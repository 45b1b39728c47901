#pragma once

#include "windows/ProgressWindow.h"

// The window of a database's self-check: the digest of the stored file is computed under a light
// yellow bar, then the verdict is shown until the user acknowledges it with OK. It has no system
// menu; the caller sets its caption.
class CSelfcheckprogress : public ProgressWindow {
    Q_OBJECT

public:
    explicit CSelfcheckprogress(QWidget* owner = nullptr, bool themedBars = false);
};
