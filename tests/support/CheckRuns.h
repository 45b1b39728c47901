#pragma once

// The frames a kind's checks run in, as its tests drive them: the standalone check with scripted
// windows, and a logged scheduled pass with its show and session log.

#include "crypto/EncryptedFile.h"
#include "frames/CheckFrame.h"
#include "schedule/ComparisonPass.h"
#include "schedule/LogMailer.h"
#include "schedule/ScheduledPass.h"
#include "schedule/SchedulingControl.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace testsupport {

// The standalone check's windows as a test scripts them: the database chosen (none: the choice
// is cancelled), the self-check's answer, and a recording window the check opens.
class ScriptedCheckWindows : public frames::StandaloneCheckWindows {
public:
    ScriptedCheckWindows() = default;
    explicit ScriptedCheckWindows(std::string path) : chosen(std::move(path)) {}

    std::optional<std::string> chosen;
    database::SelfCheckResult selfCheckResult = database::SelfCheckResult::Intact;
    RecordingProgress window;
    RecordingProgress* shown = &window; // the window the check opens
    int opened = 0;
    int64_t entries = -1; // the count the window was opened with

    std::optional<std::string> choose() override { return chosen; }
    database::SelfCheckResult selfCheck(const std::string&) override { return selfCheckResult; }
    std::unique_ptr<ui::Progress> openWindow(const std::string&, int64_t count) override;
};

// Writes a database of the text and records it in the Database Index as a database of the kind
// letter, sealed as it stands.
void RecordDatabase(Installation& inst, const std::string& path, const std::string& kind,
                    const std::string& text);

// The standalone check of a database of the kind in its frame, with the kind's comparison run and
// the fields of its window's ending. The kind's report view is the one given (a stand-in by
// default), so View Report can be offered.
frames::CheckEnd RunStandaloneCheckOf(
    session::Kind kind, const session::StoreContext& store, session::Settings& settings,
    frames::StandaloneCheckWindows& windows, frames::ComparisonRun& run,
    const ui::Completion& completion, int itemId = 0, std::function<void()> reportView = [] {});

// Shows a logged pass in the given window, or in none (with a tray, as in the background); the
// session ends when the test says so.
class FixedPassShow : public schedule::PassShow {
public:
    explicit FixedPassShow(ui::SoundPlayer& sound, ui::Progress* window = nullptr,
                           schedule::PassTray* tray = nullptr,
                           std::optional<ui::SoundRequest> changeSound = std::nullopt)
        : sound_(sound), window_(window), tray_(tray), changeSound_(std::move(changeSound)) {}
    schedule::PassFeedback::Setup open(const std::string&, int64_t) override;

    bool ending = false;

private:
    ui::SoundPlayer& sound_;
    ui::Progress* window_;
    schedule::PassTray* tray_;
    std::optional<ui::SoundRequest> changeSound_;
};

// One scheduled pass of the kind over the database, in the installation, at a fixed time; a
// background pass when it has a tray.
void RunScheduledPass(Installation& inst, const std::string& database, schedule::PassKind& kind,
                      int64_t unixTime, schedule::LogMailer& mailer,
                      schedule::SchedulingState& scheduling, schedule::PassTray* tray = nullptr);

// The installation's session log as the passes left it.
std::string SessionLog(const Installation& inst,
                       crypto::MissingInput missing = crypto::MissingInput::Throw);

} // namespace testsupport
