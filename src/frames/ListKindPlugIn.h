#pragma once

#include "frames/CheckFrame.h"
#include "frames/FilledCreation.h"
#include "frames/FrameCheckWindows.h"
#include "frames/KindPassEntries.h"
#include "frames/KindPlugIn.h"
#include "frames/ReportWriter.h"
#include "schedule/ComparisonPass.h"
#include "ui/Progress.h"
#include "windows/KindHost.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

// The plug-in of a kind whose work is one comparison of its database with the machine as it is
// now and one creation that lists the machine: the directory structure, the permissions, the
// registry and the services. The kind states its windows, formats and factories in a
// ListKindWork; ListKindPlugIn makes its standalone check, its creation (of a database of its own
// and of its component), its component check and its scheduled passes from them, so the kind
// writes no frame code.
namespace frames {

namespace detail {
template <class Change> Change ChangeOf(const store::Comparison<Change>&);
} // namespace detail

// Check: one run's comparison over the machine as it is now, with what it shows in the window the
// frame hands over: its members `comparison` (a store::Comparison) and `show` (a ui::WindowShow),
// with whatever they read. View: what a creation reads of the machine before its window opens.
template <class Check, class View> struct ListKindWork {
    using Compare = std::remove_cvref_t<decltype(std::declval<Check&>().comparison)>;
    using Change = decltype(detail::ChangeOf(std::declval<Compare&>()));

    session::Kind kind;

    // The check window, of the standalone check and of the window pass.
    KindWindow checkWindow;
    // The comparison over the machine as it is now, made before the database is chosen; run
    // outlives it, so it may hold run's parts.
    std::function<std::unique_ptr<Check>(const KindRun& run)> compare;
    // How the standalone check writes its report.
    ReportFormat<Change> report = {};
    // In place of compare and report in the standalone check, where its report is more than the
    // comparison's changes (the registry pairs its records once they are all written).
    std::function<std::unique_ptr<ComparisonRun>(const KindRun& run)> reportRun = {};
    // How a scheduled pass logs it.
    schedule::LogFormat<Change, Compare> log;
    // A window pass first opens a second window of the check window's class, under the check
    // window, captioned with this title and the path, whose bar fills once the pass ends; empty:
    // none.
    std::string passOuterTitle = {};

    // The component check of a complete system, in the kind's section of the driver's window, over
    // the machine as a creation reads it (readMachine): a read that fails is told and leaves the
    // component unchecked, the run going on with the next. None for a kind that is no component.
    std::function<void(const KindRun& run, const View& machine,
                       const session::ComponentContext& component)>
        checkComponent = {};

    // The creation: its window, what it reads of the machine first (a read that fails is told and
    // ends the creation; a component check reads the same), and its fill of a database of its own
    // in that window and of the kind's component of a complete system in the driver's (none for a
    // kind that is no component).
    KindWindow creationWindow;
    std::function<View(const KindRun& run)> readMachine;
    std::function<void(const KindRun& run, const View& machine, const std::string& path,
                       ui::Progress& window)>
        createDatabase;
    std::function<void(const KindRun& run, const View& machine,
                       const session::ComponentContext& component)>
        createComponent = {};

    // Makes the kind's report view the one shown for its reports.
    void (*reportView)(ViewFrame& host) = nullptr;
};

namespace detail {

// The machine as the creation of target reads it; nothing once a read that failed was told.
template <class Check, class View>
std::optional<View> ReadForCreation(const ListKindWork<Check, View>& work, const KindRun& run,
                                    const CreationTarget& target) {
    std::optional<View> machine;
    if (!ReadCreationMachine(target, run.store, run.settings,
                             [&] { machine.emplace(work.readMachine(run)); }))
        return std::nullopt;
    return machine;
}

template <class Check, class View>
void RunCheck(const ListKindWork<Check, View>& work, KindHost& host) {
    const KindRun run = KindRunOf(host);
    const KindCheckWindow window = CheckWindowOf(host, work.checkWindow);
    if (work.reportRun) {
        const std::unique_ptr<ComparisonRun> report = work.reportRun(run);
        RunFrameCheck(host, work.kind, *report, window);
        return;
    }
    const std::unique_ptr<Check> check = work.compare(run);
    KindComparisonRun<typename ListKindWork<Check, View>::Change> report(check->comparison,
                                                                         work.report, &check->show);
    RunFrameCheck(host, work.kind, report, window);
}

template <class Check, class View>
void RunLoggedPass(const ListKindWork<Check, View>& work, LoggedPassContext& context,
                   const std::string& path) {
    KindHost& host = context.host;
    const KindRun run = KindRunOf(host);
    const std::unique_ptr<Check> check = work.compare(run);
    KindCheckWindow window = CheckWindowOf(host, work.checkWindow);
    std::unique_ptr<ui::Progress> outer;
    if (!work.passOuterTitle.empty())
        window.open = [&host, &work, &outer, open = window.open](QWidget* owner,
                                                                 const std::string& databasePath) {
            outer =
                OpenKindWindow(host, {.make = work.checkWindow.make, .title = work.passOuterTitle},
                               owner, databasePath);
            ui::ShowWired(*outer, FrameWindowHooks(host));
            return open(owner, databasePath);
        };
    {
        schedule::WindowPassShow show(context.showSetup(window));
        schedule::ComparisonPass<typename ListKindWork<Check, View>::Change> pass(
            work.kind, check->comparison, work.log, show, &check->show);
        context.run(path, pass);
    }
    if (outer) {
        outer->setPosition(ui::kProgressUpper);
        outer->finish();
    }
}

} // namespace detail

template <class Check, class View> KindPlugIn ListKindPlugIn(ListKindWork<Check, View> given) {
    const auto work = std::make_shared<const ListKindWork<Check, View>>(std::move(given));
    KindPlugIn plugIn = {
        .kind = work->kind,
        .reportView = work->reportView,
        .create =
            [work](KindHost& host, const std::string& path) {
                const KindRun run = KindRunOf(host);
                const std::optional<View> machine =
                    detail::ReadForCreation(*work, run, CreationTarget::Database(path, work->kind));
                if (!machine)
                    return;
                const std::unique_ptr<ProgressWindow> window =
                    OpenKindWindow(host, work->creationWindow, &host.ownerWindow(), path);
                window->showProgress();
                work->createDatabase(run, *machine, path, *window);
            },
        .check = [work](KindHost& host) { detail::RunCheck(*work, host); },
        .passes = {.logged =
                       [work](LoggedPassContext& context, const std::string& path) {
                           detail::RunLoggedPass(*work, context, path);
                       }},
    };
    // A kind that is no component leaves its component slots empty.
    if (work->createComponent)
        plugIn.componentCreate = [work](KindHost& host,
                                        const session::ComponentContext& component) {
            const KindRun run = KindRunOf(host, component);
            // Without the machine the complete system can't be whole: the run stops.
            if (const std::optional<View> machine = detail::ReadForCreation(
                    *work, run, CreationTarget::Component(component, work->kind)))
                work->createComponent(run, *machine, component);
        };
    if (work->checkComponent)
        plugIn.componentCheck = [work](KindHost& host, const session::ComponentContext& component) {
            const KindRun run = KindRunOf(host, component);
            std::optional<View> machine;
            if (ReadCheckMachine(run.store, [&] { machine.emplace(work->readMachine(run)); }))
                work->checkComponent(run, *machine, component);
        };
    return plugIn;
}

} // namespace frames
