/*
 * Shows permission entries as a table in which each right is an icon. The columns from
 * session::PermissionColumns() fix the count, titles and widths once, in the constructor, and
 * setRows relies on that count for the cells it makes. A cell with an icon also carries its Image
 * number under kImageRole, which imageAt reads back, as a QIcon can't be compared with another.
 */
#include "app/PermissionsList.h"

#include "windows/Pictures.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>

namespace {

constexpr int kImageRole = Qt::UserRole + 1;

// Indexed by Image, so the order must follow the enumerators: kWarning is 2 and picks
// kWarningIcon.
constexpr int kImageResources[] = {kTickIcon, kCrossIcon, kWarningIcon};

} // namespace

QIcon PermissionsList::ImageIcon(Image image) {
    return IconResource(kImageResources[image]);
}

PermissionsList::PermissionsList(QWidget* parent) : QTableWidget(parent) {
    const auto& columns = session::PermissionColumns();
    setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const session::PermissionColumn& column : columns)
        titles << QString::fromUtf8(column.title);
    setHorizontalHeaderLabels(titles);
    for (int i = 0; i < columnCount(); ++i)
        setColumnWidth(i, columns[static_cast<size_t>(i)].width);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(true);
    setIconSize(QSize(16, 16));
}

void PermissionsList::setRows(const std::vector<session::PermissionRow>& rows) {
    clearContents();
    setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rowCount(); ++r) {
        const session::PermissionRow& row = rows[static_cast<size_t>(r)];
        auto* account = new QTableWidgetItem(QString::fromStdString(row.account));
        const Image accountImage = row.fullControl ? kGranted : kWarning;
        account->setIcon(ImageIcon(accountImage));
        account->setData(kImageRole, accountImage);
        setItem(r, 0, account);
        setItem(r, 1, new QTableWidgetItem(QString::fromStdString(row.domain)));
        // The account and the domain fill columns 0 and 1, so the rights start at 2; ColumnGranted
        // gets the same number, unshifted.
        for (int c = 2; c < columnCount(); ++c) {
            auto* cell = new QTableWidgetItem;
            const Image image = session::ColumnGranted(row, c) ? kGranted : kDenied;
            cell->setIcon(ImageIcon(image));
            cell->setData(kImageRole, image);
            setItem(r, c, cell);
        }
    }
}

int PermissionsList::imageAt(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    // A domain cell has an item but no image number, and a position outside the table has no item;
    // both give -1. Without isValid(), toInt() would turn the missing number into 0, which is
    // kGranted.
    return cell && cell->data(kImageRole).isValid() ? cell->data(kImageRole).toInt() : -1;
}

void AddHelpAndOk(QDialog& window, QHBoxLayout& buttons, std::function<void()> help) {
    auto* helpButton = new QPushButton(QStringLiteral("Help"), &window);
    helpButton->setObjectName(QStringLiteral("help1194"));
    // Buttons in a dialog are auto-default, so with the focus on Help the Enter key would press it
    // instead of OK.
    helpButton->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), &window);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    QObject::connect(helpButton, &QPushButton::clicked, &window, std::move(help));
    QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
    buttons.addStretch();
    buttons.addWidget(helpButton);
    buttons.addWidget(ok);
}
