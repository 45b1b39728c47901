#include "app/CMainFrame.h"

#include <QLabel>
#include <QStatusBar>

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Darirudizi"));
    auto* label = new QLabel(QStringLiteral("Darirudizi"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    statusBar()->showMessage(QStringLiteral("Ready"));
    resize(1280, 800);
}
