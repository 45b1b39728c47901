/*
 * Locates, reads and writes the encrypted report of a database kind, either the current one in the
 * install folder or one saved elsewhere. The streaming reads all end in the private readPieces,
 * which decrypts piece by piece and, where an earlier build wrote the file, converts each line
 * before passing it on. readLines cuts those pieces into lines for a page, and readInto chooses
 * between the plain and the converted reading by the page's counts. The key, the vector and the
 * prompter come from the StoreContext of each call.
 */
#include "session/KindReport.h"

#include "crypto/EarlierBuildMark.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "ui/FailureText.h"

#include <algorithm>

namespace session {

KindReport KindReport::Current(const std::string& installFolder, Kind kind) {
    return {kind, crypto::PlainTwinName(crypto::InFolder(installFolder, KindRow(kind).reportName))};
}

// The kind is taken from the last character of the path alone; the file is not opened, so a result
// does not mean that it exists.
std::optional<KindReport> KindReport::Saved(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    const std::optional<Kind> kind = KindOfSavedReportLetter(path.back());
    if (!kind)
        return std::nullopt;
    return KindReport(*kind, path);
}

bool KindReport::exists() const {
    return platform::TryStat(m_path).has_value();
}

// Holds the whole text in memory as decrypted; the line conversion of readPieces is not applied
// here.
KindReport::Text KindReport::read(const StoreContext& store) const {
    crypto::DecryptedText plain =
        crypto::DecryptToMemory(m_path, store.key, store.indexIv,
                                crypto::CallFor(crypto::kTrimmedTextDecrypt, &store.prompter));
    return {std::move(plain.text), plain.missing};
}

bool KindReport::readPieces(const StoreContext& store,
                            const std::function<void(std::string_view piece)>& take) const {
    return readPieces(store, take, false);
}

bool KindReport::readLines(const StoreContext& store, platform::ReportLineTaker& page,
                           bool convert) const {
    platform::PieceLines lines(
        [&page](std::string_view piece, bool lineFeed) { page.take(piece, lineFeed); });
    if (!readPieces(
            store, [&lines](std::string_view piece) { lines.push(piece); }, convert))
        return false;
    // Pieces end anywhere, so the last line may still be held back; it has to reach the page
    // before readInto looks at the page's counts.
    lines.finish();
    return true;
}

// Makes up to three readings, each into a page fresh from newPage so that lines and counts of a
// rejected reading don't mix with the next. The caller must therefore show the page it handed out
// last.
bool KindReport::readInto(const StoreContext& store,
                          const std::function<platform::ReportLineTaker&()>& newPage) const {
    // Where a kind's report holds raw bytes beside its names, its reader holds the names to text.
    const auto reads = [this](const platform::ReportLineTaker& page) {
        const platform::ReportReadCounts& read = page.counts();
        return read.whole() && (read.text || KindRow(m_kind).reportHoldsBytes);
    };
    platform::ReportLineTaker* page = &newPage();
    if (!readLines(store, *page, false))
        return false;
    // The current report is accepted however it reads: whether it needs converting was already
    // settled in readPieces by writtenByEarlierBuild. Only a saved report goes on to the forced
    // conversion.
    if (reads(*page) || isCurrent(store))
        return true;
    // Read as an earlier build wrote it; when that does not read either, the reader names the
    // report as it stands.
    page = &newPage();
    if (readLines(store, *page, true) && reads(*page))
        return true;
    // The converted reading failed too, so the page must be filled again with the unforced text.
    return readLines(store, newPage(), false);
}

// Compares path texts, so another spelling of the same file does not count as current. Without an
// install folder, or for a kind with no report name, the answer is false.
bool KindReport::isCurrent(const StoreContext& store) const {
    const std::optional<std::string> installFolder = store.installFolder();
    return installFolder && !KindRow(m_kind).reportName.empty() &&
           Current(*installFolder, m_kind).path() == m_path;
}

// With conversion on, take gets one call per line, its line feed included; otherwise it gets the
// pieces as decrypted. The view it receives may point into a local string, so take must copy
// whatever it keeps beyond the call.
bool KindReport::readPieces(const StoreContext& store,
                            const std::function<void(std::string_view piece)>& take,
                            bool convert) const {
    // A report an earlier build wrote goes to the reader converted a line at a time, the text its
    // writer holds to UTF-8 (crypto/EarlierBuildMark.h); no UTF-8 sequence runs across a line end.
    std::optional<platform::PieceLines> converting;
    if (convert || writtenByEarlierBuild(store))
        converting.emplace([&](std::string_view line, bool lineFeed) {
            std::string converted = convertedLine(line);
            // A last line that has no line feed gets none added, so the conversion leaves the line
            // structure as it was.
            if (lineFeed)
                converted += '\n';
            take(converted);
        });
    const bool found = crypto::DecryptToSink(
        m_path, store.key, store.indexIv,
        crypto::CallFor(crypto::kTrimmedTextDecrypt, &store.prompter), crypto::EndRule::LineEnd,
        [&](const uint8_t* data, size_t size) {
            const std::string_view piece(reinterpret_cast<const char*>(data), size);
            if (converting)
                converting->push(piece);
            else
                take(piece);
        });
    // Must follow the decryption and precede the return, as the converter may still hold an
    // unended last line.
    if (converting)
        converting->finish();
    return found;
}

bool KindReport::writtenByEarlierBuild(const StoreContext& store) const {
    const std::optional<std::string> installFolder = store.installFolder();
    return installFolder && crypto::EarlierBuildWrote(m_path, *installFolder);
}

std::string KindReport::convertedLine(std::string_view line) const {
    // Where the report holds raw bytes, converting the whole line could alter them, so only the
    // part before the first separator is converted. In a line without a separator, find gives
    // npos, which min turns into the line's length: the whole line is converted and the second
    // substr is empty instead of throwing.
    if (!KindRow(m_kind).reportHoldsBytes)
        return platform::Utf8RecordText(line);
    // Only the path, its first field, is held to UTF-8 there.
    const size_t pathEnd = std::min(line.find(platform::kFieldSeparator), line.size());
    return platform::Utf8RecordText(line.substr(0, pathEnd)) + std::string(line.substr(pathEnd));
}

// Follows the same split as convertedLine: text of a kind with raw bytes is stored exactly as
// given, and its caller has to see to the names in it.
void KindReport::write(std::string_view text, const StoreContext& store) const {
    if (KindRow(m_kind).reportHoldsBytes)
        crypto::EncryptFromMemory(m_path, text, store.key, store.indexIv);
    else
        crypto::EncryptFromMemory(m_path, platform::Utf8RecordText(text), store.key, store.indexIv);
}

std::string DamagedReportText(const std::string& path) {
    return ui::DamagedFileText(path) + "\n" + std::string(kDamagedReportOffer);
}

// Lists the paths where current reports belong, whether or not the files exist; an empty folder
// gives an empty list.
std::vector<std::string> CurrentReportFiles(const std::string& installFolder) {
    std::vector<std::string> files;
    if (installFolder.empty())
        return files;
    for (const DatabaseKind& row : DatabaseKinds())
        if (!row.reportName.empty())
            files.push_back(KindReport::Current(installFolder, row.kind).path());
    return files;
}

} // namespace session
