/*
 * Sends service changes through the report writer and back through its parser, to hold the two to
 * one format. ServiceReportLines turns each change into text, the texts are joined into one
 * report, and ParseServiceReport cuts that into lines again. The record and code of each line must
 * then match a list built from the changes themselves, in the same order.
 */
#include "platform/RecordText.h"
#include "services/ServiceChange.h"
#include "services/ServiceRecord.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using services::ServiceChange;
using services::ServiceChangeCode;

// Fills in the configuration's fields even when configurationRead is false, so that flag is what
// tells a cut record from a whole one.
std::string Record(const std::string& name, const std::string& state, bool configurationRead,
                   const std::string& binaryPath = "") {
    services::ServiceRecord record;
    record.name = name;
    record.displayName = "Display of " + name;
    record.type = "OWN PROCESS  ";
    record.state = state;
    record.configurationRead = configurationRead;
    record.binaryPath = binaryPath;
    record.startType = "AUTO START";
    record.errorControl = "ERROR NORMAL";
    return record.text();
}

// Whatever the check writes, the view reads back as the same change: a changed service's old and
// new details in turn, an added service's record and a removed one's, cut or whole, whatever bytes
// they hold.
TEST(ServiceReportCodec, EveryChangeTheWriterWritesReadsBackTheSame) {
    // The added service holds bytes that would upset the format if they went out raw: a newline
    // ends a line, 0x7F ends a field and a percent sign opens an escape.
    const std::vector<ServiceChange> changes = {
        {ServiceChangeCode::Changed, "cron.service", Record("cron.service", "RUNNING", true, "/a"),
         Record("cron.service", "STOPPED", true, "/b")},
        {ServiceChangeCode::Added, "evil\n%.service", "",
         Record("evil\n%.service", "START PENDING", true, "/tmp/x\x7Fy")},
        {ServiceChangeCode::Removed, "gone.service", Record("gone.service", "STOPPED", false), ""},
        {ServiceChangeCode::Changed, "ssh.service", Record("ssh.service", "", false),
         Record("ssh.service", "PAUSED", false)},
    };
    struct Read {
        std::string record;
        std::string code;
        bool operator==(const Read&) const = default;
    };
    std::string report;
    // Four changes give six entries, Cf, Ct, A, R, Cf, Ct, since a changed service takes two
    // lines, the stored record before the live one.
    std::vector<Read> expected;
    for (const ServiceChange& change : changes) {
        report += services::ServiceReportLines(change);
        switch (change.code) {
        case ServiceChangeCode::Changed:
            expected.push_back({change.storedRecord, "Cf"});
            expected.push_back({change.liveRecord, "Ct"});
            break;
        case ServiceChangeCode::Added:
            expected.push_back({change.liveRecord, "A"});
            break;
        case ServiceChangeCode::Removed:
            expected.push_back({change.storedRecord, "R"});
            break;
        }
    }

    const auto lines = services::ParseServiceReport(report);
    ASSERT_TRUE(lines.whole()) << platform::EscapeRecordText(report);
    std::vector<Read> read;
    for (const services::ServsChkLine& line : lines.lines) {
        EXPECT_EQ(line.reportCode().text, line.code) << "a code the table knows";
        read.push_back({std::string(line.record), std::string(line.code)});
    }
    EXPECT_EQ(read, expected);
}

} // namespace
