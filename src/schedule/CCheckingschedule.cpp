/*
 * Shows a modal dialog that edits how often and in what way scheduled databases are checked, and
 * which databases are on the schedule. Run copies the settings into the dialog's members,
 * OnInitDialog passes them to the controls and fills the lists, and once the dialog closes Run
 * writes the members back. The members, not the controls, are what gets stored, and UpdateData
 * moves values between the two in either direction. Add and Remove work on the schedule itself at
 * once, so Cancel does not take them back; refresh then lists the schedule again. A damaged
 * schedule can be started anew after a yes/no question.
 */
#include "schedule/CCheckingschedule.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "session/MainFrameState.h"
#include "store/CheckingSchedule.h"
#include "store/DatabaseAccess.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"
#include "ui/TimeText.h"
#include "windows/BannerStrip.h"
#include "windows/ButtonGroups.h"
#include "windows/CHelpWindow.h"
#include "windows/PathLabel.h"
#include "windows/Pictures.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

namespace {

constexpr const char* kHelpTopic = "checkingschedule.html";
constexpr int kColumnWidth = 146;
constexpr int kNormalRowIcon = 399;
constexpr int kInvertedRowIcon = 136;
constexpr int kContinuousIcon = 513;
constexpr int kStandardIcon = 512;

// fromStdString reads the bytes as UTF-8 and replaces what is not valid, so this text cannot
// always be turned back into the path it came from. It is for showing only.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Paths are bytes; the rows and the combo keep them as they are beside the text they show.
std::string PathOf(const QVariant& data) {
    return data.toByteArray().toStdString();
}

// "Last Check": nothing without a record, "Unchecked" for a database never checked, else the
// local time of the last check.
std::string LastCheckText(const std::string& indexText, const std::string& path) {
    const std::optional<crypto::DatabaseIndexRecord> record =
        crypto::FindDatabaseIndexRecord(indexText, path);
    if (!record)
        return {};
    if (!record->lastChecked)
        return "Unchecked";
    // A recorded time for which TimeText returns nothing reads "Unchecked" too.
    return ui::TimeText(*record->lastChecked, 1970).value_or("Unchecked");
}

// The part of a path after its last "/".
std::string NameOf(const std::string& path) {
    return std::string(platform::BaseName(path));
}

// The id is what checkedId gives back and what is stored as the setting, so the numbers must keep
// their meaning: mode 0 is continuous and 1 standard, changed-file action 0 deletes and 1 moves.
QRadioButton* Radio(const char* text, const char* name, QButtonGroup* group, int id) {
    auto* button = new QRadioButton(text);
    button->setObjectName(name);
    group->addButton(button, id);
    return button;
}

QLabel* IconBeside(int icon) {
    auto* label = new QLabel;
    label->setPixmap(IconResource(icon).pixmap(32, 32));
    return label;
}

QLineEdit* NumberEdit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setMaximumWidth(60);
    return edit;
}

} // namespace

