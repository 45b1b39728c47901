#pragma once

#include "session/KindEntryPoints.h"
#include "ui/HeldWindow.h"

#include <functional>
#include <thread>

// The components of a complete system that read no drive (session::Component::besideTheWalks),
// run on a thread of their own while the driver walks the drives with the others. What they tell
// the window and the prompter is held and handed on at their place in the order, and they store
// nothing before it: the window, the messages, the stored files and the Database Index come out
// as when every component ran in turn on the driver's thread.
namespace completesystem {

// Whether the component of kind runs beside the walks.
bool RunsBeside(session::Kind kind);

class ComponentsBeside {
public:
    // Runs each component beside the walks that run chooses, in order, with the context's
    // window, prompter and cancel state (their own, held) that it is handed; returns at once.
    using Run = std::function<void(ui::HeldWindow& held, session::ComponentCancelState& cancel)>;
    explicit ComponentsBeside(Run run);
    // A run left without handOn ends as stop says.
    ~ComponentsBeside();
    ComponentsBeside(const ComponentsBeside&) = delete;
    ComponentsBeside& operator=(const ComponentsBeside&) = delete;

    // Their place in the order: hands on everything they told, in order, to window and prompter,
    // their turns given, until they end, and takes what they stored and whether they ended the
    // run into the driver's cancel state. Rethrows what a component threw, at that place.
    void handOn(ui::Progress& window, ui::Prompter& prompter, session::ComponentCancelState& run);
    // The run ended before their place: they stop, store nothing and tell nothing.
    void stop();

private:
    ui::HeldWindow held_;
    session::ComponentCancelState cancel_;
    std::thread thread_;
};

} // namespace completesystem
