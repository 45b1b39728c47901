#include "database/FileContentsListing.h"

#include "crypto/EncryptedFile.h"
#include "crypto/FileDigest.h"
#include "crypto/StorePaths.h"
#include "database/ListingFormat.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <algorithm>

namespace database {

namespace {

// Whether the stored file can be opened, and the cause when it cannot. Writing is tried first as
// the later commands will need it; a file that can only be read still lists.
std::optional<platform::FileError> OpenFailure(const std::string& path) {
    try {
        platform::OpenRegularForUpdate(path);
        return std::nullopt;
    } catch (const platform::FileError& writeError) {
        try {
            platform::OpenRegularForRead(path);
            return std::nullopt;
        } catch (const platform::FileError&) {
            return writeError;
        }
    }
}

void ResetInfoBars(const session::OpenDatabaseState& frame) {
    frame.m_contentsText = EntryCountText(0);
    frame.m_sizeText = TotalSizeText(0);
    frame.m_sizePictureIndex = 0;
    frame.m_countPictureIndex = 0;
}

// Steps the fall-back: the question, the copy's name, its seal check. Returns the copy's path, or
// nothing when the run ends here.
std::optional<std::string> FallBackToCopy(const std::string& ownPath, SelfCheckResult selfCheck,
                                          const std::optional<platform::FileError>& openError,
                                          const ListingContext& context) {
    std::string question = ownPath;
    if (selfCheck == SelfCheckResult::Changed)
        question += " has been changed!";
    else if (selfCheck == SelfCheckResult::Intact && openError)
        question += CouldNotOpenMessage("", *openError);
    question += kOpenBackupQuestion;
    if (context.store.prompter.askYesNo(question, ui::Icon::Warning) != ui::Answer::Yes)
        return std::nullopt;

    const auto copyPath = store::BackupCopyName(ownPath, context.copies);
    if (!copyPath) {
        context.store.prompter.error(ownPath + std::string(kNoBackupCopyText));
        return std::nullopt;
    }
    if (const auto copyError = OpenFailure(*copyPath)) {
        context.store.prompter.error(CouldNotOpenMessage(*copyPath, *copyError));
        return std::nullopt;
    }
    // The copy must still be the file the database was sealed as; without a record it is taken.
    const std::string digest = crypto::SealOfFile(*copyPath);
    const auto record =
        crypto::FindDatabaseIndexRecord(crypto::ReadDatabaseIndex(context.index), ownPath);
    if (record && record->seal != digest) {
        context.store.prompter.ask({*copyPath + " has " +
                                        (selfCheck == SelfCheckResult::Changed ? "also " : "") +
                                        "been changed!",
                                    {},
                                    ui::Icon::Warning,
                                    ui::Buttons::Ok});
        return std::nullopt;
    }
    return copyPath;
}

// One pass over the working copy: every line counts and adds its size; the lines from `first` on,
// up to `count` of them, are kept.
std::vector<std::string> ScanWorkingCopy(const crypto::PlainCopy& workingCopy, int64_t first,
                                         int64_t count, Listing& listing) {
    listing.entryCount = 0;
    listing.totalSize = 0;
    std::vector<std::string> kept;
    platform::LineReader reader(workingCopy.rewound(), workingCopy.name());
    std::string line;
    while (reader.next(line)) {
        if (const auto size = platform::ScanLeadingInteger(platform::FieldAt(line, 2)))
            listing.totalSize += static_cast<double>(*size);
        if (listing.entryCount >= first && listing.entryCount < first + count)
            kept.push_back(line);
        ++listing.entryCount;
    }
    return kept;
}

void ReadPage(const crypto::PlainCopy& workingCopy, Listing& listing, int64_t requestedPage,
              int64_t rowsPerPage) {
    requestedPage = std::max<int64_t>(requestedPage, 1);
    std::vector<std::string> lines =
        ScanWorkingCopy(workingCopy, (requestedPage - 1) * rowsPerPage, rowsPerPage, listing);
    listing.pageCount = PageCount(listing.entryCount, rowsPerPage);
    listing.page = requestedPage;
    if (requestedPage > listing.pageCount) {
        // Entries were removed while a later page was shown: show the last page instead.
        listing.page = listing.pageCount;
        lines =
            ScanWorkingCopy(workingCopy, (listing.page - 1) * rowsPerPage, rowsPerPage, listing);
    }
    listing.firstLine = (listing.page - 1) * rowsPerPage;
    listing.rows.reserve(lines.size());
    for (const std::string& line : lines)
        listing.rows.push_back(ListedEntryOf(line));
}

} // namespace

std::string CouldNotOpenMessage(const std::string& path, const platform::FileError& error) {
    return path + " could not be opened. \n\n" + ui::ReasonText(error.causeName());
}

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
    ResetInfoBars(frame);
    frame.m_fileDatabaseOpen = 1;
    const std::string framePath = frame.m_databasePath;
    if (framePath.empty())
        return listing;

    // A refresh of the copy this view fell back to keeps the database's own path and vector.
    if (!(shown.isBackupCopy() && shown.storedPath == framePath))
        shown = ShownDatabase{framePath, framePath};

    const auto selfCheck = static_cast<SelfCheckResult>(frame.m_sealState);
    const std::optional<platform::FileError> openError = OpenFailure(shown.storedPath);
    if (openError || selfCheck == SelfCheckResult::Changed) {
        const auto copyPath = FallBackToCopy(shown.ownPath, selfCheck, openError, context);
        if (!copyPath) {
            listing.fallbackDeclined = true;
            return listing;
        }
        shown.storedPath = *copyPath;
        frame.m_databasePath = *copyPath;
        listing.copyTakenNow = true;
    }

    frame.m_databaseSealOk = 1;
    ReadPage(OpenShownDatabase(shown, context.store).plainCopy(), listing, frame.m_currentPage,
             context.rowsPerPage);
    listing.listed = true;

    frame.m_currentPage = static_cast<int>(listing.page);
    frame.m_pageCount = static_cast<int>(listing.pageCount);
    frame.m_pageText = PageText(listing.page, listing.pageCount);
    frame.m_contentsText = EntryCountText(listing.entryCount);
    frame.m_sizeText = TotalSizeText(listing.totalSize);
    frame.m_sizePictureIndex = SizeGaugeLevel(listing.totalSize);
    frame.m_countPictureIndex = CountGaugeLevel(listing.entryCount);
    return listing;
}

bool OfferRestoreFromCopy(ShownDatabase& shown, const ListingContext& context) {
    if (!shown.isBackupCopy())
        return false;
    if (context.store.prompter.askYesNo(std::string(kRestoreQuestion)) != ui::Answer::Yes)
        return false;
    try {
        store::RestoreFromBackupCopy(shown.storedPath, shown.ownPath);
    } catch (const platform::FileError& error) {
        context.store.prompter.error(CouldNotOpenMessage(error.path(), error));
        return false;
    }
    shown.storedPath = shown.ownPath;
    context.frame.m_databasePath = shown.ownPath;
    return true;
}

} // namespace database