// Only builds and connects the controls. Run sets the members after construction, so no value can
// be shown until OnInitDialog.
CCheckingschedule::CCheckingschedule(MainFrameState& state, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_state(state), m_prompter(prompter) {
    setWindowTitle("Database checking schedule.");
    setObjectName("checkingschedule");

    m_label = new QLabel;
    m_label->setObjectName("label1208");
    m_list = new QTableWidget(0, 3);
    m_list->setObjectName("list1206");
    m_list->setHorizontalHeaderLabels({"Database Name", "Location", "Last Check"});
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < 3; ++column)
        m_list->setColumnWidth(column, kColumnWidth);
    m_list->verticalHeader()->hide();
    // Whole rows are selected so that a click in any column also selects the name cell, the one
    // cell OnRemoveDatabase looks at.
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setIconSize(QSize(16, 16));
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideMiddle);
    // Room for the three columns side by side: 3 * 146 + 4 = 442 pixels.
    m_list->setMinimumWidth(3 * kColumnWidth + 4);

    m_databases = new QComboBox;
    m_databases->setObjectName("combo1212");
    m_databases->setEditable(true);
    // Pressing Enter on typed text must not make it an item, because OnAddDatabase takes the items
    // for the registered databases.
    m_databases->setInsertPolicy(QComboBox::NoInsert);
    KeepPathComboNarrow(m_databases);
    auto* add = new QPushButton("Add");
    add->setObjectName("add1213");
    auto* remove = new QPushButton("Remove");
    remove->setObjectName("remove1214");
    connect(add, &QPushButton::clicked, this, &CCheckingschedule::OnAddDatabase);
    connect(remove, &QPushButton::clicked, this, &CCheckingschedule::OnRemoveDatabase);
    auto* addBox = new QGroupBox("Add Database");
    auto* addLayout = new QHBoxLayout(addBox);
    addLayout->addWidget(m_databases, 1);
    addLayout->addWidget(add);
    addLayout->addWidget(remove);

    m_hours = NumberEdit("hours1054");
    // Hours accepts digits alone, though an empty box or 99 still fits the pattern. Minutes and
    // seconds have no validator, so the checks in UpdateData decide for all three on OK. The edit
    // owns its validator.
    m_hours->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_hours));
    m_minutes = NumberEdit("minutes1056");
    m_seconds = NumberEdit("seconds1058");
    auto* interval = new QGroupBox("Check Every");
    auto* intervalLayout = new QHBoxLayout(interval);
    for (const auto& [edit, text] : {std::pair{m_hours, "Hours"}, std::pair{m_minutes, "Minutes"},
                                     std::pair{m_seconds, "Seconds"}}) {
        intervalLayout->addWidget(edit);
        intervalLayout->addWidget(new QLabel(text));
    }
    intervalLayout->addStretch(1);

    // Radio buttons under one parent exclude each other by default. Separate groups keep the mode
    // and the changed-file choice apart, so picking one does not clear the other.
    m_modeGroup = new QButtonGroup(this);
    auto* continuous =
        Radio("Continuous checking  [ produce log file ].", "continuous1061", m_modeGroup, 0);
    auto* standard = Radio("Standard checking  [ prompt on file change and completion ].",
                           "standard1063", m_modeGroup, 1);
    // clicked comes from the user's action and not from setChecked, so these handlers do not run
    // when UpdateData fills the controls. applyEnabling sets the matching states then.
    connect(continuous, &QRadioButton::clicked, this, &CCheckingschedule::OnContinuousChecking);
    connect(standard, &QRadioButton::clicked, this, &CCheckingschedule::OnStandardChecking);
    auto* modes = new QGridLayout;
    modes->addWidget(IconBeside(kContinuousIcon), 0, 0);
    modes->addWidget(continuous, 0, 1);
    modes->addWidget(IconBeside(kStandardIcon), 1, 0);
    modes->addWidget(standard, 1, 1);
    modes->setColumnStretch(1, 1);

    m_autoRestore = new QCheckBox("Enable Auto Restore.");
    m_autoRestore->setObjectName("autorestore1322");
    connect(m_autoRestore, &QCheckBox::clicked, this, &CCheckingschedule::OnEnableAutoRestore);
    m_changedFileGroup = new QButtonGroup(this);
    auto* restore = new QVBoxLayout;
    restore->addWidget(m_autoRestore);
    restore->addWidget(Radio("Delete changed files.", "delete1323", m_changedFileGroup, 0));
    restore->addWidget(Radio("Move changed files to the 'Changed Files' folder.", "move1324",
                             m_changedFileGroup, 1));

    auto* help = new QPushButton("Help");
    help->setObjectName("help1193");
    auto* ok = new QPushButton("OK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    connect(help, &QPushButton::clicked, this, &CCheckingschedule::OnHelp);
    connect(ok, &QPushButton::clicked, this, &CCheckingschedule::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(help);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* column = new QVBoxLayout;
    column->addWidget(m_label);
    column->addWidget(m_list, 1);
    column->addWidget(addBox);
    column->addWidget(interval);
    column->addLayout(modes);
    column->addLayout(restore);
    column->addLayout(buttons);
    // The controls above were mostly made without a parent. Placing their layouts under the
    // dialog's own layout makes them its children, so they are deleted with it.
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(column, 1);
    layout->addWidget(new BannerStrip);
}

void CCheckingschedule::Run(MainFrameState& state, ui::Prompter& prompter,
                            session::Settings& settings, schedule::RestoreRanges ranges,
                            QWidget* parent) {
    schedule::ScheduleSettings values = schedule::ReadScheduleSettings(settings, ranges);
    CCheckingschedule dialog(state, prompter, parent);
    dialog.m_nHours = static_cast<int>(values.hours);
    dialog.m_nMinutes = static_cast<int>(values.minutes);
    dialog.m_nSeconds = static_cast<int>(values.seconds);
    dialog.m_nMode = values.mode;
    dialog.m_bAutoRestore = static_cast<int>(values.autoRestore);
    dialog.m_nChangedFileAction = static_cast<int>(values.changedFileAction);
    // Called by hand, as Qt has no such hook, and only after the members are set, since it copies
    // them into the controls.
    dialog.OnInitDialog();
    dialog.exec();
    // Whichever button closed it: OK has taken the controls into the members; after Cancel they
    // hold what was read, but for the interval as the last Add or Remove found it.
    values.hours = dialog.m_nHours;
    values.minutes = dialog.m_nMinutes;
    values.seconds = dialog.m_nSeconds;
    values.mode = dialog.m_nMode;
    values.autoRestore = dialog.m_bAutoRestore;
    values.changedFileAction = dialog.m_nChangedFileAction;
    schedule::WriteScheduleSettings(settings, values);
}

QAbstractButton* CCheckingschedule::modeButton(int mode) const {
    return m_modeGroup->button(mode);
}

QAbstractButton* CCheckingschedule::changedFileButton(int action) const {
    return m_changedFileGroup->button(action);
}

// With save false the members go to the controls and the result is true. With save true the
// controls go to the members, and false means a box was refused and no member has changed.
bool CCheckingschedule::UpdateData(bool save) {
    if (!save) {
        m_hours->setText(QString::number(m_nHours));
        m_minutes->setText(QString::number(m_nMinutes));
        m_seconds->setText(QString::number(m_nSeconds));
        m_label->setText(Q(m_strLabel));
        SetCheckedId(m_modeGroup, m_nMode);
        // Only 1 ticks the box. Any other stored value shows as unticked, and OK then makes it 0
        // unless the user ticks it.
        m_autoRestore->setChecked(m_bAutoRestore == 1);
        SetCheckedId(m_changedFileGroup, m_nChangedFileAction);
        return true;
    }
    // The numbers are gathered here and reach the members only when all three pass. Otherwise bad
    // seconds could leave new hours behind, which Run would store even after Cancel.
    int numbers[3] = {};
    const struct {
        QLineEdit* edit;
        int high;
    } edits[] = {{m_hours, 24}, {m_minutes, 59}, {m_seconds, 59}};
    for (int i = 0; i < 3; ++i) {
        bool isNumber = false;
        numbers[i] = edits[i].edit->text().trimmed().toInt(&isNumber);
        // toInt fails on empty text, letters and numbers too big for an int, which gives the plain
        // message. A number out of range is told its limit: 25 hours parses but exceeds 24, so the
        // message says "between 0 and 24", while 24 itself passes. The first bad box ends the
        // check.
        if (!isNumber || numbers[i] < 0 || numbers[i] > edits[i].high) {
            m_prompter.warn(isNumber ? "Please enter an integer between 0 and " +
                                           std::to_string(edits[i].high) + "."
                                     : std::string("Please enter an integer."));
            edits[i].edit->setFocus();
            edits[i].edit->selectAll();
            return false;
        }
    }
    m_nHours = numbers[0];
    m_nMinutes = numbers[1];
    m_nSeconds = numbers[2];
    m_nMode = m_modeGroup->checkedId();
    // Disabled controls are read as well, so in standard mode the auto restore choices are stored
    // as they stand, ready for a return to continuous checking.
    m_bAutoRestore = m_autoRestore->isChecked() ? 1 : 0;
    m_nChangedFileAction = m_changedFileGroup->checkedId();
    return true;
}

void CCheckingschedule::accept() {
    // A refused box keeps the dialog open, with that box focused and its text selected.
    if (UpdateData(true))
        QDialog::accept();
}

bool CCheckingschedule::OnInitDialog() {
    // This comes first because applyEnabling reads the check box that it sets.
    UpdateData(false);
    applyEnabling();
    applyColours();
    // listSchedule can return early without touching the table, so the old rows must be gone
    // before it runs.
    m_list->setRowCount(0);
    // A refresh leaves the combo alone, so the user's text stays and m_nDatabaseCount still
    // matches the items.
    if (m_bRefresh == 0)
        listDatabases();
    listSchedule();
    return true;
}

// Auto restore needs continuous mode, and the changed-file choices need its tick as well. The mode
// is taken from the member, so this belongs after UpdateData(false), when member and radio button
// agree.
void CCheckingschedule::applyEnabling() {
    const bool standard = m_nMode == 1;
    m_autoRestore->setEnabled(!standard);
    const bool choices = !standard && m_autoRestore->isChecked();
    for (QAbstractButton* button : m_changedFileGroup->buttons())
        button->setEnabled(choices);
}

void CCheckingschedule::applyColours() {
    const bool inverted = m_state.m_invertColours == 1;
    // The palette is set on the list alone; the rest of the dialog keeps its colours.
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, inverted ? Qt::black : Qt::white);
    palette.setColor(QPalette::Text, inverted ? Qt::white : Qt::black);
    m_list->setPalette(palette);
    m_list->setShowGrid(m_state.m_gridLines == 1);
}

