/*
 * Creates the controls for a time test, lays them out and carries their values to and from
 * criteria. A moment is edited in two pickers and kept by the caller in two QDateTime members, one
 * giving the date and one the time; Moment joins the halves, and DateOf makes a full value from a
 * moment. Fill and Take convert between these members and the criteria, while exchange moves them
 * between members and widgets. The button ids are cast directly to TimeTest and TimeKind.
 */
#include "filecontents/select/TimeChoice.h"

#include "filecontents/select/CriteriaDialog.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTimeEdit>

namespace {

constexpr int kFirstTestId = 6083;
constexpr int kFirstKindId = 1081;
// The order is fixed by the casts in Fill and Take, since the index becomes the button's id and
// then the enum's value. The same goes for the kinds below.
const char* const kTestTexts[] = {"Before", "After", "At", "Between"};
const char* const kKindTexts[] = {"Created", "Modified"};

QDateEdit* MakeDatePicker(QWidget* owner, int id) {
    auto* picker = new QDateEdit(owner);
    picker->setObjectName(QString("date%1").arg(id));
    picker->setDisplayFormat("dd.MM.yyyy");
    picker->setCalendarPopup(true);
    // Every year a file time can hold in the lists.
    picker->setDateRange(QDate(1601, 1, 1), QDate(9999, 12, 31));
    return picker;
}

QTimeEdit* MakeTimePicker(QWidget* owner, int id) {
    auto* picker = new QTimeEdit(owner);
    picker->setObjectName(QString("time%1").arg(id));
    // Seconds are shown because the tests compare to the second; "At" could hardly be met
    // otherwise.
    picker->setDisplayFormat("HH:mm:ss");
    return picker;
}

} // namespace

// The owner becomes the parent of every widget and button group, so Qt deletes them with it and
// this class deletes nothing.
TimeChoice::TimeChoice(QWidget* owner, int andLabelId)
    : m_owner(owner), m_test(new QButtonGroup(owner)), m_kind(new QButtonGroup(owner)),
      m_firstTime(MakeTimePicker(owner, 1089)), m_firstDate(MakeDatePicker(owner, 1086)),
      m_secondTime(MakeTimePicker(owner, 1090)), m_secondDate(MakeDatePicker(owner, 1087)),
      m_and(new QLabel("And", owner)) {
    for (int test = 0; test < 4; ++test) {
        auto* radio = new QRadioButton(kTestTexts[test], owner);
        radio->setObjectName(QString("radio%1").arg(kFirstTestId + test));
        m_test->addButton(radio, test);
    }
    // The kinds have a button group of their own, so choosing "Created" does not clear the chosen
    // test, and their ids start at 0 again.
    for (int kind = 0; kind < 2; ++kind) {
        auto* radio = new QRadioButton(kKindTexts[kind], owner);
        radio->setObjectName(QString("radio%1").arg(kFirstKindId + kind));
        m_kind->addButton(radio, kind);
    }
    m_and->setObjectName(QString("and%1").arg(andLabelId));
    // The lambda holds this, so the TimeChoice must neither move nor end while the buttons can
    // still toggle. The owner as context ends the connection with the owner.
    QObject::connect(m_test, &QButtonGroup::idToggled, owner, [this] { syncEnabling(); });
}

// To be called once, because the layouts move the existing widgets into the new group box.
QGroupBox* TimeChoice::makeGroup(const char* title) const {
    auto* group = new QGroupBox(title, m_owner);
    group->setObjectName("timeGroup");
    auto* kinds = new QHBoxLayout;
    for (QAbstractButton* radio : m_kind->buttons())
        kinds->addWidget(radio);
    kinds->addStretch(1);
    auto* tests = new QHBoxLayout;
    for (QAbstractButton* radio : m_test->buttons())
        tests->addWidget(radio);
    tests->addStretch(1);

    auto* moments = new QGridLayout;
    moments->setHorizontalSpacing(12);
    moments->addWidget(m_firstTime, 0, 0);
    moments->addWidget(m_firstDate, 1, 0);
    // Spans both rows, so that "And" stands centred between the two moments rather than beside the
    // times alone.
    moments->addWidget(m_and, 0, 1, 2, 1, Qt::AlignCenter);
    moments->addWidget(m_secondTime, 0, 2);
    moments->addWidget(m_secondDate, 1, 2);
    moments->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(group);
    layout->addLayout(kinds);
    layout->addLayout(tests);
    layout->addSpacing(4);
    layout->addLayout(moments);
    return group;
}

