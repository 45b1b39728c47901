/*
 * Shows a file's backup copy and its present contents as two tables whose rows are made when the
 * views ask for them. A display button leads to list(), which detaches both models, replaces the
 * FileAnalysis and hands the new one to both. The dialog owns the analysis and the models only
 * point to it, so they must be set to null before it is destroyed. A file that can't be opened for
 * analysis is reported through the prompter, while a read that fails later shows its reason in the
 * row concerned.
 */
#include "filecontents/check/CFileanalysis.h"

#include "filecontents/check/CheckMarks.h"
#include "filecontents/check/RestoreFile.h"
#include "platform/FileError.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"
#include "windows/LazyRowsView.h"

#include <QAbstractTableModel>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <climits>
#include <optional>

using filecontents::AnalysisForm;
using filecontents::AnalysisRow;
using filecontents::FileAnalysis;
using filecontents::RowMark;

namespace {

QIcon MarkIcon(RowMark mark) {
    switch (mark) {
    case RowMark::Equal:
        return QIcon(checkmarks::MarkPixmap(checkmarks::Mark::Tick, 16));
    case RowMark::Different:
        return QIcon(checkmarks::MarkPixmap(checkmarks::Mark::Cross, 16));
    case RowMark::NotBackedUp:
        break;
    }
    return QIcon(checkmarks::MarkPixmap(checkmarks::Mark::Warning, 16));
}

// Qt counts rows in an int. Stopping one short of INT_MAX leaves room for the error row that
// rowCount may add, so the sum can't overflow.
int ShownCount(uint64_t rows) {
    return static_cast<int>(std::min<uint64_t>(rows, INT_MAX - 1));
}

} // namespace

// One side of the analysis as a table: the rows are made from the files when the view asks for
// them, with the last one made kept, as a view asks for each of its columns in turn.
class AnalysisRowsModel : public QAbstractTableModel {
public:
    enum class Side { Backup, FileNow };
    AnalysisRowsModel(Side side, QObject* parent) : QAbstractTableModel(parent), side_(side) {}

    // The kept row belongs to the previous analysis and is dropped inside the reset, so a view
    // asking again can't be given old text. A null analysis is allowed and makes the table empty.
    void show(FileAnalysis* analysis) {
        beginResetModel();
        analysis_ = analysis;
        made_.reset();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid() || !analysis_)
            return 0;
        if (side_ == Side::Backup)
            return analysis_->backedUp() ? ShownCount(analysis_->backupRowCount())
                                         : kNotBackedUpRows;
        // When the present file has an error, one row is added for it: 10 readable rows give 11,
        // and data() shows the error at row 10.
        return ShownCount(analysis_->nowRowCount()) + (analysis_->nowError().empty() ? 0 : 1);
    }

    int columnCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid() || !analysis_)
            return 0;
        // Text form has offset and ASCII; hex form puts the bytes between them. This is why column
        // 1 changes its meaning with the form in headerData() and data().
        return analysis_->form() == AnalysisForm::Text ? 2 : 3;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        if (section == 0)
            return QString("Offset");
        return section == 1 && columnCount() == 3 ? QString("Bytes [Hex]") : QString("ASCII");
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!analysis_ || (role != Qt::DisplayRole && role != Qt::DecorationRole))
            return {};
        const int row = index.row(), column = index.column();
        // This and the next test come before any reading, because the message rows they answer for
        // have no row in the analysis behind them.
        if (side_ == Side::Backup && !analysis_->backedUp())
            return notBackedUpData(row, column, role);
        if (side_ == Side::FileNow && static_cast<uint64_t>(row) >= analysis_->nowRowCount())
            return column == 1 && role == Qt::DisplayRole
                       ? QString::fromStdString(analysis_->nowError())
                       : QVariant();
        // Qt doesn't support exceptions passing through its event handling, so a failed read has
        // to end here. The reason appears as the text of column 1, and the row's other cells and
        // its mark stay empty.
        try {
            if (role == Qt::DecorationRole)
                return side_ == Side::FileNow && column == 0 ? MarkIcon(analysis_->mark(row))
                                                             : QVariant();
            const AnalysisRow& made = rowAt(row);
            if (column == 0)
                return QString::fromStdString(made.offset);
            if (column == 1 && analysis_->form() == AnalysisForm::Hex)
                return QString::fromStdString(made.hex);
            // Latin-1 turns each byte into exactly one character, so bytes that are not valid
            // UTF-8 keep their place. Passing the size keeps a zero byte from cutting the row
            // short.
            return QString::fromLatin1(made.ascii.data(),
                                       static_cast<qsizetype>(made.ascii.size()));
        } catch (const platform::FileError& error) {
            return column == 1 && role == Qt::DisplayRole
                       ? QString::fromStdString(ui::ReasonText(error.causeName()))
                       : QVariant();
        }
    }