void CCheckingschedule::listDatabases() {
    m_databases->clear();
    const std::vector<std::string> paths =
        store::ListRegisteredDatabases(StoreContextOf(m_state, m_prompter));
    for (const std::string& path : paths)
        m_databases->addItem(Q(path), QByteArray::fromStdString(path));
    m_nDatabaseCount = static_cast<int>(paths.size());
    // A combo filled from empty selects its first item by itself. Clearing that and the text means
    // Add does nothing until the user picks or types a database.
    m_databases->setCurrentIndex(-1);
    m_databases->clearEditText();
}

void CCheckingschedule::listSchedule() {
    const session::StoreContext store = StoreContextOf(m_state, m_prompter);
    std::vector<std::string> paths;
    std::string indexText;
    try {
        const std::optional<store::CheckingSchedule> schedule =
            store::ScheduleOf(store, crypto::kScheduleDecryptFile);
        if (!schedule)
            return;
        paths = store::SchedulePaths(schedule->read());
        const std::optional<std::string> backupFolder = store.backupFolder();
        if (paths.empty() || !backupFolder)
            return;
        crypto::InstallationPaths folders;
        folders.backupFolder = *backupFolder;
        // paths is already filled here, so if the index cannot be read the databases are still
        // listed after the message, with indexText empty. A file error while reading the schedule
        // itself leaves paths empty and the table without rows.
        indexText =
            crypto::ReadDatabaseIndex({crypto::DatabaseIndexPath(folders), store.key, store.indexIv,
                                       crypto::CallFor(crypto::kTrimmedTextDecrypt, &m_prompter)});
    } catch (const platform::FileError& error) {
        m_prompter.error(ui::CouldntText("read", error.path(), error.causeName()));
    } catch (const ui::DamagedFile& damaged) {
        // Nothing of a damaged schedule is listed, whatever the answer.
        if (const auto schedule = store::ScheduleOf(store, crypto::kScheduleDecryptFile))
            offerScheduleAnew(*schedule, damaged);
        paths.clear();
    }
    const QIcon icon =
        IconResource(m_state.m_invertColours == 1 ? kInvertedRowIcon : kNormalRowIcon);
    // The rows must exist before setItem, which does not place an item outside the table.
    m_list->setRowCount(static_cast<int>(paths.size()));
    for (int row = 0; row < static_cast<int>(paths.size()); ++row) {
        const std::string& path = paths[static_cast<size_t>(row)];
        auto* name = new QTableWidgetItem(icon, Q(NameOf(path)));
        // These bytes are what OnRemoveDatabase hands to the schedule; the Location text is not
        // read back.
        name->setData(Qt::UserRole, QByteArray::fromStdString(path));
        m_list->setItem(row, 0, name);
        m_list->setItem(row, 1, new QTableWidgetItem(Q(path)));
        m_list->setItem(row, 2, new QTableWidgetItem(Q(LastCheckText(indexText, path))));
    }
}

