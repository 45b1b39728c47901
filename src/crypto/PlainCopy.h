#pragma once

#include "crypto/EncryptedFile.h"
#include "crypto/FileDigest.h"
#include "platform/SafeFile.h"
#include "platform/WritebackBehind.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace crypto {

// A plain copy of a stored file. It lives in memory (an anonymous file, never linked into a
// folder) unless its size forbids; then it is a private file at its disk name (0600,
// O_EXCL|O_NOFOLLOW, a stale copy of ours wiped first). Whatever way its owner leaves, the copy is
// wiped: a file on disk is overwritten and synced before it is deleted, never only unlinked.
class PlainCopy {
public:
    // A new, empty copy for about expectedSize bytes: in memory when that fits under memoryLimit,
    // otherwise on disk at diskName. A copy in memory that grows past the limit moves to disk.
    // Throws platform::FileError.
    static PlainCopy Create(std::string diskName, uint64_t expectedSize,
                            uint64_t memoryLimit = MemoryLimit());
    // A new, empty copy on disk, for the callers that hand a path to others.
    static PlainCopy OnDisk(std::string diskName);
    // The largest copy kept in memory: a quarter of the memory available now.
    static uint64_t MemoryLimit();

    PlainCopy(PlainCopy&& other) noexcept;
    PlainCopy& operator=(PlainCopy&& other) noexcept;
    PlainCopy(const PlainCopy&) = delete;
    PlainCopy& operator=(const PlainCopy&) = delete;
    ~PlainCopy();

    bool onDisk() const { return onDisk_; }
    // The copy's disk name; in memory, the name its errors are reported under.
    const std::string& name() const { return name_; }
    // The descriptor, for reading at offsets; whoever moves its position must not append.
    int fd() const {
        atEnd_ = false; // the next append seeks rather than trust the position
        return fd_.get();
    }
    uint64_t size() const { return size_; }

    void append(std::string_view data);
    ByteSink appender();
    // Cuts the copy back to length bytes (a failed append leaves the last whole line).
    void cutBack(uint64_t length);
    // Replaces the whole content; on disk the old content is wiped first.
    void rewrite(std::string_view text);
    // Positions the descriptor at the start, for a reader that reads it in order.
    int rewound() const;
    std::string readAll() const;

private:
    PlainCopy(std::string name, int fd, bool onDisk, uint64_t memoryLimit);
    void moveToDisk();
    void wipe() noexcept;

    std::string name_;
    platform::UniqueFd fd_;
    bool onDisk_ = false;
    uint64_t memoryLimit_ = 0;
    uint64_t size_ = 0;
    // The descriptor's position is the end, where the last append left it: the next one need
    // not seek first (an add appends a line a file).
    mutable bool atEnd_ = false;
};

// A database's new version, encrypted while its plain copy grows, into a file without a name in
// the folder of the file it will replace: the commit is left only the last block, the sync and the
// rename. Byte for byte what EncryptDatabaseCopy writes of the same copy, with the same seal. The
// encryption, the digest and the writing of what it gives, and the writing of a byte copy run on
// threads of their own, each in order, so the thread that appends goes on with its next lines; a
// failure there is thrown by the next append or by finish.
class EncryptedAsAppended {
public:
    // Starts with what the copy holds now, to be put at target. Nothing where the folder can hold
    // no file without a name. Throws platform::FileError when the copy can't be read or the file
    // written.
    static std::unique_ptr<EncryptedAsAppended> Begin(const std::string& databasePath,
                                                      const PlainCopy& copy, const FileKey& key,
                                                      const std::string& target);
    // The same under the vector given: a list kept beside a database under the index vector. With
    // a copyTarget, every block also goes into a second file without a name beside it, which
    // placeCopy names there: a byte copy written with the file rather than copied from it once it
    // is whole. Only an optimisation: where that file can't be made or written, there is none.
    static std::unique_ptr<EncryptedAsAppended> Begin(const Iv& iv, const PlainCopy& copy,
                                                      const FileKey& key,
                                                      const std::string& target,
                                                      const std::string& copyTarget = {});
    // Drops what is not written yet; the file is never named.
    ~EncryptedAsAppended();
    const std::string& target() const { return file_.path(); }
    // What was appended to the copy. Throws platform::FileError, for this append or one before.
    void append(std::string_view bytes);
    // The same, taking the bytes' own buffer rather than copying them where it can; returns empty
    // room to gather the next bytes in.
    std::string appendTaking(std::string bytes);
    // Waits until the pieces handed on so far are written (the last bytes gathered wait for
    // finish); throws platform::FileError as append does.
    void wait();
    // Ends the encryption and puts the file at the target; returns its seal. Throws
    // platform::FileError with the target as it was.
    std::string finish();
    // After finish, puts the copy, whole, at copyTarget when it was made for that target. False,
    // with nothing named, when there is no such copy. Throws platform::FileError naming
    // copyTarget when it can't be named there.
    bool placeCopy(const std::string& copyTarget);

private:
    struct Stages;
    struct PlainPiece;
    EncryptedAsAppended(platform::UnnamedFile file, const Iv& iv, const FileKey& key);
    // Hands the bytes gathered on to the encryption; the last piece also ends it.
    void handOn(bool last);
    void feed(PlainPiece&& piece);
    // Room for a piece, cleared: one the encryption is done with, when there is one.
    std::string freeRoom();

    platform::UnnamedFile file_;
    std::string pending_; // appended, not yet handed on
    bool finished_ = false;
    std::unique_ptr<Stages> stages_;
};

// The pieces that may be on their way through the threads of every EncryptedAsAppended in the
// process at once, beyond one for each: the writers running side by side share them, and the
// room the pieces go round in.
inline constexpr size_t kSharedPieces = 8;

// The rooms of 2 MiB that the pieces' cipher goes round in, alive in the process now, and the most
// alive at once since the count was last started (AppendedRoomsFromNow).
struct AppendedRooms {
    size_t alive = 0;
    size_t most = 0;
};
AppendedRooms AppendedRoomsNow();
void AppendedRoomsFromNow();

// Creates a plain copy's file on disk: 0600, O_EXCL|O_NOFOLLOW, a stale copy of ours at that name
// wiped first.
platform::UniqueFd CreatePlainCopyFile(const std::string& path);

} // namespace crypto
