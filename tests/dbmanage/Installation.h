#pragma once

#include "app/MainFrameState.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

namespace dbmanage_test {

// The lines of a text, owned (a view into a temporary text would dangle).
std::vector<std::string> Lines(const std::string& text);

// A private installation for one test: settings in a temporary store, the backup, schedule and
// database folders, the key and vectors in a frame state, and a scripted prompter.
class Installation {
public:
    Installation();

    std::string backupFolder() const { return root_.path() + "/backup/"; }
    std::string scheduleFolder() const { return root_.path() + "/schedule/"; }
    std::string dbFolder() const { return root_.path() + "/db"; }
    std::string db(const std::string& name) const { return dbFolder() + "/" + name; }
    std::string indexPath() const { return backupFolder() + "Database Index"; }
    std::string schedulePath() const { return scheduleFolder() + "Database Checking Schedule"; }

    void setConfig(const std::string& name, const std::string& text);
    std::string config(const std::string& name);

    std::string indexText();
    void writeIndex(const std::string& text);
    std::string scheduleText();
    void writeSchedule(const std::string& text);
    // The plain lines of a stored database.
    std::string databaseText(const std::string& path);
    void writeDatabase(const std::string& path, const std::string& text);
    std::string backupIndexText(int number);

    // A record as creation writes it, with a fixed time and seal.
    static std::string Record(const std::string& field1, const std::string& kind);

    // Every file below the root, relative to it, sorted.
    std::vector<std::string> files() const;

    MainFrameState frame;
    testsupport::ScriptedPrompter prompter;

private:
    testsupport::ScopedSettings settings_;
    testsupport::TempDir root_;
};

} // namespace dbmanage_test