// True means the schedule was started anew, so the caller may try again. A refusal and a failed
// write both give false, the second after an error message. listSchedule ignores the result, as it
// lists nothing either way.
bool CCheckingschedule::offerScheduleAnew(const store::CheckingSchedule& schedule,
                                          const ui::DamagedFile& damaged) {
    if (m_prompter.askYesNo(std::string(damaged.what()) + "\n" +
                            std::string(store::kStartScheduleAnewQuestion)) != ui::Answer::Yes)
        return false;
    try {
        schedule.startAnew();
        return true;
    } catch (const platform::FileError& error) {
        m_prompter.error(ui::CouldntText("write", error.path(), error.causeName()));
        return false;
    }
}

void CCheckingschedule::refresh() {
    // The interval boxes keep what was typed; the other controls go back to the members.
    for (const auto& [edit, member] :
         {std::pair{m_hours, &m_nHours}, std::pair{m_minutes, &m_nMinutes},
          std::pair{m_seconds, &m_nSeconds}}) {
        bool isNumber = false;
        const int value = edit->text().trimmed().toInt(&isNumber);
        // Text that is not a number leaves its member alone, and the box goes back to that
        // member's value. If the member is 2, typing 5 makes it 5, while an emptied box shows 2
        // again.
        if (isNumber)
            *member = value;
    }
    // This stays set for the life of the dialog, so only the first OnInitDialog fills the combo.
    m_bRefresh = 1;
    OnInitDialog();
}

