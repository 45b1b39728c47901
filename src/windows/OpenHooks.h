#pragma once

#include <functional>
#include <string>

// What the application gives the commands: where opened databases join the recent list, and how
// a help topic is shown. Either may be empty.
struct OpenHooks {
    std::function<void(const std::string& path)> addToRecentList;
    std::function<void(const std::string& topic)> openHelp;
};
