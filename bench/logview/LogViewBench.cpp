// The log viewer's load of a large kept log: read the stored file, decrypt it, find its rows and
// choose every row's picture, as the viewer does before it shows anything.
//
//   logview_bench LOG_FILE write [LINES]
//   logview_bench LOG_FILE load
//
// write makes a kept log of LINES lines (default 1,000,000) as passes write them, appended as the
// summary appends them (CR CR LF), encrypted to LOG_FILE, and prints the key and vector, so that
// compare.sh can run openssl on the same file. load loads it once and prints its seconds, rows
// and database lines, and the seconds a separate pass reading the text as written would take;
// compare.sh runs it round by round beside openssl. A load that does not find the log as its
// writers write it stops the run: the reader's check would have ended early and the time would say
// nothing.

#include "crypto/EncryptedFile.h"
#include "crypto/HexText.h"
#include "schedule/LogDocument.h"
#include "schedule/LogFiles.h"
#include "schedule/LogLayout.h"
#include "schedule/ScheduledLogEntry.h"
#include "ui/StatusBar.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One pass's entry over a database with one changed file, restored, as the pass writes it:
// 30 lines.
std::string Entry(long number) {
    const std::string n = std::to_string(number);
    const std::string page = "/var/www/site/page" + n + ".html";
    schedule::ScheduledLogEntry entry(
        "/srv/databases/db" + n, schedule::DatabaseLineEnding::Checked, "07:05:09   3.11.2006");
    for (const std::string& line :
         {"File name: " + page + " has been changed!", std::string("File type: HTML Document."),
          std::string("Digest value when added: 9e107d9d372bb6826bd81d3542a419d6"),
          std::string("Digest value now: e4d909c290d0fb1ca068ffaddf22cbd0"),
          std::string("Size when added: 2150 Bytes.  [2.10 KB]."),
          std::string("Size now: 2458 Bytes.  [2.40 KB]."),
          std::string("Attributes when added: Archive."), std::string("Attributes now: Archive."),
          std::string("Creation time when added: 10:11:12   1.2.2024"),
          std::string("Creation time now: 10:11:12   1.2.2024"),
          std::string("Modification time when added: 10:11:12   1.2.2024"),
          std::string("Modification time now: 08:09:10   3.4.2024"), std::string(),
          std::string("Auto restore enabled."), page + " successfully restored.",
          std::string("Changed file deleted."), std::string()})
        entry.addLine(line);
    entry.addTotals({"120 Files checked. ", "0 Files unchecked. ", "1 File changed. ",
                     "119 Files unchanged. "});
    entry.close(schedule::EmailPart::TurnedOff);
    return entry.text();
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 2 ? argv[2] : "";
    if (what != "write" && what != "load") {
        std::fprintf(stderr, "usage: %s LOG_FILE write [LINES] | LOG_FILE load\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const crypto::FileKey key = crypto::DeriveFileKey("bench password");
    const crypto::Iv iv = crypto::LogIv();
    if (what == "write") {
        const long lines = argc > 3 ? std::atol(argv[3]) : 1000000;
        std::string session;
        long written = 0;
        for (long number = 0; written < lines; ++number) {
            const std::string entry = Entry(number);
            session += entry;
            written += static_cast<long>(std::count(entry.begin(), entry.end(), '\n'));
        }
        crypto::EncryptFromMemory(path, schedule::KeptLineEnds(session), key, iv);
        std::printf("key %s\n", crypto::LowerHex(key.data(), key.size()).c_str());
        std::printf("iv %s\n", crypto::LowerHex(iv.data(), iv.size()).c_str());
        return 0;
    }

    ui::NoStatusBar status;
    const auto start = std::chrono::steady_clock::now();
    const schedule::LogDocument log = schedule::LogDocument::Load(
        schedule::ReadStoredLog(path).bytes, key, iv, true, false, status);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!log.readsAsWritten()) {
        std::fprintf(stderr, "the log does not read as its writers write it\n");
        return 1;
    }
    size_t databases = 0;
    for (size_t i = 0; i < log.rowCount(); ++i)
        databases += log.rowImage(i) == schedule::kImageDatabase ? 1 : 0;
    std::printf("rows %zu\n", log.rowCount());
    std::printf("databases %zu\n", databases);
    std::printf("load %.4f s\n", took.count());
    // What a second pass over the whole text to read it as written would add (the load reads it
    // in its own pass): for looking into where a load's time goes.
    const std::string text = crypto::DecryptBytes(schedule::ReadStoredLog(path).bytes, key, iv,
                                                  crypto::EndRule::LineEnd);
    const auto passStart = std::chrono::steady_clock::now();
    const bool sound = schedule::LogReadsAsWritten(text);
    const std::chrono::duration<double> pass = std::chrono::steady_clock::now() - passStart;
    std::printf("second-pass %.4f s%s\n", pass.count(), sound ? "" : " (not as written)");
    return 0;
}