void CCheckingschedule::OnAddDatabase() {
    const QString text = m_databases->currentText();
    if (text.isEmpty())
        return;
    const int found = m_databases->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Typed text counts only if it equals an item, letter case included, and the item is one
    // listDatabases added: with 3 databases, index 0 to 2.
    if (found < 0 || found >= m_nDatabaseCount) {
        m_prompter.error(text.toStdString() +
                         " is not a valid database. To show all valid databases use the drop down "
                         "box.");
        return;
    }
    const std::string path = PathOf(m_databases->itemData(found));
    // A database whose file has gone is scheduled all the same; each pass then says so.
    if (const std::optional<platform::FileFacts> facts = platform::TryStat(path);
        facts && facts->size == 0) {
        m_prompter.inform(path + " is an empty database.");
        return;
    }
    try {
        const std::optional<store::CheckingSchedule> schedule =
            store::ScheduleOf(StoreContextOf(m_state, m_prompter), crypto::kScheduleDecryptFile);
        if (!schedule)
            return;
        store::CheckingSchedule::AddResult added;
        try {
            added = schedule->add(path);
        } catch (const ui::DamagedFile& damaged) {
            // The first add failed on the damage, so after a fresh start it is tried once more. A
            // file error from the fresh start is reported there, one from either add by the outer
            // handler.
            if (!offerScheduleAnew(*schedule, damaged))
                return;
            added = schedule->add(path);
        }
        if (added == store::CheckingSchedule::AddResult::AlreadyListed) {
            m_prompter.ask({path + " previously listed in the schedule.",
                            {},
                            ui::Icon::None,
                            ui::Buttons::Ok});
            // Nothing was added, so the table needs no refresh.
            return;
        }
    } catch (const platform::FileError& error) {
        m_prompter.error(ui::CouldntText("read", error.path(), error.causeName()));
        return;
    }
    refresh();
}

void CCheckingschedule::OnRemoveDatabase() {
    std::vector<std::string> chosen;
    for (int row = 0; row < m_list->rowCount(); ++row)
        if (m_list->item(row, 0) && m_list->item(row, 0)->isSelected())
            chosen.push_back(PathOf(m_list->item(row, 0)->data(Qt::UserRole)));
    if (chosen.empty()) {
        m_prompter.inform("Select a database from the list first.");
        return;
    }
    try {
        if (const std::optional<store::CheckingSchedule> schedule = store::ScheduleOf(
                StoreContextOf(m_state, m_prompter), crypto::kScheduleDecryptFile))
            schedule->remove(chosen);
    } catch (const platform::FileError& error) {
        m_prompter.error(ui::CouldntText("read", error.path(), error.causeName()));
    } catch (const ui::DamagedFile&) {
        // The schedule was damaged since it was listed: the refresh below names it.
    }
    // This runs after a failed removal too, so the table is listed from the schedule as it now
    // stands.
    refresh();
}

void CCheckingschedule::OnContinuousChecking() {
    m_autoRestore->setEnabled(true);
    // The check box kept its tick while disabled, so the changed-file choices come back only if it
    // was ticked.
    OnEnableAutoRestore();
}

void CCheckingschedule::OnStandardChecking() {
    m_autoRestore->setEnabled(false);
    for (QAbstractButton* button : m_changedFileGroup->buttons())
        button->setEnabled(false);
}

void CCheckingschedule::OnEnableAutoRestore() {
    // The mode is not checked here: the box can be clicked only while continuous checking has it
    // enabled.
    for (QAbstractButton* button : m_changedFileGroup->buttons())
        button->setEnabled(m_autoRestore->isChecked());
}

void CCheckingschedule::OnHelp() {
    OpenHelpTopic(this, kHelpTopic, m_prompter);
}