// With save, values go from the widgets to the members, otherwise from the members to the widgets.
void TimeChoice::exchange(bool save, int& test, int& kind, QDateTime& firstDate,
                          QDateTime& firstTime, QDateTime& secondDate,
                          QDateTime& secondTime) const {
    Exchange(save, m_test, test);
    Exchange(save, m_kind, kind);
    // Touches only the date half of the member; its time keeps whatever it held. The lambda for
    // times does the reverse, so neither member is a whole moment by itself after saving.
    const auto date = [save](QDateEdit* picker, QDateTime& member) {
        if (save)
            member.setDate(picker->date());
        else
            picker->setDate(member.date());
    };
    const auto time = [save](QTimeEdit* picker, QDateTime& member) {
        if (save)
            member.setTime(picker->time());
        else
            picker->setTime(member.time());
    };
    date(m_firstDate, firstDate);
    time(m_firstTime, firstTime);
    date(m_secondDate, secondDate);
    time(m_secondTime, secondTime);
}

void TimeChoice::syncEnabling() const {
    // 3 is the index of "Between". With no test checked the id is -1 and the second moment is
    // disabled as well. Toggling calls this, but the pickers start enabled, so it must also run
    // once at the start.
    const bool between = m_test->checkedId() == 3;
    for (QWidget* widget : {static_cast<QWidget*>(m_secondDate),
                            static_cast<QWidget*>(m_secondTime), static_cast<QWidget*>(m_and)})
        widget->setEnabled(between);
}

filecontents::LocalMoment TimeChoice::Moment(const QDateTime& date, const QDateTime& time) {
    const QDate day = date.date();
    const QTime clock = time.time();
    return {day.year(), day.month(), day.day(), clock.hour(), clock.minute(), clock.second()};
}

// The result is in local time, as the moments are. Fields that form no calendar date give an
// invalid QDateTime.
QDateTime TimeChoice::DateOf(const filecontents::LocalMoment& moment) {
    return QDateTime(QDate(moment.year, moment.month, moment.day),
                     QTime(moment.hour, moment.minute, moment.second));
}

// The epoch seen in local time, so west of Greenwich the date is 31.12.1969.
QDateTime TimeChoice::StartValue() {
    return QDateTime::fromSecsSinceEpoch(0);
}

void TimeChoice::Fill(filecontents::AddCriteria& criteria, int test, int kind,
                      const QDateTime& firstDate, const QDateTime& firstTime,
                      const QDateTime& secondDate, const QDateTime& secondTime) {
    // The ids must be those of checked buttons; the cast does not test whether the number belongs
    // to the enum.
    criteria.timeTest = static_cast<filecontents::TimeTest>(test);
    criteria.timeKind = static_cast<filecontents::TimeKind>(kind);
    criteria.firstMoment = Moment(firstDate, firstTime);
    criteria.secondMoment = Moment(secondDate, secondTime);
}

void TimeChoice::Take(const filecontents::AddCriteria& criteria, int& test, int& kind,
                      QDateTime& firstDate, QDateTime& firstTime, QDateTime& secondDate,
                      QDateTime& secondTime) {
    test = static_cast<int>(criteria.timeTest);
    kind = static_cast<int>(criteria.timeKind);
    // Both members get the full moment, so whichever half Moment reads later is right, and Take
    // followed by Fill restores the same criteria.
    firstDate = firstTime = DateOf(criteria.firstMoment);
    secondDate = secondTime = DateOf(criteria.secondMoment);
}
