#pragma once

// What the tree timing drivers share: a progress window and a prompter nobody looks at, and a
// fresh installation with one empty file-contents database.

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/FileKey.h"
#include "crypto/StorePaths.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"

#include <filesystem>
#include <string>

namespace treebench {

// A window nobody looks at: it never cancels and always proceeds.
class SilentProgress : public ui::Progress {
public:
    void setText(int, const std::string&) override {}
    void setFileIcon(const std::string&) override {}
    void setStatusIcon(StatusIcon) override {}
    void setRange(int64_t, int64_t) override {}
    void setStep(int64_t) override {}
    void setPosition(int64_t) override {}
    void offsetPosition(int64_t) override {}
    void stepIt() override {}
    void setSecondaryPosition(int64_t) override {}
    void offsetSecondaryPosition(int64_t) override {}
    void pump() override {}
    bool checkCancel() override { return false; }
    bool checkProceed() override { return true; }
    void enableOk(bool) override {}
    void enableProceed(bool) override {}
    bool waitForAnswer() override { return true; }
    void finish() override {}
};

class CountingPrompter : public ui::Prompter {
public:
    ui::Answer ask(const ui::Message& message) override {
        ++shown;
        last = message.text;
        return message.defaultAnswer;
    }
    int shown = 0;
    std::string last;
};

struct Installation {
    std::string backupFolder;
    std::string database;
};

inline Installation MakeInstallation(const std::string& dir, const crypto::FileKey& key,
                                     char digit) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/backup");
    Installation inst{dir + "/backup", dir + "/Bench.dat"};
    const int64_t number = crypto::CreateBackupStore(inst.backupFolder, 1);
    crypto::EncryptFromMemory(inst.database, "", key, crypto::DatabaseIv(inst.database));
    const std::string record = crypto::FormatDatabaseIndexRecord(
        inst.database, digit, std::to_string(number), {}, crypto::SealOfFile(inst.database));
    crypto::EncryptFromMemory(inst.backupFolder + "/Database Index", record, key,
                              crypto::IndexIv());
    return inst;
}

inline const char* AlgorithmName(char digit) {
    switch (digit) {
    case '0':
        return "md5";
    case '1':
        return "sha1";
    case '2':
        return "sha256";
    default:
        return "sha512";
    }
}

} // namespace treebench
