#pragma once

#include <string>

namespace platform {

// A temporary of ours that lies outside the program's folders (a restored copy beside the user's
// file), where start-up can't tell it by its folder: a record in a folder of the program names it
// before it is made, and its identity once it is made, so that a start after a run cut short
// wipes it, and never a file of the user's that merely bears such a name.
class TemporaryRecord {
public:
    // Writes the record naming the temporary at temporaryPath, before it is made. Throws
    // FileError.
    TemporaryRecord(std::string recordPath, const std::string& temporaryPath);
    TemporaryRecord(const TemporaryRecord&) = delete;
    TemporaryRecord& operator=(const TemporaryRecord&) = delete;
    // Removes the record: by now the temporary is gone, or in its place under another name.
    ~TemporaryRecord();

    // The temporary is made and open at fd: its identity goes into the record. Throws FileError.
    void made(int fd);

    // At start: the temporary that a record left by a run cut short names is wiped when the file
    // there is the one recorded (its device and inode, no other name), or, where the run ended
    // before it recorded them, an empty file of ours with no other name; then the record goes.
    // Best effort: what can't be reached stays.
    static void WipeLeftBehind(const std::string& recordPath);

private:
    std::string recordPath_;
    std::string temporaryPath_;
};

} // namespace platform
