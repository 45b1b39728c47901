/*
 * Answers a modal file dialog from a timer, which still fires while the command is blocked in the
 * dialog's own event loop. Each tick looks for an active QFileDialog; the first one found has its
 * title and filters recorded and is then accepted with the path, or rejected when there is none.
 */
#include "support/gui/FileDialogAnswer.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace testsupport {

// Falls back to the dialog's accept label when no button box holds an Open button, as in a save
// dialog.
QString AcceptLabel(QFileDialog& dialog) {
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Open))
            return ok->text();
    return dialog.labelText(QFileDialog::Accept);
}

FileDialogAnswering::FileDialogAnswering(FileDialogAnswer& answer) {
    QObject::connect(&timer_, &QTimer::timeout, [this, &answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before answering, so one object answers one dialog and a later tick cannot
        // answer a second.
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
        // Invoked by name because accept is protected in QFileDialog.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    timer_.start(20);
}

} // namespace testsupport
