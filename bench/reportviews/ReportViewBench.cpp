// Every kind's report view over a large current report, as a user meets it: the view lists the
// report's first page, then Next Page lists the second. For each view the bench prints the time of
// each fill and the peak memory of the process while the view worked (its resident set at its
// highest, counted afresh for each view), beside the memory it held before.
//
//   reportview_bench [MEGABYTES] [ROWS_PER_PAGE]   (defaults: 100, 10000)
//
// The reports are written as the checks write them, encrypted, and each view reads its own from
// the disk, so a fill's time includes the decryption.

#include "app/CMainFrame.h"
#include "dirstructure/CDirview.h"
#include "filecontents/check/CFileview.h"
#include "filecontents/check/FileChkReport.h"
#include "permissions/CPermview.h"
#include "platform/FileTime.h"
#include "platform/Process.h"
#include "registry/CRegview.h"
#include "services/CServview.h"
#include "session/KindEntryPoints.h"
#include "session/KindReport.h"
#include "session/ShellCommands.h"
#include "support/Installation.h"
#include "windows/ReportView.h"

#include <QApplication>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>

using session::Kind;

namespace {

constexpr char kDel = '\x7F';

// The process's resident set now and at its highest since the last reset, in MiB.
long StatusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::char_traits<char>::length(field)) / 1024;
    return -1;
}

void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string Number(long i) {
    return std::to_string(i);
}

// One changed file's pair of lines.
std::string FileContentsLines(long i) {
    filecontents::FileChkLine line{.path = "/srv/data/folder" + Number(i % 977) + "/document" +
                                           Number(i) + ".txt",
                                   .digest = std::string(32, 'a'),
                                   .size = static_cast<uint64_t>(1000 + i),
                                   .attributeCode = 0x20,
                                   .modified = platform::FileTimeFromUnix(1700000000, 0),
                                   .created = platform::FileTimeFromUnix(1600000000, 0)};
    std::string text = filecontents::FormatFileChkLine(line) + "\r\n";
    line.digest = std::string(32, 'b');
    line.current = true;
    return text + filecontents::FormatFileChkLine(line) + "\r\n";
}

std::string DirectoryLine(long i) {
    static const char* const kCodes[] = {"A", "R", "B", "DA", "DR", "AA"};
    return "/srv/data/folder" + Number(i % 977) + "/document" + Number(i) + ".txt" + kDel +
           kCodes[i % 6] + kDel + "\r\n";
}

// A changed file's entries as recorded, then as found.
std::string PermissionsLines(long i) {
    const std::string path =
        "/srv/data/folder" + Number(i % 977) + "/document" + Number(i) + ".txt";
    return path + kDel + "root,Owner,2032127" + kDel + "staff,Group,1179817" + kDel + "\r\n" +
           path + kDel + "root,Owner,2032127" + kDel + "staff,Group," + Number(1179785 + i % 7) +
           kDel + "\r\n";
}

std::string RegistryLine(long i) {
    const std::string path =
        "HKEY_CURRENT_USER\\Software\\Vendor" + Number(i % 977) + "\\Value" + Number(i);
    if (i % 3 == 0)
        return path + kDel + "REG_SZ" + kDel + "old" + kDel + "C" + kDel + "REG_SZ" + kDel + "new" +
               kDel + "\n";
    return path + kDel + "REG_DWORD" + kDel + Number(i) + kDel + (i % 3 == 1 ? "A" : "R") + kDel +
           "\n";
}

std::string ServiceLine(long i) {
    const std::string name = "unit" + Number(i) + ".service";
    const std::string fields[] = {name, "Display of " + name, "OWN PROCESS  ", "RUNNING",
                                  "",   "/usr/bin/daemon",    "AUTO START",    "ERROR NORMAL",
                                  "",   "A service"};
    std::string line;
    for (const std::string& field : fields)
        line += field + kDel;
    return line + "A" + kDel + "\r\n";
}

struct ViewRun {
    const char* name;
    Kind kind;
    std::function<void(ViewFrame&)> registerView;
    std::function<std::string(long)> lines;
};

} // namespace

int main(int argc, char** argv) {
    platform::SetUpProcess();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::ForceNumericCLocale();
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 100;
    const char* rowsPerPage = argc > 2 ? argv[2] : "10000";
    const size_t bytes = static_cast<size_t>(megabytes) << 20;

    testsupport::Installation inst;
    testsupport::StoreSettingText(session::Setting::RowsPerPage, rowsPerPage);
    CMainFrame frame{&inst.prompter};
    frame.state().m_fileKey = inst.key;
    frame.state().m_indexIv = crypto::IndexIv();

    const ViewRun runs[] = {
        {"file contents", Kind::FileContents, CFileview::Register, FileContentsLines},
        {"directory structure", Kind::DirectoryStructure, CDirview::Register, DirectoryLine},
        {"permissions", Kind::Permissions, CPermview::Register, PermissionsLines},
        {"registry", Kind::Registry, CRegview::Register, RegistryLine},
        {"services", Kind::Services, CServview::Register, ServiceLine},
    };
    std::printf("%-20s %12s %8s %10s %10s %10s %12s\n", "view", "report MB", "lines", "page 1 s",
                "page 2 s", "before MiB", "peak MiB");
    for (const ViewRun& run : runs) {
        run.registerView(frame);
        long lines = 0;
        {
            std::string text;
            text.reserve(bytes + 4096);
            for (long i = 0; text.size() < bytes; ++i)
                text += run.lines(i);
            for (const char c : text)
                lines += c == '\n' ? 1 : 0;
            session::KindReport::Current(inst.installFolder, run.kind).write(text, inst.store());
        }
        malloc_trim(0);
        const long before = StatusMiB("VmRSS:");
        ResetPeak();
        inst.prompter.clear();
        frame.state().m_mode = run.kind;
        const auto start = std::chrono::steady_clock::now();
        frame.kindEntryPoints().showReport(run.kind);
        const auto first = std::chrono::steady_clock::now();
        frame.RunCommand(shell::cmd::kNextPage);
        const auto second = std::chrono::steady_clock::now();
        const long peak = StatusMiB("VmHWM:");
        const auto* view = dynamic_cast<ReportView*>(frame.activeView());
        if (!view || view->m_nPage != 2 || !inst.prompter.texts().empty()) {
            std::fprintf(stderr, "%s: the view did not list page 2 of the report quietly\n",
                         run.name);
            for (const std::string& said : inst.prompter.texts())
                std::fprintf(stderr, "  said: %s\n", said.c_str());
            return 1;
        }
        const std::chrono::duration<double> page1 = first - start;
        const std::chrono::duration<double> page2 = second - first;
        std::printf("%-20s %12.1f %8ld %10.3f %10.3f %10ld %12ld\n", run.name,
                    static_cast<double>(bytes) / (1 << 20), lines, page1.count(), page2.count(),
                    before, peak);
        std::fflush(stdout);
        frame.RunCommand(shell::cmd::kCloseDatabase);
        // The closed view goes once the event loop would have deleted it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        malloc_trim(0);
    }
    return 0;
}
