#include "support/gui/FileDialogAnswer.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace testsupport {

FileDialogAnswering::FileDialogAnswering(FileDialogAnswer& answer) {
    QObject::connect(&timer_, &QTimer::timeout, [this, &answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer_.stop();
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
    timer_.start(20);
}

} // namespace testsupport
