#pragma once

#include "session/KindEntryPoints.h"
#include "ui/HeldWindow.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The components of a complete system after the first (session::Component::runsBeside), each run
// on a thread of its own while the driver runs the first. What each tells the window and the
// prompter is held and handed on at its place in the order, and it stores nothing before then:
// the window, the messages, the stored files and the Database Index come out as when every
// component ran in turn on the driver's thread. No component stores anything while one beside
// still walks, so no walk meets what a store writes (its prepared files, its journal, a report).
namespace completesystem {

// Whether the component of kind runs beside the first.
bool RunsBeside(session::Kind kind);

class ComponentsBeside {
public:
    // Runs the component of kind with the window, prompter and cancel state (its own, held) that
    // it is handed.
    using Run = std::function<void(session::Kind kind, ui::HeldWindow& held,
                                   session::ComponentCancelState& cancel)>;
    // kinds: those to run beside, in the order. None starts before start().
    ComponentsBeside(const std::vector<session::Kind>& kinds, Run run);
    // Those not handed on end as stop says.
    ~ComponentsBeside();
    ComponentsBeside(const ComponentsBeside&) = delete;
    ComponentsBeside& operator=(const ComponentsBeside&) = delete;

    // Starts every one of them; later calls do nothing.
    void start();
    // The turn of the component the driver runs itself, in its cancel state: waits, pumping
    // window, until none of those beside still walks. Until start(), none walks.
    std::function<bool()> driverTurn(ui::Progress& window);
    // Their places in the order, one after another: hands on everything each told, in order, to
    // window and prompter, its turn given, until it ends, and takes what it stored and whether
    // it ended the run into the driver's cancel state; once the run has ended, the rest stop.
    // Rethrows what a component threw, at its place.
    void handOn(ui::Progress& window, ui::Prompter& prompter, session::ComponentCancelState& run);
    // The run ended before their places: they stop, store nothing and tell nothing.
    void stop();

private:
    enum class Walk { NotStarted, Walking, WaitingOnOwner, Done };
    struct Beside {
        session::Kind kind;
        ui::HeldWindow held;
        session::ComponentCancelState cancel;
        std::thread thread;
        Walk walk = Walk::NotStarted;
    };
    // Moves one to walk state and keeps the count of those walking.
    void mark(Beside& one, Walk walk);
    void awaitNoneWalking(const std::function<void()>& pump);

    Run run_;
    std::vector<std::unique_ptr<Beside>> beside_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int walking_ = 0;
    bool started_ = false;
};

} // namespace completesystem
