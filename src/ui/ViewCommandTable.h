#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The commands one kind of view handles, by command id: filled at start-up by the folders that
// implement them, so a view routes a command by looking it up rather than by a case of its own.
// A command nobody registered stays disabled. Files dropped on the view are routed the same way.
template <class View> class ViewCommandTable {
public:
    struct Command {
        std::function<void(View&)> run;
        // Whether the command is offered on this view; always, when empty.
        std::function<bool(const View&)> enabled = {};
    };

    // A later registration of the same id replaces the earlier one.
    void registerCommand(int id, Command command) { m_commands[id] = std::move(command); }

    bool isEnabled(int id, const View& view) const {
        const Command* command = find(id);
        return command && (!command->enabled || command->enabled(view));
    }

    // Runs the command's handler on the view; false when it is not registered or not enabled.
    bool run(int id, View& view) const {
        if (!isEnabled(id, view))
            return false;
        find(id)->run(view);
        return true;
    }

    // What files dropped on the view do; a later registration replaces the earlier one.
    using Drop = std::function<void(View&, const std::vector<std::string>& paths)>;
    void registerDrop(Drop drop) { m_drop = std::move(drop); }
    // Hands the paths to the drop's handler; false when none is registered.
    bool drop(View& view, const std::vector<std::string>& paths) const {
        if (!m_drop)
            return false;
        m_drop(view, paths);
        return true;
    }

private:
    const Command* find(int id) const {
        const auto found = m_commands.find(id);
        return found == m_commands.end() || !found->second.run ? nullptr : &found->second;
    }

    std::map<int, Command> m_commands;
    Drop m_drop;
};
