/*
 * Draws a table model as rows of equal height, taking the vertical scroll bar's value as the index
 * of the top row. Painting, clicks and keys all work from that value, so no row needs a stored
 * position. updateGeometries keeps the scroll ranges in step with the model, the viewport and the
 * header, and runs after a model reset, a resize or a column change. Mouse and keyboard both end
 * in setCurrentRow, which clamps the row and scrolls just far enough to show it.
 */
#include "windows/LazyRowsView.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {
constexpr int kIconSize = 16;
constexpr int kCellPadding = 3;
} // namespace

LazyRowsView::LazyRowsView(QWidget* parent)
    : QAbstractScrollArea(parent), header_(new QHeaderView(Qt::Horizontal, this)) {
    header_->setSectionsClickable(false);
    header_->setStretchLastSection(true);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A column's width changes the header's total length, so the horizontal range has to be worked
    // out again before the repaint.
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(1);
}

// The view keeps only a pointer and does not delete the model; null gives an empty view. The
// scroll range follows a changed row count on modelReset, as dataChanged only repaints.
void LazyRowsView::setModel(QAbstractItemModel* model) {
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    header_->setModel(model);
    const auto reset = [this] {
        current_ = -1;
        verticalScrollBar()->setValue(0);
        updateGeometries();
        viewport()->update();
    };
    if (model_) {
        connect(model_, &QAbstractItemModel::modelReset, this, reset);
        connect(model_, &QAbstractItemModel::dataChanged, viewport(),
                qOverload<>(&QWidget::update));
    }
    reset();
}

int LazyRowsView::rowCount() const {
    return model_ ? model_->rowCount() : 0;
}

int LazyRowsView::rowHeight() const {
    return std::max(fontMetrics().height(), kIconSize) + 2 * kCellPadding;
}

// Counts whole rows only, and at least 1 so that paging still moves in a very low viewport.
int LazyRowsView::rowsInSight() const {
    return std::max(1, viewport()->height() / rowHeight());
}

int LazyRowsView::firstShownRow() const {
    return verticalScrollBar()->value();
}

void LazyRowsView::updateGeometries() {
    const int headerHeight = header_->sizeHint().height();
    // The margin opens a strip above the viewport for the header, so it must be set before the
    // viewport's geometry is read.
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    const int shown = rowsInSight();
    verticalScrollBar()->setPageStep(shown);
    // The largest value puts the last row at the bottom: 1000 rows with 20 in sight give 980,
    // showing rows 980 to 999.
    verticalScrollBar()->setRange(0, std::max(0, rowCount() - shown));
    horizontalScrollBar()->setPageStep(area.width());
    horizontalScrollBar()->setRange(0, std::max(0, header_->length() - area.width()));
}

void LazyRowsView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateGeometries();
}

// The deltas are not needed because painting reads the scroll bars' absolute values; the header's
// offset keeps columns and titles aligned.
void LazyRowsView::scrollContentsBy(int, int) {
    header_->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void LazyRowsView::paintEvent(QPaintEvent*) {
    if (!model_)
        return;
    QPainter painter(viewport());
    const int height = rowHeight();
    const int rows = rowCount();
    const int columns = model_->columnCount();
    // Going on until y passes the viewport's height also draws a last row that is cut off, which
    // rowsInSight does not count.
    for (int row = firstShownRow(), y = 0; row < rows && y < viewport()->height();
         ++row, y += height) {
        const bool current = row == current_;
        if (current)
            painter.fillRect(0, y, viewport()->width(), height, palette().highlight());
        painter.setPen(palette().color(current ? QPalette::HighlightedText : QPalette::Text));
        for (int column = 0; column < columns; ++column) {
            QRect cell(header_->sectionViewportPosition(column) + kCellPadding, y,
                       header_->sectionSize(column) - 2 * kCellPadding, height);
            const QModelIndex index = model_->index(row, column);
            const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
            if (!icon.isNull()) {
                icon.paint(&painter, cell.left(), y + (height - kIconSize) / 2, kIconSize,
                           kIconSize);
                cell.setLeft(cell.left() + kIconSize + kCellPadding);
            }
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             index.data(Qt::DisplayRole).toString());
        }
    }
}

void LazyRowsView::setCurrentRow(int row) {
    const int rows = rowCount();
    if (rows == 0)
        return;
    current_ = std::clamp(row, 0, rows - 1);
    QScrollBar* bar = verticalScrollBar();
    // Scrolls by the least amount: with 20 rows in sight from row 0, choosing row 25 sets the top
    // to 6, so rows 6 to 25 show.
    if (current_ < bar->value())
        bar->setValue(current_);
    else if (current_ >= bar->value() + rowsInSight())
        bar->setValue(current_ - rowsInSight() + 1);
    viewport()->update();
}

void LazyRowsView::mousePressEvent(QMouseEvent* event) {
    const int row = firstShownRow() + static_cast<int>(event->position().y()) / rowHeight();
    if (row < rowCount())
        setCurrentRow(row);
}

void LazyRowsView::keyPressEvent(QKeyEvent* event) {
    // With no current row (-1), or one scrolled off above, movement starts at the top row in
    // sight.
    const int from = std::max(current_, firstShownRow());
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrentRow(from - 1);
        break;
    case Qt::Key_Down:
        // The first Down without a current row selects the top row itself instead of skipping it.
        setCurrentRow(current_ < 0 ? from : from + 1);
        break;
    case Qt::Key_PageUp:
        setCurrentRow(from - rowsInSight());
        break;
    case Qt::Key_PageDown:
        setCurrentRow(from + rowsInSight());
        break;
    case Qt::Key_Home:
        setCurrentRow(0);
        break;
    case Qt::Key_End:
        setCurrentRow(rowCount() - 1);
        break;
    default:
        // Left and Right reach the base class here, which scrolls sideways.
        QAbstractScrollArea::keyPressEvent(event);
    }
}
