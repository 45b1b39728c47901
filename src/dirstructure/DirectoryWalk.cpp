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

    // The file's streams were listed with it, ahead of the visit.
    void file(const platform::WalkEntry& entry) override {
        sink_.file(entry.path);
        if (entry.streams->err != 0)
            sink_.streamsUnreadable(platform::FileError::FromErrno(entry.streams->err, entry.path));
        else
            handOn(entry.path, entry.streams->names);
    }

    // The root's streams first: the root is no line of the folder list, yet its streams are
    // recorded whether or not the drive has folders.
    void driveFinished(const platform::DriveFolders& drive) override {
        streamsOf(drive.rootPath);
        for (const std::string& folder : drive.folders) {
            sink_.folder(folder);
            streamsOf(folder);
        }
    }

private:
    void streamsOf(const std::string& path) {
        try {
            handOn(path, platform::ListNamedStreams(path));
        } catch (const platform::FileError& error) {
            sink_.streamsUnreadable(error);
        }
    }

    void handOn(const std::string& owner, const std::vector<std::string>& names) {
        for (const std::string& name : names)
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
    walk.fileStreams = true;
    return platform::WalkDrives(mounts, walk, visitor);
}

} // namespace dirstructure
