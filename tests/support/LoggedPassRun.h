#pragma once

#include "support/Installation.h"

#include <cstdint>
#include <string>

namespace schedule {
class LogMailer;
class PassKind;
class PassTray;
} // namespace schedule

// One logged scheduled pass as the kinds' tests run it, the session log it leaves, and the golden
// files its entries are compared with.
namespace testsupport {

// 07:05:09 on 3 March 2024 (UTC): the time every test pass stamps.
inline constexpr int64_t kPassUnixTime = 1709449509;

// Runs kind over the database at path through the frame every logging pass runs in, in inst's
// installation at kPassUnixTime, mailing through mailer; tray: a background pass's.
void RunLoggedPass(Installation& inst, const std::string& path, schedule::PassKind& kind,
                   schedule::LogMailer& mailer, schedule::PassTray* tray = nullptr);

// The session log's text; empty when there is none.
std::string SessionLogText(const Installation& inst);

// Compares text, inst.root written "ROOT", with tests/<folder>/golden/<name>.log byte for byte;
// with DARIRUDIZI_WRITE_GOLDEN set, writes the file first.
void ExpectGoldenLog(const Installation& inst, const std::string& folder, const std::string& name,
                     std::string text);

// The slots a tray bar over entries shows full after steps, each slot and level checked in range.
int FullTraySlots(int64_t entries, int64_t steps);

} // namespace testsupport
