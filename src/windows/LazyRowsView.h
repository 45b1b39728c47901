#pragma once

#include <QAbstractScrollArea>

class QAbstractItemModel;
class QHeaderView;

// A list of rows of one height over a table model, drawing only the rows in sight. The item views
// keep a record for every row, which for the millions of rows of a large file costs memory in
// proportion to its size; this view keeps nothing per row. One row at a time can be current.
class LazyRowsView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit LazyRowsView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return model_; }
    QHeaderView* header() const { return header_; }

    int currentRow() const { return current_; }
    // Makes the row current and scrolls it into sight.
    void setCurrentRow(int row);
    int firstShownRow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateGeometries();
    int rowHeight() const;
    int rowsInSight() const;
    int rowCount() const;

    QAbstractItemModel* model_ = nullptr;
    QHeaderView* header_;
    int current_ = -1;
};
