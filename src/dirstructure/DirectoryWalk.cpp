#include "dirstructure/DirectoryWalk.h"

#include "platform/DriveWalk.h"
#include "platform/NamedStreams.h"

#include <vector>

namespace dirstructure {

namespace {

class StreamingVisitor final : public platform::DriveWalkVisitor {
public:
    explicit StreamingVisitor(DirectoryWalkSink& sink) : sink_(sink) {}

    bool stopRequested() override { return sink_.stopRequested(); }

    void driveStarted(const std::string& mountPoint) override { sink_.driveStarted(mountPoint); }

    void folder(const platform::WalkEntry& entry) override {
        sink_.folderMet(entry.path, entry.facts);
    }

    // Every entry's streams were listed with it, ahead of the visit.
    void file(const platform::WalkEntry& entry) override {
        sink_.file(entry.path);
        handOn(entry.path, *entry.streams);
    }

    // The root's streams first: the root is no line of the folder list, yet its streams are
    // recorded whether or not the drive has folders.
    void driveFinished(const platform::DriveFolders& drive) override {
        try {
            handOn(drive.rootPath, {platform::ListNamedStreams(drive.rootPath), 0});
        } catch (const platform::FileError& error) {
            sink_.streamsUnreadable(error);
        }
        for (size_t i = 0; i < drive.folders.size(); ++i) {
            sink_.folder(drive.folders[i]);
            handOn(drive.folders[i], drive.streams[i]);
        }
    }

private:
    void handOn(const std::string& owner, const platform::ListedStreams& streams) {
        if (streams.err != 0) {
            sink_.streamsUnreadable(platform::FileError::FromErrno(streams.err, owner));
            return;
        }
        for (const std::string& name : streams.names)
            sink_.stream(owner, name);
    }

    DirectoryWalkSink& sink_;
};

} // namespace

bool WalkDirectoryStructure(const platform::MountTable& mounts,
                            const platform::WalkOptions& options, DirectoryWalkSink& sink) {
    StreamingVisitor visitor(sink);
    // Of a file the lists need only its name, that it is no folder, and its streams.
    platform::WalkOptions walk = options;
    walk.fileIdentityOnly = true;
    walk.listStreams = true;
    return platform::WalkDrives(mounts, walk, visitor);
}

} // namespace dirstructure
