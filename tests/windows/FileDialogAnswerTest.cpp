// The test support's answer to a file dialog lives no longer than the scope that made it.

#include "support/gui/FileDialogAnswer.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testsupport::FileDialogAnswer;
using testsupport::FileDialogAnswering;

// A command that opened no dialog left its answer unused; once the answering's scope has ended, a
// later dialog is the user's to answer, never answered with a name from a test that is over.
TEST(FileDialogAnswerTest, AnAnswerNoDialogTookNeverAnswersALaterDialog) {
    const testsupport::TempDir dir;
    FileDialogAnswer untaken{dir.file("untaken.txt")};
    {
        const FileDialogAnswering answering(untaken);
        QTest::qWait(60); // it looks for a dialog and finds none
    }

    // The user answers the later dialog after a while.
    QTimer::singleShot(300, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("mine.txt");
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    const QString chosen =
        QFileDialog::getSaveFileName(nullptr, "Save As", QString::fromStdString(dir.path()));
    EXPECT_EQ(chosen.toStdString(), dir.file("mine.txt"));
    EXPECT_EQ(untaken.title, QString());
}

// The answer made for a dialog answers it and says what it showed.
TEST(FileDialogAnswerTest, TheAnswerTakesTheDialogOpenedWhileItLives) {
    const testsupport::TempDir dir;
    FileDialogAnswer answer{dir.file("chosen.txt")};
    const FileDialogAnswering answering(answer);
    const QString chosen = QFileDialog::getSaveFileName(
        nullptr, "Save As", QString::fromStdString(dir.path()), "Text (*.txt)");
    EXPECT_EQ(chosen.toStdString(), dir.file("chosen.txt"));
    EXPECT_EQ(answer.title, "Save As");
    EXPECT_EQ(answer.filters, QStringList{"Text (*.txt)"});
}

} // namespace
