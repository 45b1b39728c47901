#include "filecontents/list/CDatabasedetails.h"
#include "filecontents/list/DroppedPaths.h"
#include "filecontents/list/ListingPrinter.h"
#include "filecontents/list/PrintListing.h"
#include "support/TempDir.h"

#include <QMimeData>
#include <QPrinter>
#include <QProcess>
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
    EXPECT_EQ(dialog.shownText(1179), "/third");
}

TEST(ListDialogsTest, DroppedDataGivesLocalPathsOnly) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/data/a b.txt"), QUrl("https://example.invalid/x"),
                  QUrl::fromLocalFile("/data/sub")});
    EXPECT_EQ(filecontents::LocalPathsOf(data),
              (std::vector<std::string>{"/data/a b.txt", "/data/sub"}));
    QMimeData text;
    text.setText("just text");
    EXPECT_TRUE(filecontents::LocalPathsOf(text).empty());
}

TEST(ListDialogsTest, PrintedPdfHoldsEveryEntry) {
    testsupport::TempDir dir;
    filecontents::PrintListing listing;
    listing.title = "Darirudizi Database: /srv/db/stock";
    listing.lastChecked = "Last checked: Unchecked";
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
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(text.contains(QString("/entry-%1.dat").arg(i))) << i;
    EXPECT_TRUE(text.contains("Page 2"));
    EXPECT_TRUE(text.contains("Contains: 240 Files"));
    EXPECT_TRUE(text.contains("Last checked: Unchecked"));
}

} // namespace
