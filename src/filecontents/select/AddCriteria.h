#pragma once

#include <cstdint>
#include <string>

// The choices a criteria dialog of the Add menu hands to the add and remove engines. Every dialog
// fills the fields it shows and leaves the others at their defaults, so one type serves all nine.
namespace filecontents {

// The numbers are those the dialogs' radio groups give: -1 while no button is chosen.
enum class SizeTest : int { None = -1, LargerThan = 0, SmallerThan = 1, EqualTo = 2, Between = 3 };
enum class TimeTest : int { None = -1, Before = 0, After = 1, At = 2, Between = 3 };
enum class TimeKind : int { None = -1, Created = 0, Modified = 1 };
// The backup choice of "All Files", for that run alone.
enum class BackupMode : int { None = -1, NoBackup = 0, Backup = 1, EncryptedBackup = 2 };

// A moment as the pickers show it: calendar fields in local time, to the second.
struct LocalMoment {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const LocalMoment&, const LocalMoment&) = default;
};

// The thirteen attribute boxes. An "exact" box matches a file with that attribute alone, a "plus"
// box one that has it among others, and "any" every file.
struct AttributeChoice {
    bool readOnly = false;
    bool archive = false;
    bool hidden = false;
    bool system = false;
    bool readOnlyPlus = false;
    bool archivePlus = false;
    bool hiddenPlus = false;
    bool systemPlus = false;
    bool any = false;
    bool compressed = false;
    bool compressedPlus = false;
    bool encrypted = false;
    bool encryptedPlus = false;

    friend bool operator==(const AttributeChoice&, const AttributeChoice&) = default;
};

struct AddCriteria {
    // As typed: "*" for every file system; the front end normalises and checks it.
    std::string location;
    bool notifyListed = false;     // "Notify if files have been listed previously."
    bool notifyNotAddable = false; // "Notify if files cannot be added."

    // Bounds in bytes, taken by the engines as unsigned 32-bit values (the fields hold digits
    // only); the whole 64-bit size of a file is compared with them.
    SizeTest sizeTest = SizeTest::None;
    int32_t sizeFirst = 0;
    int32_t sizeSecond = 0; // used by Between only

    TimeKind timeKind = TimeKind::None;
    TimeTest timeTest = TimeTest::None;
    LocalMoment firstMoment;
    LocalMoment secondMoment; // used by Between only

    // As typed: empty means files without an extension, "*" any extension.
    std::string extension;

    AttributeChoice attributes;

    // The text a file must contain, as typed, and how to look for it.
    std::string text;
    bool matchCase = false;
    bool wholeWord = false;
    bool textOnly = true; // search only files that hold text alone

    // Abilities: network communication, core system files, cookie index files.
    bool communicate = false;
    bool coreSystem = false;
    bool cookieIndex = false;

    BackupMode backupMode = BackupMode::None;

    friend bool operator==(const AddCriteria&, const AddCriteria&) = default;
};

} // namespace filecontents
