#pragma once

#include "filecontents/list/DatabaseDetails.h"

#include <QDialog>

class QLabel;

// "Database Details.": what the open file-contents database holds and when it was made, changed
// and checked. It only shows.
class CDatabasedetails : public QDialog {
    Q_OBJECT

public:
    explicit CDatabasedetails(const filecontents::DatabaseDetailsTexts& texts,
                              QWidget* parent = nullptr);

    // The text a control shows, by its number, as it stands on the screen (for tests).
    QString shownText(int controlId) const;
};
