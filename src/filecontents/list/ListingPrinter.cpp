/*
 * Draws a laid-out listing on a printer: the painter's font and window give the measures,
 * LayoutListing turns them into pages, and each item on a page becomes a line or a text.
 */
#include "filecontents/list/ListingPrinter.h"

#include "filecontents/list/PrintListing.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace filecontents {

bool PrintListingTo(QPrinter& printer, const PrintListing& listing) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect page = painter.window();
    const PrintMetrics measures{std::max(1, metrics.averageCharWidth()), metrics.height(),
                                page.width(), page.height()};
    const std::vector<PrintPage> pages = LayoutListing(listing, measures);
    for (size_t i = 0; i < pages.size(); ++i) {
        // painter.begin() has already opened the first page, so newPage() is needed only between
        // pages.
        if (i > 0)
            printer.newPage();
        for (const PrintItem& item : pages[i]) {
            // An item's y is the top of its text, but drawText wants the baseline, hence the
            // ascent.
            if (item.rule)
                painter.drawLine(item.x, item.y, item.x2, item.y);
            else
                painter.drawText(item.x, item.y + metrics.ascent(),
                                 QString::fromStdString(item.text));
        }
    }
    return painter.end();
}

} // namespace filecontents
