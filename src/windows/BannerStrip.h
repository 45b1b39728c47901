#pragma once

#include <QWidget>

// The picture strip down one edge of the program's dialogs (picture 519), stretched smoothly over
// the control's whole rectangle.
class BannerStrip : public QWidget {
    Q_OBJECT

public:
    explicit BannerStrip(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {70, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
