/*
 * Presents a log to Qt's views as a flat table of one column. The icons are made once, at
 * construction, and shared by the rows; text and image kind are asked of the log whenever a view
 * wants them.
 */
#include "schedule/QtLogRows.h"

#include "schedule/LogDocument.h"
#include "schedule/QtLogPictures.h"

QtLogRows::QtLogRows(const schedule::LogDocument& log, QString heading, QObject* parent)
    : QAbstractTableModel(parent), m_log(log), m_heading(std::move(heading)) {
    // The array index is the image kind itself, which lets data() look a picture up directly;
    // rowImage must therefore stay below kLogImageCount.
    for (size_t i = 0; i < m_pictures.size(); ++i)
        m_pictures[i] = LogPicture(static_cast<schedule::LogImage>(i));
}

int QtLogRows::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent has to report none.
    return parent.isValid() ? 0 : static_cast<int>(m_log.rowCount());
}

int QtLogRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant QtLogRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const auto row = static_cast<size_t>(index.row());
    if (role == Qt::DisplayRole) {
        // A control character of a name is drawn as its picture, beyond ASCII.
        return QString::fromStdString(m_log.rowText(row));
    }
    if (role == Qt::DecorationRole)
        return m_pictures[m_log.rowImage(row)];
    return {};
}

QVariant QtLogRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0)
        return m_heading;
    return {};
}
