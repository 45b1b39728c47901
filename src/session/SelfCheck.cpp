/*
 * Compares the program and help files with known MD5 digests, then looks at the install folder's
 * permissions, reporting through the callbacks and result references of its context. RunSelfCheck
 * fixes the order, and both file checks hash through DigestWithStatusProgress. That function
 * leaves the progress showing when it succeeds, so its caller must end it, and takes it down
 * itself when hashing throws.
 */
#include "session/SelfCheck.h"

#include "crypto/FileDigest.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"
#include "session/ConfigValues.h"
#include "ui/PumpPacer.h"
#include "ui/SoundPlayer.h"
#include "ui/StatusBar.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace session {

namespace {

// One step is 640 bytes, and the division rounds down: a file of 6400 bytes has 10 steps, one of
// 6399 has 9, and one under 640 has none.
constexpr uint64_t kBytesPerStep = 64 * 10;
const ui::SoundRequest kAlarm{ui::SoundRequest::Source::Resource, "rml"};

// The first 16 bytes of the digest file (fewer when it is shorter), or nothing when it cannot be
// opened: a FIFO or a device there is never opened, so it cannot hold the check up.
std::optional<std::string> ReadStoredDigest(const std::string& path) {
    try {
        const platform::OpenedFile file = platform::OpenRegularForRead(path);
        std::string stored(crypto::Md5Digest().size(), '\0');
        // Trimming to the bytes really read lets Matches tell a short digest file from a full one
        // by its size.
        stored.resize(platform::ReadFull(file.fd.get(), stored.data(), stored.size(), path));
        return stored;
    } catch (const platform::FileError&) {
        return std::nullopt;
    }
}

bool Matches(const std::string& stored, const crypto::Md5Digest& digest) {
    // The size is compared first, so a short digest never matches and memcmp stays within both
    // buffers.
    return stored.size() == digest.size() &&
           std::memcmp(stored.data(), digest.data(), digest.size()) == 0;
}

void Notify(const SelfCheckContext& context, SelfCheckNotice notice) {
    context.sound.play(kAlarm);
    if (context.showNotice)
        context.showNotice(notice);
}

void CheckProgramFile(const SelfCheckContext& context) {
    const std::optional<std::string> stored =
        ReadStoredDigest(platform::InFolder(context.installFolder, kProgramDigestFileName));
    if (!stored) {
        // Without a stored digest the program is not hashed at all, and selfCheckResult keeps the
        // value the caller gave it.
        Notify(context, SelfCheckNotice::DigestFileMissing);
        return;
    }
    const crypto::Md5Digest digest =
        DigestWithStatusProgress(platform::InFolder(context.installFolder, kProgramFileName),
                                 kProgramCheckText, context.status, context.pump);
    if (Matches(*stored, digest)) {
        context.selfCheckResult = kProgramIntact;
    } else {
        // The result is set before the notice, which is modal, so it already holds while the
        // notice is open.
        context.selfCheckResult = kProgramChanged;
        Notify(context, SelfCheckNotice::ProgramChanged);
    }
}

// Whether something other than a file stands in the help file's place (a FIFO, a symlink, a
// folder): that is not the help file that shipped either.
bool HelpFileReplaced(const platform::FileError& error) {
    if (error.cause() != platform::kCauseInvalidFile)
        return false;
    // The cause alone does not settle it: the path is looked at again, and only something that
    // exists and is not a regular file counts as replaced. A regular file with the same cause
    // stays an error, which CheckHelpFile throws on.
    const std::optional<platform::FileFacts> facts = platform::TryStat(error.path());
    return facts && !facts->isRegular();
}

void CheckHelpFile(const SelfCheckContext& context) {
    try {
        const crypto::Md5Digest digest =
            DigestWithStatusProgress(platform::InFolder(context.installFolder, kHelpFileName),
                                     kHelpCheckText, context.status, context.pump);
        if (digest != context.helpFileDigest)
            Notify(context, SelfCheckNotice::HelpFileChanged);
    } catch (const platform::FileError& error) {
        if (!HelpFileReplaced(error))
            throw;
        Notify(context, SelfCheckNotice::HelpFileChanged);
    }
    // Both a finished hash and a replaced help file end up here. An error that is thrown on skips
    // this line, and StatusProgressEnd has by then ended the progress if it had begun.
    context.status.endProgress("Ready");
}

void CheckFolderPermissions(const SelfCheckContext& context) {
    const FolderPermissionSteps& steps = context.folderPermissions;
    // A file system without ACLs leaves nothing to compare or record, so the flag is set and the
    // other steps are skipped. An absent keepsAcls counts as a file system that keeps them.
    if (steps.keepsAcls && !steps.keepsAcls(context.installFolder)) {
        context.noPersistentAcls = 1;
        return;
    }
    // The order of the tests matters: check must exist before it is called, and recording is
    // offered only when it returns 0.
    if (steps.check && steps.check() == 0 && steps.offerRecording)
        steps.offerRecording();
}

// Takes the status-bar progress down when hashing ends in an error; otherwise its caller does.
class StatusProgressEnd {
public:
    explicit StatusProgressEnd(ui::StatusBar& status) : status_(status) {}
    StatusProgressEnd(const StatusProgressEnd&) = delete;
    StatusProgressEnd& operator=(const StatusProgressEnd&) = delete;
    ~StatusProgressEnd() {
        if (!ended_)
            status_.endProgress("Ready");
    }
    void dismiss() { ended_ = true; }

private:
    ui::StatusBar& status_;
    bool ended_ = false;
};

} // namespace

