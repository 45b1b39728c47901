#pragma once

#include "platform/RecordText.h"
#include "session/DatabaseKind.h"
#include "session/StoreContext.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The report a check of one kind leaves for its report view: the current one, kept encrypted in
// the install folder under the kind's report name until the report is closed, or a copy the user
// saved under a name whose last letter tells the kind. Reports are read and written in memory, so
// no plain copy of one reaches the disk.
namespace session {

// What the user can do about a report that does not read as one, after the sentence that names it.
inline constexpr std::string_view kDamagedReportOffer =
    "Nothing of it is listed. A report saved under another password reads only under that "
    "password; a check of its database makes the current report anew.";
// The message for a report at path that does not read as a report of its kind.
std::string DamagedReportText(const std::string& path);

class KindReport {
public:
    // The report of a kind at any path.
    KindReport(Kind kind, std::string path) : m_kind(kind), m_path(std::move(path)) {}
    // The current report of a kind with a report of its own.
    static KindReport Current(const std::string& installFolder, Kind kind);
    // A saved report; none when the last letter of its name names no kind's report.
    static std::optional<KindReport> Saved(const std::string& path);

    Kind kind() const { return m_kind; }
    const std::string& path() const { return m_path; }
    bool exists() const;

    struct Text {
        std::string text;
        bool missing = false;
    };
    // Reports are kept under the store's key and the Database Index's vector. Throws
    // platform::FileError when the report is there but cannot be read or decrypted.
    Text read(const StoreContext& store) const;
    // The same read handed to take a piece at a time, so that a reader keeps only what it needs
    // of a report of any size; a report an earlier build wrote is handed over converted, its
    // names held to UTF-8 as this build writes them (crypto/EarlierBuildMark.h). False when the
    // report is missing; throws as read does.
    bool readPieces(const StoreContext& store,
                    const std::function<void(std::string_view piece)>& take) const;
    // Reads the report, a line at a time, into the page newPage makes (each call a fresh one),
    // as readPieces reads it. A saved report lies wherever the user saved it, so no mark can
    // name an earlier build's: one that does not read as this build writes it is read again
    // converted, into a fresh page, and taken so when every line then reads whole, its names
    // UTF-8 text; else it is read once more as it stands, for the reader to name. The current
    // reports are told by the mark alone. False when the report is missing.
    bool readInto(const StoreContext& store,
                  const std::function<platform::ReportLineTaker&()>& newPage) const;
    // Replaces the report atomically.
    void write(std::string_view text, const StoreContext& store) const;

private:
    bool readPieces(const StoreContext& store,
                    const std::function<void(std::string_view piece)>& take, bool convert) const;
    bool readLines(const StoreContext& store, platform::ReportLineTaker& page, bool convert) const;
    bool isCurrent(const StoreContext& store) const;
    bool writtenByEarlierBuild(const StoreContext& store) const;
    // A line of an earlier build's report as this build's writer writes it.
    std::string convertedLine(std::string_view line) const;

    Kind m_kind;
    std::string m_path;
};

// The current reports of every kind, which closing a report and the end of the run delete. None
// without an install folder: these names are never looked for in whatever the current folder is.
std::vector<std::string> CurrentReportFiles(const std::string& installFolder);

} // namespace session
