#pragma once

#include "filecontents/select/AddCriteria.h"

#include <cstdint>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

// The size group of the size and combination dialogs: "Larger than", "Smaller than", "Equal to"
// and "Between" with two fields of bytes. The second field, its "And" and its "Bytes" are usable
// only while "Between" is chosen.
class SizeChoice {
public:
    // secondFieldId: the control number of the second field, which differs between the dialogs.
    SizeChoice(QWidget* owner, int secondFieldId);

    // The radio buttons and the fields laid out, inside a group of the given title.
    QGroupBox* makeGroup(const char* title) const;

    void exchange(bool save, int& test, int32_t& first, int32_t& second) const;
    void syncEnabling() const;

    // The members as criteria, and back.
    static void Fill(filecontents::AddCriteria& criteria, int test, int32_t first, int32_t second);
    static void Take(const filecontents::AddCriteria& criteria, int& test, int32_t& first,
                     int32_t& second);

    QButtonGroup* group() const { return m_group; }
    QLineEdit* firstField() const { return m_first; }
    QLineEdit* secondField() const { return m_second; }

private:
    QWidget* m_owner;
    QButtonGroup* m_group;
    QLineEdit* m_first;
    QLineEdit* m_second;
    QLabel* m_and;
    QLabel* m_secondBytes;
};