private:
    static constexpr int kNotBackedUpRows = 3;

    // Row 0 carries the message and its warning mark, row 1 stays blank as a gap, and row 2 gives
    // the advice. data() lets only the display and decoration roles through, so in row 0 a role
    // other than display means the mark.
    static QVariant notBackedUpData(int row, int column, int role) {
        if (column != 1)
            return {};
        if (row == 0)
            return role == Qt::DisplayRole ? QVariant(QString("File was not backed up."))
                                           : QVariant(MarkIcon(RowMark::NotBackedUp));
        if (row == 2 && role == Qt::DisplayRole)
            return QString("To enable comparison in future, ") + filecontents::kNoBackupCopyAdvice;
        return {};
    }

    // The returned reference lasts only until another row is asked for or show() is called, so
    // callers must copy what they need from it at once.
    const AnalysisRow& rowAt(int row) const {
        if (!made_ || made_->first != row) {
            made_.reset(); // a failed read leaves nothing half made
            made_.emplace(row, side_ == Side::Backup ? analysis_->backupRow(row)
                                                     : analysis_->nowRow(row));
        }
        return made_->second;
    }

    Side side_;
    FileAnalysis* analysis_ = nullptr;
    // Mutable because data() is const yet has to fill this cache; the row number is kept beside
    // the row to tell whether it can be used again.
    mutable std::optional<std::pair<int, AnalysisRow>> made_;
};

CFileanalysis::CFileanalysis(Inputs inputs, QWidget* parent)
    : QDialog(parent), m_inputs(std::move(inputs)) {
    setWindowTitle("File Analysis: " + QString::fromStdString(m_inputs.filePath));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The wished size is cut to the screen's free area, so a 800 by 600 area gives a dialog of at
    // most that size.
    if (const QScreen* shown = screen())
        resize(QSize(1000, 640).boundedTo(shown->availableGeometry().size()));
    m_backupRows = new AnalysisRowsModel(AnalysisRowsModel::Side::Backup, this);
    m_fileNowRows = new AnalysisRowsModel(AnalysisRowsModel::Side::FileNow, this);
    const auto makeList = [this](const char* name, AnalysisRowsModel* rows) {
        auto* list = new LazyRowsView(this);
        list->setObjectName(name);
        list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        list->setModel(rows);
        return list;
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Backup file:", this));
    m_listBackup = makeList("list1238", m_backupRows);
    layout->addWidget(m_listBackup, 1);
    layout->addWidget(new QLabel("File now:", this));
    m_listFileNow = makeList("list1237", m_fileNowRows);
    layout->addWidget(m_listFileNow, 1);

    auto* buttons = new QHBoxLayout;
    m_hex = new QPushButton("Hex Display", this);
    m_text = new QPushButton("Text Display", this);
    m_ok = new QPushButton("OK", this);
    auto* cancel = new QPushButton("Cancel", this);
    auto* help = new QPushButton("Help", this);
    buttons->addWidget(m_hex);
    buttons->addWidget(m_text);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    m_ok->setDefault(true);
    connect(m_hex, &QPushButton::clicked, this, &CFileanalysis::OnHexDisplay);
    connect(m_text, &QPushButton::clicked, this, &CFileanalysis::OnTextDisplay);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CFileanalysis::OnStopListing);
    // onHelp is looked up when the button is pressed, so it can be set after construction; while
    // it is empty the button does nothing.
    connect(help, &QPushButton::clicked, this, [this] {
        if (onHelp)
            onHelp();
    });
}

// The models are child objects, deleted by the QObject base after m_analysis has gone with the
// other members. Without these calls they would point to a destroyed analysis in between.
CFileanalysis::~CFileanalysis() {
    // The models let go of the files before they are closed (and the copy wiped).
    m_backupRows->show(nullptr);
    m_fileNowRows->show(nullptr);
}

void CFileanalysis::list(AnalysisForm form) {
    // The buttons stay off until the new analysis is in place, so another press can't start a
    // second listing during this one.
    for (QPushButton* button : {m_ok, m_hex, m_text})
        button->setEnabled(false);
    m_backupRows->show(nullptr);
    m_fileNowRows->show(nullptr);
    // The old analysis goes before the new one is made, so the two never hold their files at the
    // same time. Both models have to be detached by now.
    m_analysis.reset();
    try {
        m_analysis = std::make_unique<FileAnalysis>(filecontents::AnalyseFile(
            {m_inputs.databasePath, m_inputs.filePath, form}, m_inputs.store, m_inputs.status));
    } catch (const platform::FileError& error) {
        m_inputs.store.prompter.warn(error.path() + "\n" + ui::ReasonText(error.causeName()));
    }
    m_backupRows->show(m_analysis.get());
    m_fileNowRows->show(m_analysis.get());
    // The widths are set after show(), since the columns exist only once a model has an analysis
    // and their number depends on the form. Only the hex form needs a set width for column 1,
    // where its bytes stand.
    for (LazyRowsView* list : {m_listBackup, m_listFileNow}) {
        list->header()->resizeSection(0, 80);
        if (form == AnalysisForm::Hex)
            list->header()->resizeSection(1, 560);
    }
    for (QPushButton* button : {m_ok, m_hex, m_text})
        button->setEnabled(true);
}
