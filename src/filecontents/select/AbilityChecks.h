#pragma once

#include "filecontents/select/AddCriteria.h"

class QCheckBox;
class QLabel;
class QWidget;

// The ability boxes of the abilities and combination dialogs: network communication (its text
// continued on a line of its own), core system functionality and cookie index files.
class AbilityChecks {
public:
    // communicateText and continuation: the two lines of the communication box, which the two
    // dialogs break differently.
    AbilityChecks(QWidget* owner, const char* communicateText, const char* continuation);

    QCheckBox* communicate() const { return m_communicate; }
    QLabel* continuation() const { return m_continuation; }
    QCheckBox* coreSystem() const { return m_coreSystem; }
    QCheckBox* cookieIndex() const { return m_cookieIndex; }

    void exchange(bool save, int& communicate, int& coreSystem, int& cookieIndex) const;

    // The members as criteria, and back.
    static void Fill(filecontents::AddCriteria& criteria, int communicate, int coreSystem,
                     int cookieIndex);
    static void Take(const filecontents::AddCriteria& criteria, int& communicate, int& coreSystem,
                     int& cookieIndex);

private:
    QCheckBox* m_communicate;
    QLabel* m_continuation;
    QCheckBox* m_coreSystem;
    QCheckBox* m_cookieIndex;
};
