#pragma once

#include "frames/CheckFrame.h"
#include "session/DatabaseKind.h"
#include "session/KindEntryPoints.h"
#include "session/StoreContext.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace session {
class Settings;
}
namespace ui {
class Progress;
}

// The check of a complete-system database in the steps of every check (frames::ChooseAndProve,
// frames::RunInWindow): the choice of the database and its proof, the choice of components,
// then, in the window, each chosen component through its kind's component check, in the order
// their reports chain (every one after the first beside it, yet told and stored in that order:
// ComponentsBeside), and the final wait. The driver holds no comparison of
// its own.
namespace completesystem {

// The kinds of the components, in their order (session::kCompleteSystemComponents): the order
// they are checked in and their reports are chained.
inline constexpr std::array<session::Kind, session::kCompleteSystemComponents.size()> kComponents =
    [] {
        std::array<session::Kind, session::kCompleteSystemComponents.size()> kinds{};
        for (size_t i = 0; i < kinds.size(); ++i)
            kinds[i] = session::kCompleteSystemComponents[i].kind;
        return kinds;
    }();

// The components the user chose, in the order of kComponents.
using ComponentChoice = std::array<bool, kComponents.size()>;

// The first chosen component, whose report the chain starts with; none when nothing is chosen.
std::optional<session::Kind> FirstChosen(const ComponentChoice& chosen);

// What the check asks of the user interface: the open command's dialog and self-check, the scan
// selection, the check's window and the report chain, or a test's stand-ins.
class CompleteCheckWindows : public frames::CheckChoiceWindows {
public:
    // The scan selection, every box ticked; nothing when the user cancels.
    virtual std::optional<ComponentChoice> selectComponents() = 0;
    // The check's window for the database, the sections of unchosen components disabled; the
    // frame wires and shows it.
    virtual std::unique_ptr<ui::Progress> openWindow(const std::string& path,
                                                     const ComponentChoice& chosen) = 0;
    // The report views, chained, starting at the first chosen component's; with none chosen, at
    // position 0 with the last component's view.
    virtual void showReports(std::optional<session::Kind> first) = 0;
};

struct CompleteCheck {
    session::StoreContext store;
    session::Settings& settings; // the backup copies, for the fall-back
    CompleteCheckWindows& windows;
    const session::KindEntryPointTable& entryPoints;
    ui::WindowHooks hooks = {};
};

enum class CompleteCheckEnd {
    NotChosen,   // the dialog was cancelled
    Refused,     // the fall-back ended the check
    NotSelected, // the scan selection was cancelled
    NotOpened,   // no install folder to keep the reports in; the user has been told
    Cancelled,   // Cancel during a component or in the final wait: the reports are gone
    ReportShown  // View Report
};

CompleteCheckEnd CheckCompleteSystemDatabase(const CompleteCheck& check);

} // namespace completesystem
