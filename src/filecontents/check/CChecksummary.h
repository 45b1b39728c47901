#pragma once

#include "filecontents/check/CheckDialogBase.h"
#include "filecontents/check/CheckDialogs.h"

// "Checking Summary.": the database, when it was checked and the counts, each marked good or not.
class CChecksummary : public CheckDialogBase {
    Q_OBJECT

public:
    explicit CChecksummary(const filecontents::CheckSummary& summary, QWidget* parent = nullptr);
};
