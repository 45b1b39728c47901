#include "filecontents/add/CFileadd.h"

CFileadd::CFileadd(QWidget* parent, const QString& title, const QString& filter)
    : QFileDialog(parent, title, QString(), filter) {
    setObjectName("fileadd");
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    // The button's text can only be set on Qt's own dialog.
    setOption(QFileDialog::DontUseNativeDialog);
    setLabelText(QFileDialog::Accept, "Add");
}
