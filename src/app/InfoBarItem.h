#pragma once

#include <QWidget>

class CMainFrame;

// One owner-drawn item of an info bar: the frame paints it by its control id. The page buttons
// (129, 130) are clickable and send their id as a command.
class InfoBarItem : public QWidget {
    Q_OBJECT

public:
    InfoBarItem(CMainFrame& frame, int id, bool clickable, QWidget* parent);
    int id() const { return m_id; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CMainFrame& m_frame;
    int m_id;
    bool m_clickable;
    bool m_pressed = false;
};
