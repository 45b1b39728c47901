// The log viewer's load of a large kept log: read the stored file, decrypt it, find its rows and
// choose every row's picture, as the viewer does before it shows anything.
//
//   logview_bench LOG_FILE [LINES] [ROUNDS]
//
// Writes a kept log of LINES lines (default 1,000,000) as passes write them, appended as the
// summary appends them (CR CR LF), encrypted to LOG_FILE, then loads it ROUNDS times (default 5)
// and prints the best time with the key and vector, so that compare.sh can run openssl on the
// same file.

#include "crypto/EncryptedFile.h"
#include "crypto/HexText.h"
#include "schedule/LogDocument.h"
#include "schedule/LogFiles.h"
#include "ui/StatusBar.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One pass's entry over a database with one changed file: 27 lines.
std::string Entry(long number) {
    const std::string n = std::to_string(number);
    return "\r\n07:05:09   3.11.2006\r\nDatabase: /srv/databases/db" + n +
           " checked.\r\n\r\nFile name: /var/www/site/page" + n +
           ".html has been changed! \r\nFile type: HTML Document\r\n"
           "Digest value when added: 9e107d9d372bb6826bd81d3542a419d6\r\n"
           "Digest value now: e4d909c290d0fb1ca068ffaddf22cbd0\r\n"
           "Size when added: 2.1 KB\r\nSize now: 2.4 KB\r\n"
           "Attributes when added: Normal\r\nAttributes now: Normal\r\n"
           "Creation time when added: 10:11:12   1.2.2024\r\n"
           "Creation time now: 10:11:12   1.2.2024\r\n"
           "Modification time when added: 10:11:12   1.2.2024\r\n"
           "Modification time now: 08:09:10   3.4.2024\r\n"
           "Auto restore enabled.\r\n/var/www/site/page" +
           n +
           ".html successfully restored.\r\n\r\n120 Files checked. \r\n"
           "0 Files unchecked. \r\n1 File changed. \r\n119 Files unchanged. \r\n\r\n"
           "Email notification turned off.\r\n\r\n" +
           std::string(85, '_') + "\r\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LOG_FILE [LINES] [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const long lines = argc > 2 ? std::atol(argv[2]) : 1000000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;

    const crypto::FileKey key = crypto::DeriveFileKey("bench password");
    const crypto::Iv iv = crypto::LogIv();
    std::string session;
    long written = 0;
    for (long number = 0; written < lines; ++number) {
        const std::string entry = Entry(number);
        session += entry;
        written += 27;
    }
    crypto::EncryptFromMemory(path, schedule::KeptLineEnds(session), key, iv);

    ui::NoStatusBar status;
    double best = 1e30;
    size_t rows = 0;
    size_t databases = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const schedule::LogDocument log = schedule::LogDocument::Load(
            schedule::ReadStoredLog(path).bytes, key, iv, true, false, status);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        rows = log.rowCount();
        databases = 0;
        for (size_t i = 0; i < rows; ++i)
            databases += log.rowImage(i) == schedule::kImageDatabase ? 1 : 0;
    }
    std::printf("key %s\n", crypto::LowerHex(key.data(), key.size()).c_str());
    std::printf("iv %s\n", crypto::LowerHex(iv.data(), iv.size()).c_str());
    std::printf("rows %zu\n", rows);
    std::printf("databases %zu\n", databases);
    std::printf("load %.4f s\n", best);
    return 0;
}
