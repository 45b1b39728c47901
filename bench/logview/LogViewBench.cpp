// What a user waits for from "View Log File" on a large kept log to its first rows painted in the
// viewer's window: the log read, decrypted, cut into rows and pictured, checked as written, the
// window built and its list drawn.
//
//   logview_bench FOLDER write [LINES]
//   logview_bench FOLDER show
//
// write makes a kept log of LINES lines (default 1,000,000) as passes write them, appended as the
// summary appends them (CR CR LF), encrypted into FOLDER as the kept log, and prints its path, the
// key and the vector, so that compare.sh can run openssl on the same file. show runs the viewer's
// command over FOLDER under a display (an X server; Xvfb will do) and prints the seconds from the
// command to the log loaded, and to the viewer's list first painted with its rows, then the rows
// and database lines it shows. A log that does not read as its writers write it stops the run:
// the viewer would have shown nothing and the time would say nothing.

#include "crypto/EncryptedFile.h"
#include "crypto/HexText.h"
#include "crypto/StorePaths.h"
#include "platform/FileFacts.h"
#include "schedule/CLogfiles.h"
#include "schedule/LogDocument.h"
#include "schedule/LogFiles.h"
#include "schedule/LogViewer.h"
#include "schedule/LogViewerWindows.h"
#include "schedule/ScheduledLogEntry.h"
#include "ui/Prompter.h"
#include "ui/StatusBar.h"
#include "windows/LazyRowsView.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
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

using Clock = std::chrono::steady_clock;

// Any message the viewer shows ends the run: a sound log shows none.
struct FailingPrompter : ui::Prompter {
    ui::Answer ask(const ui::Message& message) override {
        std::fprintf(stderr, "the viewer said: %s\n", message.text.c_str());
        std::exit(1);
    }
};

// The viewer's window as the program shows it, closed once its list has painted rows: the time of
// that first paint, and what the log held.
struct TimedWindows : schedule::LogViewerWindows, QObject {
    int showLog(const schedule::LogDocument& log, const schedule::LogViewerShown& shown) override {
        loaded = Clock::now();
        CLogfiles viewer(log, shown, false, {}, owner);
        viewer.list()->viewport()->installEventFilter(this);
        window = &viewer;
        viewer.exec();
        window = nullptr;
        // Counted once the window is gone, outside the time.
        rows = log.rowCount();
        for (size_t i = 0; i < rows; ++i)
            databases += log.rowImage(i) == schedule::kImageDatabase ? 1 : 0;
        return viewer.m_nLogAction;
    }
    std::optional<std::string> askAlternativePassword() override { return std::nullopt; }
    std::optional<std::string> chooseImportPath() override { return std::nullopt; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && window && !paintSeen) {
            paintSeen = true;
            // Once this paint has drawn the rows and gone to the screen.
            QTimer::singleShot(0, window, [this] {
                painted = Clock::now();
                window->reject();
            });
        }
        return QObject::eventFilter(watched, event);
    }

    QWidget* owner = nullptr;
    QDialog* window = nullptr;
    bool paintSeen = false;
    std::optional<Clock::time_point> painted;
    Clock::time_point loaded;
    size_t rows = 0;
    size_t databases = 0;
};

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 2 ? argv[2] : "";
    if (what != "write" && what != "show") {
        std::fprintf(stderr, "usage: %s FOLDER write [LINES] | FOLDER show\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const crypto::FileKey key = crypto::DeriveFileKey("bench password");
    const crypto::Iv iv = crypto::LogIv();
    const std::string path = platform::InFolder(folder, std::string(crypto::kCheckingLogName));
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
        std::printf("log %s\n", path.c_str());
        std::printf("key %s\n", crypto::LowerHex(key.data(), key.size()).c_str());
        std::printf("iv %s\n", crypto::LowerHex(iv.data(), iv.size()).c_str());
        return 0;
    }

    QApplication app(argc, argv);
    // The program's main window is up when the user gives the command: its fonts and its
    // connection to the display are ready, so here too.
    QLabel frame(QStringLiteral("Darirudizi"));
    frame.show();
    if (!QTest::qWaitForWindowExposed(&frame)) {
        std::fprintf(stderr, "no window could be shown\n");
        return 1;
    }
    FailingPrompter prompter;
    ui::NoStatusBar status;
    TimedWindows windows;
    windows.owner = &frame;
    int cut = 1, useAlternative = 0, viewingKept = 0;
    crypto::FileKey alternativeKey{};
    std::string importedPath, logName;
    schedule::LogViewer viewer({cut, useAlternative, alternativeKey, importedPath, viewingKept,
                                logName},
                               {key, iv, folder, false, prompter, status, windows});
    // The command, as the menu runs it.
    const auto start = Clock::now();
    viewer.ViewLogFile();
    if (!windows.painted || windows.rows == 0) {
        std::fprintf(stderr, "the viewer painted no rows\n");
        return 1;
    }
    const std::chrono::duration<double> loaded = windows.loaded - start;
    const std::chrono::duration<double> painted = *windows.painted - start;
    std::printf("loaded %.4f s\n", loaded.count());
    std::printf("painted %.4f s\n", painted.count());
    std::printf("rows %zu\n", windows.rows);
    std::printf("databases %zu\n", windows.databases);
    return 0;
}

