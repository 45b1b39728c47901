#pragma once

class QPrinter;

namespace filecontents {

struct PrintListing;

// Prints the listing on the printer with the printer's default font, page after page as the
// layout gives them; false when painting could not start.
bool PrintListingTo(QPrinter& printer, const PrintListing& listing);

} // namespace filecontents
