#pragma once

#include "schedule/LogLineImage.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <array>

namespace schedule {
class LogDocument;
}

// The rows of a log for the viewer's list: each row's text is made from the log's text when the
// list draws it, so a log of a million lines costs no more than its text and its row index.
class QtLogRows : public QAbstractTableModel {
    Q_OBJECT

public:
    // heading: the column's title. The log must outlive the model.
    QtLogRows(const schedule::LogDocument& log, QString heading, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const schedule::LogDocument& m_log;
    QString m_heading;
    std::array<QIcon, schedule::kLogImageCount> m_pictures;
};