crypto::Md5Digest DigestWithStatusProgress(const std::string& path, std::string_view text,
                                           ui::StatusBar& status,
                                           const std::function<void()>& pump) {
    const platform::OpenedFile file = platform::OpenRegularForRead(path);
    const int64_t steps = static_cast<int64_t>(file.facts.size / kBytesPerStep);
    status.beginProgress(std::string(text), steps);
    // Created only after beginProgress, so a file that fails to open does not end a progress that
    // never began.
    StatusProgressEnd end(status);

    // The bar follows the bytes read, but is only moved as often as the window is let breathe.
    ui::PumpPacer pacer;
    int64_t stepped = 0;
    const auto moveBar = [&](uint64_t bytesRead) {
        // The cap keeps a file that grows while it is read from pushing the bar past its end. For
        // 2000 bytes there are 3 steps: after 1300 bytes 2 are due, and after 2000 all 3.
        const int64_t due =
            std::min<int64_t>(steps, static_cast<int64_t>(bytesRead / kBytesPerStep));
        // stepped remembers how far the bar has moved, so only the difference is added each time.
        for (; stepped < due; ++stepped)
            status.stepProgress(1);
        if (pump)
            pump();
    };
    const crypto::FileDigest digest =
        crypto::DigestOpenedFile(file, path, crypto::DigestAlgorithm::Md5, [&](uint64_t bytesRead) {
            pacer.pumpIfDue([&] { moveBar(bytesRead); });
            return true;
        });
    // The pacer may have passed over the last blocks, so this call outside it brings the bar up to
    // the final byte count.
    moveBar(digest.bytesDigested);
    // Dismissed only after the last bar move, so a pump that throws there still has the progress
    // taken down.
    end.dismiss();

    crypto::Md5Digest md5{};
    std::copy_n(digest.raw.begin(), md5.size(), md5.begin());
    return md5;
}

void RunSelfCheck(const SelfCheckContext& context) {
    CheckProgramFile(context);
    // The result is drawn before the help file is hashed, so an error in that later step cannot
    // keep it from showing.
    if (context.showResult)
        context.showResult();
    context.status.endProgress("Ready");
    CheckHelpFile(context);
    CheckFolderPermissions(context);
}

} // namespace session
