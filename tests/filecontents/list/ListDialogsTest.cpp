/*
 * Tests what surrounds the list: the details dialog, the reading of dropped data and the printing.
 * The dialog tests fill the texts by hand and read them back by control number, through the
 * dialog's own accessor and from the labels as they are laid out. The printing test goes all the
 * way to a PDF file and back to text, for which the pdftotext program has to be installed.
 */
#include "filecontents/list/CDatabasedetails.h"
#include "filecontents/list/DroppedPaths.h"
#include "filecontents/list/ListingPrinter.h"
#include "filecontents/list/PrintListing.h"
#include "support/TempDir.h"
#include "windows/PathLabel.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(ListDialogsTest, DetailsDialogShowsEveryText) {
    filecontents::DatabaseDetailsTexts texts;
    texts.created = "10:00:00   1.2.2024";
    texts.lastChecked = "Unchecked";
    texts.fileCount = "12";
    texts.totalSize = "1536 bytes. [1.50 KB]";
    texts.digestValue = "feedface";
    texts.pathLines = {"/first", "/second", "/third"};
    CDatabasedetails dialog(texts);
    EXPECT_EQ(dialog.windowTitle(), "Database Details.");
    EXPECT_EQ(dialog.shownText(1223), "10:00:00   1.2.2024");
    EXPECT_EQ(dialog.shownText(1225), "Unchecked");
    EXPECT_EQ(dialog.shownText(1226), "12");
    EXPECT_EQ(dialog.shownText(124), "1536 bytes. [1.50 KB]");
    EXPECT_EQ(dialog.shownText(1227), "feedface");
    // The path lines sit under 1177 to 1179 in order, so 1179 holds the third.
    EXPECT_EQ(dialog.shownText(1179), "/third");
}

// The dialog at the least size it can be given shows every value whole on one line, the digest
// and the size text too; only the path is split into lines, and no line of it is cut.
TEST(ListDialogsTest, DetailsShowEveryValueWholeAndSplitOnlyThePath) {
    // 157 characters in all (5 + 88 + 1 + 60 + 3), with one folder name of 88, so that there is
    // something to split.
    const std::string path = "/srv/" + std::string(88, 'd') + "/" + std::string(60, 'e') + "/db";
    filecontents::DatabaseDetailsTexts texts;
    texts.created = "10:00:00   1.2.2024";
    texts.modified = "11:00:00   1.2.2024";
    texts.lastChecked = "12:00:00   1.2.2024";
    texts.fileCount = "123456";
    texts.totalSize = "1073744039 bytes. [1.00 GB]";
    texts.digestValue = "45686156f2c9ab7d0921aeb826f0065e";
    texts.pathLines = filecontents::DetailsPathLines(path);
    CDatabasedetails dialog(texts);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.resize(1, 1); // as far as the dialog lets itself be narrowed
    // The new size reaches the labels only when events are handled; without this the widths below
    // could still be the old ones.
    QApplication::processEvents();

    // Labels are found by object name, such as text1223. An unknown name gives null, hence the
    // checks before use.
    const auto label = [&](int id) { return dialog.findChild<QLabel*>(QString("text%1").arg(id)); };
    const std::pair<int, std::string> values[] = {
        {1223, texts.created},   {1224, texts.modified}, {1225, texts.lastChecked},
        {1226, texts.fileCount}, {124, texts.totalSize}, {1227, texts.digestValue},
    };
    for (const auto& [id, text] : values) {
        const QLabel* shown = label(id);
        ASSERT_NE(shown, nullptr) << id;
        EXPECT_EQ(shown->text().toStdString(), text) << id;
        // The text's width in the label's own font must fit the room inside the label, or its end
        // would be cut off.
        EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()),
                  shown->contentsRect().width())
            << id;
    }
    for (const int id : {1177, 1178, 1179}) {
        const QLabel* shown = label(id);
        ASSERT_NE(shown, nullptr) << id;
        // The label's text can hold break marks that are not part of the path, so they are taken
        // out before comparing; shownText gives the line without them.
        EXPECT_EQ(WithoutBreakMarks(shown->text()).toStdString(),
                  texts.pathLines[static_cast<size_t>(id - 1177)])
            << id;
        EXPECT_EQ(dialog.shownText(id).toStdString(),
                  texts.pathLines[static_cast<size_t>(id - 1177)]);
    }
}

TEST(ListDialogsTest, DroppedDataGivesLocalPathsOnly) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/data/a b.txt"), QUrl("https://example.invalid/x"),
                  QUrl::fromLocalFile("/data/sub")});
    // The web address in the middle is left out, the two local paths keep their order, and the
    // space in the first name survives.
    EXPECT_EQ(filecontents::LocalPathsOf(data),
              (std::vector<std::string>{"/data/a b.txt", "/data/sub"}));
    QMimeData text;
    text.setText("just text");
    // Data without URLs gives an empty list, not a path made from the text.
    EXPECT_TRUE(filecontents::LocalPathsOf(text).empty());
}

TEST(ListDialogsTest, PrintedPdfHoldsEveryEntry) {
    testsupport::TempDir dir;
    filecontents::PrintListing listing;
    listing.title = "Darirudizi Database: /srv/db/stock";
    listing.lastChecked = "Last checked: Unchecked";
    // Enough entries to run past the first page, which the check for "Page 2" depends on.
    const int count = 240;
    for (int i = 0; i < count; ++i)
        listing.entries.push_back(
            {"/srv/files/folder" + std::to_string(i % 9) + "/entry-" + std::to_string(i) + ".dat",
             std::string(32, 'a') + "  " + std::to_string(i) +
                 "Bytes  Modified: 10:00:00  1.1.2024"});
    listing.contains = "Contains: " + std::to_string(count) + " Files";

    const QString pdf = QString::fromStdString(dir.file("listing.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(filecontents::PrintListingTo(printer, listing));

    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", pdf, "-"});
    // Also false when the program could not be started, so a missing pdftotext fails here and not
    // in the text checks.
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // The slash before "entry-" and the ".dat" after the number keep entry 1 from being found in
    // entry 11 or 21.
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(text.contains(QString("/entry-%1.dat").arg(i))) << i;
    EXPECT_TRUE(text.contains("Page 2"));
    EXPECT_TRUE(text.contains("Contains: 240 Files"));
    EXPECT_TRUE(text.contains("Last checked: Unchecked"));
}

} // namespace
