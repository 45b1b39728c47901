#include "support/gui/FileDialogAnswer.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

namespace testsupport {

void AnswerFileDialog(FileDialogAnswer& answer) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, &answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->deleteLater();
        answer.title = dialog->windowTitle();
        answer.filters = dialog->nameFilters();
        if (!answer.path) {
            dialog->reject();
            return;
        }
        const QFileInfo typed(QString::fromStdString(*answer.path));
        dialog->setDirectory(typed.absolutePath());
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(typed.fileName());
        QMetaObject::invokeMethod(dialog, "accept");
    });
    timer->start(20);
}

} // namespace testsupport
