/*
 * Lists one page of the shown database and fills the frame's texts and gauges, reading either the
 * database itself or the backup copy that stands in for it. ListFileContentsDatabase settles which
 * file is shown, then ReadPage goes through the plain working copy for the rows, the count and the
 * total size. The ShownDatabase carries that choice from one call to the next, and reading,
 * committing and restoring go by it, so a listing has to set it first.
 */
#include "database/FileContentsListing.h"

#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "database/ListingFormat.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "ui/Prompter.h"

#include <algorithm>

namespace database {

namespace {

void ResetInfoBars(const session::OpenDatabaseState& frame) {
    frame.m_contentsText = EntryCountText(0);
    frame.m_sizeText = TotalSizeText(0);
    frame.m_sizePictureIndex = 0;
    frame.m_countPictureIndex = 0;
}

// One pass over the working copy: every line counts and adds its size; the lines from `first` on,
// up to `count` of them, are kept.
std::vector<std::string> ScanWorkingCopy(const crypto::PlainCopy& workingCopy, int64_t first,
                                         int64_t count, Listing& listing) {
    // Both totals start from zero because ReadPage may scan twice into the same listing; without
    // this the second pass would double them.
    listing.entryCount = 0;
    listing.totalSize = 0;
    std::vector<std::string> kept;
    platform::LineReader reader(workingCopy.rewound(), workingCopy.name());
    std::string line;
    while (reader.next(line)) {
        // A line whose field 2 doesn't begin with an integer adds no size but still counts as an
        // entry.
        if (const auto size = platform::ScanLeadingInteger(platform::FieldAt(line, 2)))
            listing.totalSize += static_cast<double>(*size);
        // Before its increment, entryCount is the zero-based position of this line: with first 200
        // and count 100, positions 200 to 299 are kept.
        if (listing.entryCount >= first && listing.entryCount < first + count)
            kept.push_back(line);
        ++listing.entryCount;
    }
    return kept;
}

void ReadPage(const crypto::PlainCopy& workingCopy, Listing& listing, int64_t requestedPage,
              int64_t rowsPerPage) {
    // Pages count from 1; a page of 0 or less would make the first position negative.
    requestedPage = std::max<int64_t>(requestedPage, 1);
    std::vector<std::string> lines =
        ScanWorkingCopy(workingCopy, (requestedPage - 1) * rowsPerPage, rowsPerPage, listing);
    listing.pageCount = PageCount(listing.entryCount, rowsPerPage);
    listing.page = requestedPage;
    if (requestedPage > listing.pageCount) {
        // Entries were removed while a later page was shown: show the last page instead.
        listing.page = listing.pageCount;
        // A second pass is needed since the first kept nothing for this page. With 250 entries by
        // 100 rows and page 5 requested, the first pass looks from position 400, and this one
        // reads page 3 from position 200 and keeps 50 lines.
        lines =
            ScanWorkingCopy(workingCopy, (listing.page - 1) * rowsPerPage, rowsPerPage, listing);
    }
    listing.firstLine = (listing.page - 1) * rowsPerPage;
    listing.rows.reserve(lines.size());
    for (const std::string& line : lines)
        listing.rows.push_back(ListedEntryOf(line));
}

} // namespace

// The database's own path is passed even when a copy is read; the file that is read comes from
// stored().
store::StoredDatabase OpenShownDatabase(const ShownDatabase& shown,
                                        const session::StoreContext& store, int* unreadable) {
    return store::StoredDatabase(
        shown.ownPath, store.key,
        crypto::CallFor(crypto::kOpenDatabaseDecrypt, &store.prompter, unreadable), shown.stored());
}

std::string ReadShownDatabase(const ShownDatabase& shown, const session::StoreContext& store) {
    int unreadable = 0;
    return OpenShownDatabase(shown, store, &unreadable).readAll();
}

// A shown copy is committed without the index or backup settings, and the answer is then Stored
// whenever commit returns. The caller's index and copies matter only for the database itself.
store::CommitState CommitShownDatabase(const ShownDatabase& shown, store::StoredDatabase& opened,
                                       const crypto::DatabaseIndexAccess& index,
                                       const store::BackupCopySettings& copies) {
    if (!shown.isBackupCopy())
        return opened.commit(index, copies);
    opened.commit();
    return store::CommitState::Stored;
}

Listing ListFileContentsDatabase(ShownDatabase& shown, const ListingContext& context) {
    const session::OpenDatabaseState& frame = context.frame;
    Listing listing;
    // The bars are cleared before the first return, so a listing that ends early doesn't leave the
    // figures of the previous one on show.
    ResetInfoBars(frame);
    frame.m_fileDatabaseOpen = 1;
    const std::string framePath = frame.m_databasePath;
    if (framePath.empty())
        return listing;

    // A refresh of the copy this view fell back to keeps the database's own path and vector.
    const bool refreshingCopy = shown.isBackupCopy() && shown.storedPath == framePath;
    if (!refreshingCopy)
        shown = ShownDatabase{framePath, framePath};

    const auto selfCheck = static_cast<SelfCheckResult>(frame.m_sealState);
    // A copy already on show whose self-check is Intact skips the fallback, so the user isn't
    // taken through it at every refresh. With any other result the fallback runs again, from the
    // database's own path.
    if (refreshingCopy && selfCheck == SelfCheckResult::Intact) {
        try {
            // The opened file is dropped at once: the call is here for the FileError it throws
            // when the copy can't be opened.
            platform::OpenRegularForRead(shown.storedPath);
        } catch (const platform::FileError& error) {
            context.store.prompter.error(database::CouldNotOpenMessage(shown.storedPath, error));
            listing.fallbackDeclined = true;
            return listing;
        }
    } else {
        const database::FallBackOutcome fallBack = database::FallBackToBackupDatabase(
            context.store, shown.ownPath, selfCheck, context.copies, database::FallBackUse::Show);
        if (!fallBack.goesOn) {
            listing.fallbackDeclined = true;
            return listing;
        }
        shown.storedPath = fallBack.path;
        // The frame takes the path of the file shown. When that is a copy, the next call finds it
        // equal to storedPath and knows a refresh from a newly opened database.
        frame.m_databasePath = fallBack.path;
        listing.copyTakenNow = shown.isBackupCopy();
    }

    frame.m_databaseSealOk = 1;
    // The opened database is a temporary that lives until this statement ends, so the whole page
    // is read while it exists.
    ReadPage(OpenShownDatabase(shown, context.store).plainCopy(), listing, frame.m_currentPage,
             context.rowsPerPage);
    listing.listed = true;

    // The page is written back because ReadPage may have moved it into range.
    frame.m_currentPage = static_cast<int>(listing.page);
    frame.m_pageCount = static_cast<int>(listing.pageCount);
    frame.m_pageText = PageText(listing.page, listing.pageCount);
    frame.m_contentsText = EntryCountText(listing.entryCount);
    frame.m_sizeText = TotalSizeText(listing.totalSize);
    frame.m_sizePictureIndex = SizeGaugeLevel(listing.totalSize);
    frame.m_countPictureIndex = CountGaugeLevel(listing.entryCount);
    return listing;
}

// True only when the copy was put back over the database. A refusal or a failed restore leaves
// both paths as they were, so the copy stays on show.
bool OfferRestoreFromCopy(ShownDatabase& shown, const ListingContext& context) {
    if (!shown.isBackupCopy())
        return false;
    if (context.store.prompter.askYesNo(std::string(kRestoreQuestion)) != ui::Answer::Yes)
        return false;
    try {
        store::RestoreFromBackupCopy(shown.storedPath, shown.ownPath);
    } catch (const platform::FileError& error) {
        context.store.prompter.error(database::CopyNotRestoredText(shown.ownPath, error));
        return false;
    }
    // The paths change after the restore has returned; set earlier, they would name the unrestored
    // database when it throws.
    shown.storedPath = shown.ownPath;
    context.frame.m_databasePath = shown.ownPath;
    return true;
}

} // namespace database
