#pragma once

#include "filecontents/select/AddCriteria.h"

#include <QDateTime>

class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLabel;
class QTimeEdit;
class QWidget;

// The time group of the time and combination dialogs: "Created" or "Modified", "Before", "After",
// "At" or "Between", and two moments, each a time picker above a date picker. The second moment
// and its "And" are usable only while "Between" is chosen.
class TimeChoice {
public:
    // andLabelId: the control number of the "And" between the moments, which differs between the
    // dialogs.
    TimeChoice(QWidget* owner, int andLabelId);

    QGroupBox* makeGroup(const char* title) const;

    // The date members give the pickers' dates, the time members their times of day.
    void exchange(bool save, int& test, int& kind, QDateTime& firstDate, QDateTime& firstTime,
                  QDateTime& secondDate, QDateTime& secondTime) const;
    void syncEnabling() const;

    // The members as criteria, and back.
    static void Fill(filecontents::AddCriteria& criteria, int test, int kind,
                     const QDateTime& firstDate, const QDateTime& firstTime,
                     const QDateTime& secondDate, const QDateTime& secondTime);
    static void Take(const filecontents::AddCriteria& criteria, int& test, int& kind,
                     QDateTime& firstDate, QDateTime& firstTime, QDateTime& secondDate,
                     QDateTime& secondTime);

    QButtonGroup* testGroup() const { return m_test; }
    QButtonGroup* kindGroup() const { return m_kind; }
    QDateEdit* firstDate() const { return m_firstDate; }
    QTimeEdit* firstTime() const { return m_firstTime; }
    QDateEdit* secondDate() const { return m_secondDate; }
    QTimeEdit* secondTime() const { return m_secondTime; }

    // The date of one value with the time of day of the other, as the engines take a moment.
    static filecontents::LocalMoment Moment(const QDateTime& date, const QDateTime& time);
    // A moment as the two members that hold it.
    static QDateTime DateOf(const filecontents::LocalMoment& moment);
    // The value the pickers hold before anything is chosen: the start of 1970 (UTC) in local time.
    static QDateTime StartValue();

private:
    QWidget* m_owner;
    QButtonGroup* m_test;
    QButtonGroup* m_kind;
    QTimeEdit* m_firstTime;
    QDateEdit* m_firstDate;
    QTimeEdit* m_secondTime;
    QDateEdit* m_secondDate;
    QLabel* m_and;
};
