#include "filecontents/remove/RemovalRun.h"

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/PreparedCommit.h"
#include "filecontents/select/CriterionLines.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/MountTable.h"
#include "platform/Numbers.h"
#include "platform/OrderedPipeline.h"
#include "platform/RecordText.h"
#include "store/OpenForWork.h"
#include "store/StoredDatabase.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace filecontents {

namespace {

// The database and the stores a removal writes, once the guard has opened them.
struct RemovalTarget {
    store::OpenedDatabase opened;
    crypto::BackupStore store;
};

std::string NoRecordText(const std::string& path) {
    return "The database " + path +
           " has no record in the Database Index.\n\nNo files were removed.";
}

std::string NoBackupNumberText(const std::string& path) {
    return "The Database Index record of " + path +
           " names no backup store.\n\nNo files were removed.";
}

std::string ChangedText(const std::string& path) {
    return path + " database file has been changed and no files can be removed from it!";
}

std::string FailedText(const std::string& path, const std::string& reason) {
    return "No files were removed from " + path + ".\n" + reason;
}

std::string FailedText(const std::string& path, const platform::FileError& error) {
    return FailedText(path, ui::ReasonText(error.causeName(), error.path()));
}

// Opens the database for the removal through the open step: its record with its backup number,
// its seal and, as copy asks, its plain copy to change. Says why not when the removal may not go
// on, which then ends as outcome says (NotRun without entries, else Failed).
std::optional<RemovalTarget> Guard(const RemovalContext& context, RemovalOutcome& outcome,
                                   store::OpenNeeds::Copy copy) {
    outcome = {context.entryCount > 0 ? RemoveEnd::Failed : RemoveEnd::NotRun, 0};
    if (context.entryCount <= 0)
        return std::nullopt;
    ui::Prompter& prompter = context.store.prompter;
    const std::string& path = context.shown.ownPath;
    if (context.shown.isBackupCopy()) // the command has said why (RefusedWhileCopyShown)
        return std::nullopt;
    std::optional<store::OpenedDatabase> opened = store::OpenForWork(
        context.store, path, store::OpenNeeds{.backupNumber = true, .copy = copy},
        [&](store::OpenStop stop, const platform::FileError* error) {
            switch (stop) {
            case store::OpenStop::NoRecord:
                prompter.error(NoRecordText(path));
                break;
            case store::OpenStop::NoBackupNumber:
                prompter.error(NoBackupNumberText(path));
                break;
            case store::OpenStop::SealBroken:
                prompter.warn(ChangedText(path));
                break;
            case store::OpenStop::FileError:
                prompter.error(FailedText(path, *error));
                break;
            case store::OpenStop::NoBackupFolder: // the registry error was shown
            case store::OpenStop::IndexDamaged:   // said, with the offer of its copy
                break;
            }
        });
    if (!opened)
        return std::nullopt;
    crypto::BackupStore backupStore =
        crypto::BackupStoreOf(opened->backupFolder, *opened->backupNumber);
    return RemovalTarget{std::move(*opened), std::move(backupStore)};
}

bool StoreHoldsCopies(const crypto::BackupStore& store) {
    const std::optional<platform::FileFacts> facts = platform::TryStat(store.filePath);
    return facts && facts->size > 0;
}

// The line with its line end, as it stands in text.
std::string_view WholeLine(std::string_view text, const std::vector<std::string_view>& lines,
                           size_t index) {
    const char* end =
        index + 1 < lines.size() ? lines[index + 1].data() : text.data() + text.size();
    return {lines[index].data(), static_cast<size_t>(end - lines[index].data())};
}

// Takes the window down whichever way the removal ends.
class WindowCloser {
public:
    explicit WindowCloser(ui::Progress& window) : window_(window) {}
    WindowCloser(const WindowCloser&) = delete;
    WindowCloser& operator=(const WindowCloser&) = delete;
    ~WindowCloser() { window_.finish(); }

private:
    ui::Progress& window_;
};

// The second bar follows the bytes the rebuild has moved.
crypto::BackupRebuild RebuildShownIn(ui::Progress& window) {
    struct Moved {
        uint64_t total = 0;
        uint64_t done = 0;
    };
    auto moved = std::make_shared<Moved>();
    crypto::BackupRebuild rebuild;
    rebuild.started = [&window, moved](uint64_t total) {
        *moved = {total, 0};
        window.setSecondaryPosition(0);
    };
    rebuild.progress = [&window, moved](uint64_t bytes) {
        moved->done += bytes;
        const uint64_t total = std::max<uint64_t>(moved->total, 1);
        window.setSecondaryPosition(
            static_cast<int64_t>(std::min(moved->done, total) * ui::kProgressUpper / total));
    };
    return rebuild;
}

void TellIfPending(crypto::CommitState state, const std::string& path, ui::Prompter& prompter) {
    if (state == crypto::CommitState::PendingAtNextStart)
        prompter.warn(ui::CompletedAtNextStartText("The removal of files from " + path));
}

// What pass 1 decided and pass 2 did.
struct Passes {
    bool cancelled = false; // in pass 1: nothing is changed
    int64_t removed = 0;
    std::string kept; // the lines left, each with its line end as it stood
    // Paths of removed lines that no kept line lists: their backup copies go.
    std::unordered_set<std::string> gonePaths;
};

// Keeps what a test had to say, for this thread to say it in the order of the lines.
class ToldLater : public ui::Prompter {
public:
    ui::Answer ask(const ui::Message& message) override {
        told.push_back(message);
        return message.defaultAnswer;
    }
    std::vector<ui::Message> told;
};

struct Judgement {
    Verdict verdict = Verdict::NoMatch;
    std::vector<ui::Message> told;
};

// The verdicts of pass 1 as they come in, for the rebuild that moves the kept copies meanwhile,
// behind the last line judged. A copy goes when every line that lists its path is removed, as
// pass 2 decides when no Cancel comes.
class VerdictBoard {
public:
    explicit VerdictBoard(const std::vector<std::string_view>& lines)
        : lines_(lines), removes_(lines.size(), 0) {}

    // From the thread that judges: the line's verdict, shown by the next publish().
    void judged(size_t index, bool removes) { removes_[index] = removes ? 1 : 0; }
    void publish(size_t taken) {
        {
            const std::lock_guard lock(mutex_);
            taken_ = taken;
        }
        changed_.notify_all();
    }
    // No more verdicts come.
    void close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }

    // On the rebuild's thread.
    std::optional<crypto::CopyFate> fateOf(const crypto::BackupIndexEntry& entry) {
        if (linesOf_.empty()) {
            for (size_t i = 0; i < lines_.size(); ++i)
                linesOf_[filecontents::EntryLinePath(lines_[i])].push_back(i);
        }
        const auto listed = linesOf_.find(entry.path);
        std::unique_lock lock(mutex_);
        const size_t last = listed != linesOf_.end() ? listed->second.back() : 0;
        changed_.wait(lock, [&] { return taken_ > last || closed_; });
        if (taken_ <= last)
            return std::nullopt;
        if (listed == linesOf_.end())
            return crypto::CopyFate::Keep;
        const bool allRemoved = std::all_of(listed->second.begin(), listed->second.end(),
                                            [&](size_t line) { return removes_[line] != 0; });
        return allRemoved ? crypto::CopyFate::Drop : crypto::CopyFate::Keep;
    }

private:
    const std::vector<std::string_view>& lines_;
    std::vector<char> removes_; // written before publish() shows them
    std::unordered_map<std::string, std::vector<size_t>> linesOf_; // the rebuild's own
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t taken_ = 0;
    bool closed_ = false;
};

// The rebuild moving kept copies while pass 1 judges; the board closes before the rebuild stops,
// so that it never waits for a verdict that will not come.
struct RebuildDuringPasses {
    explicit RebuildDuringPasses(const std::vector<std::string_view>& lines) : board(lines) {}
    RebuildDuringPasses(const RebuildDuringPasses&) = delete;
    RebuildDuringPasses& operator=(const RebuildDuringPasses&) = delete;
    ~RebuildDuringPasses() {
        board.close();
        ahead.reset();
    }
    VerdictBoard board;
    std::shared_ptr<crypto::RebuildAhead> ahead;
};

// Lines are judged in runs of this many, so that a criterion that reads nothing does not pay for
// handing each line to a worker and back.
constexpr size_t kLinesPerJob = 64;

// Pass 1: every line is judged once, by the workers, which read the files a test asks for side by
// side; the verdicts and what the tests had to say come back here in the order of the lines, and
// only this thread shows them. False when cancelled.
bool JudgeLines(const std::vector<std::string_view>& lines, const RemovalCommand& command,
                const CriterionContext& shared, ui::Progress& window, VerdictBoard& board,
                std::vector<bool>& removes, int64_t& matches) {
    platform::OrderedPipeline<size_t, std::vector<Judgement>> judges(
        [&](size_t& first, const platform::StopFlag& stop) {
            ToldLater prompter;
            CriterionContext context = shared;
            context.prompter = &prompter;
            context.cancelled = [&stop] { return stop.load(); };
            std::vector<Judgement> judged;
            for (size_t index = first; index < std::min(first + kLinesPerJob, lines.size());
                 ++index) {
                const std::optional<filecontents::FileContentsEntry> entry =
                    filecontents::ParseEntryLine(lines[index]);
                const ListedLine line{static_cast<int64_t>(index), lines[index],
                                      entry ? &*entry : nullptr};
                const Verdict verdict = command.test(line, context);
                judged.push_back({verdict, std::move(prompter.told)});
                prompter.told.clear();
                if (verdict == Verdict::Cancelled)
                    break;
            }
            return judged;
        });
    size_t fed = 0;
    for (size_t taken = 0; taken < lines.size();) {
        if (fed < lines.size()) {
            while (fed < lines.size() && !judges.full()) {
                judges.feed(fed);
                fed += kLinesPerJob;
            }
            if (fed >= lines.size())
                judges.close();
        }
        const std::optional<std::vector<Judgement>> run =
            judges.take(std::chrono::milliseconds(50));
        for (const Judgement& judged : run ? *run : std::vector<Judgement>{}) {
            for (const ui::Message& message : judged.told)
                shared.prompter->ask(message);
            if (judged.verdict == Verdict::Cancelled || window.checkCancel()) {
                judges.stop();
                return false;
            }
            if (judged.verdict == Verdict::Match) {
                removes[taken] = true;
                window.setText(ui::progress_ids::kFilesLeft, platform::FormatInteger(++matches));
            }
            board.judged(taken, judged.verdict == Verdict::Match);
            ++taken;
        }
        if (run)
            board.publish(taken);
        if (!run && window.checkCancel()) {
            judges.stop();
            return false;
        }
    }
    return true;
}

Passes RunPasses(std::string_view text, const std::vector<std::string_view>& lines,
                 const RemovalCommand& command, const CriterionContext& criterionContext,
                 ui::Progress& window, VerdictBoard& board) {
    using namespace ui::progress_ids;
    Passes passes;
    std::vector<bool> removes(lines.size(), false);
    int64_t matches = 0;
    if (!JudgeLines(lines, command, criterionContext, window, board, removes, matches)) {
        passes.cancelled = true;
        return passes;
    }
    if (matches == 0)
        return passes;

    // Pass 2: the lines decided above leave; after a Cancel the line in hand and every later line
    // stay.
    passes.kept.reserve(text.size());
    int64_t remaining = matches;
    bool stopped = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view whole = WholeLine(text, lines, i);
        if (stopped || !removes[i]) {
            passes.kept += whole;
            stopped = stopped || window.checkCancel();
            continue;
        }
        const std::string path = filecontents::EntryLinePath(lines[i]);
        window.setText(kFilesLeft, platform::FormatInteger(--remaining));
        window.setText(kFile, path);
        window.setFileIcon(path);
        window.setPosition((passes.removed + 1) * ui::kProgressUpper / matches);
        if (window.checkCancel()) {
            stopped = true;
            passes.kept += whole;
            continue;
        }
        ++passes.removed;
        passes.gonePaths.insert(path);
    }
    window.setPosition(ui::kProgressUpper);

    // A path listed twice keeps its copy while one of its lines stays.
    if (!passes.gonePaths.empty()) {
        for (const std::string_view line : platform::SplitLines(passes.kept))
            passes.gonePaths.erase(filecontents::EntryLinePath(line));
    }
    return passes;
}

} // namespace

LineTest EntriesMatching(Criterion criterion, bool modeNow) {
    return [criterion = std::move(criterion), modeNow](const ListedLine& line,
                                                       const CriterionContext& context) {
        if (!line.entry)
            return Verdict::NoMatch;
        return criterion(CandidateOf(*line.entry, modeNow), context);
    };
}

bool MayRemoveFrom(const RemovalContext& context, RemovalOutcome& refused) {
    return Guard(context, refused, store::OpenNeeds::Copy::None).has_value();
}

RemovalOutcome RunRemoval(const RemovalContext& context, const RemovalCommand& command) {
    RemovalOutcome outcome;
    std::optional<RemovalTarget> target = Guard(context, outcome, store::OpenNeeds::Copy::Change);
    if (!target)
        return outcome;

    ui::Prompter& prompter = context.store.prompter;
    const std::string& path = context.shown.ownPath;
    const crypto::DatabaseIndexAccess& index = target->opened.index;
    store::StoredDatabase& opened = *target->opened.stored;
    const std::unique_ptr<ui::Progress> window =
        context.openWindow(std::string(kRemovalWindowTitle) + path);
    const WindowCloser closer(*window);
    const bool holdsCopies = StoreHoldsCopies(target->store);
    if (!holdsCopies)
        window->disableSecondaryBar();
    try {
        const platform::MountTable mounts = platform::MountTable::Load();
        CriterionContext criterionContext;
        criterionContext.prompter = &prompter;
        criterionContext.notifyFailures = true;
        criterionContext.mounts = &mounts;

        const std::string text = opened.readAll();
        const std::vector<std::string_view> lines = platform::SplitLines(text);
        RebuildDuringPasses during(lines);
        if (holdsCopies)
            during.ahead = std::make_shared<crypto::RebuildAhead>(
                crypto::BackupStoreAccess{target->store, context.store.key, nullptr},
                [&board = during.board](size_t, const crypto::BackupIndexEntry& entry) {
                    return board.fateOf(entry);
                });
        Passes passes = RunPasses(text, lines, command, criterionContext, *window, during.board);
        during.board.close();
        if (passes.cancelled) {
            outcome.end = RemoveEnd::Cancelled;
            return outcome;
        }
        outcome.removed = passes.removed;
        if (passes.removed == 0) {
            // Nothing leaves: the database and its store stay, and only the seal and the backup
            // database copy are renewed.
            TellIfPending(store::StoredDatabase::Reseal(index, path, context.copies), path,
                          prompter);
            outcome.end = RemoveEnd::NoneRemoved;
        } else {
            crypto::BackupRebuild rebuild = RebuildShownIn(*window);
            rebuild.ahead = during.ahead;
            rebuild.decide = [gone =
                                  std::move(passes.gonePaths)](const crypto::BackupIndexEntry& e) {
                return gone.count(e.path) != 0 ? crypto::CopyFate::Drop : crypto::CopyFate::Keep;
            };
            crypto::PreparedRebuild storeFiles({target->store, context.store.key, &prompter},
                                               std::move(rebuild));
            opened.rewrite(passes.kept);
            TellIfPending(opened.commit(index, context.copies, &storeFiles), path, prompter);
            outcome.end = RemoveEnd::Removed;
            if (context.refreshList)
                context.refreshList();
        }
    } catch (const platform::FileError& error) {
        prompter.error(FailedText(path, error));
        return outcome;
    } catch (const ui::DamagedFile& damaged) {
        // Its store's index: the store is rebuilt from nothing that does not read whole.
        prompter.error(FailedText(path, damaged.what()));
        return outcome;
    }
    if (command.readyAfter && context.status)
        context.status->endProgress("Ready");
    if (command.summary)
        command.summary(outcome.removed, prompter);
    return outcome;
}

RemovalOutcome RemoveAllFiles(const RemovalContext& context) {
    RemovalOutcome outcome;
    std::optional<RemovalTarget> target = Guard(context, outcome, store::OpenNeeds::Copy::Change);
    if (!target)
        return outcome;

    ui::Prompter& prompter = context.store.prompter;
    const std::string& path = context.shown.ownPath;
    store::StoredDatabase& opened = *target->opened.stored;
    ui::NoStatusBar noStatus;
    ui::StatusBar& status = context.status ? *context.status : noStatus;
    status.beginProgress(kRemovingFilesStatusText, context.entryCount);
    crypto::CommitState state = crypto::CommitState::Stored;
    try {
        // Emptied whatever its files hold: a damaged store never keeps the user in it, and what
        // its damage hid is given up with the rest, which is said.
        std::optional<std::string> damage;
        crypto::BackupRebuild emptying;
        emptying.emptiesStore = true;
        emptying.gaveUp = [&damage](const std::string& text) { damage = text; };
        crypto::PreparedRebuild storeFiles({target->store, context.store.key, &prompter},
                                           std::move(emptying));
        opened.rewrite("");
        state = opened.commit(target->opened.index, context.copies, &storeFiles);
        status.stepProgress(context.entryCount);
        if (damage)
            prompter.warn(*damage + "\n\n" + kDamagedStoreEmptiedText);
    } catch (const platform::FileError& error) {
        status.endProgress("Ready");
        prompter.error(FailedText(path, error));
        return outcome;
    } catch (const ui::DamagedFile& damaged) {
        status.endProgress("Ready");
        prompter.error(FailedText(path, damaged.what()));
        return outcome;
    }
    status.endProgress("Ready");
    TellIfPending(state, path, prompter);
    outcome = {RemoveEnd::Removed, context.entryCount};
    if (context.refreshList)
        context.refreshList();
    prompter.inform(CountText(context.entryCount, " file") +
                    " successfully removed from the database.");
    return outcome;
}

RemovalOutcome RemoveSelectedFiles(const RemovalContext& context,
                                   const std::vector<SelectedRow>& rows) {
    if (context.entryCount <= 0)
        return {};
    if (rows.empty()) {
        context.store.prompter.inform(kSelectFilesFirstText);
        return {};
    }
    std::unordered_map<int64_t, SelectedRow> byLine;
    for (const SelectedRow& row : rows)
        byLine.emplace(row.line, row);
    RemovalCommand command;
    // A row takes its line only while the line still shows what the row showed.
    command.test = [byLine = std::move(byLine)](const ListedLine& line, const CriterionContext&) {
        const auto row = byLine.find(line.number);
        if (row == byLine.end())
            return Verdict::NoMatch;
        const filecontents::FileContentsEntry shown = filecontents::ListedEntryOf(line.text);
        return shown.path == row->second.path && shown.digest == row->second.digest
                   ? Verdict::Match
                   : Verdict::NoMatch;
    };
    command.summary = [](int64_t removed, ui::Prompter& prompter) {
        if (removed >= 1)
            prompter.inform(CountText(removed, " file") +
                            " successfuly removed from the database.");
    };
    return RunRemoval(context, command);
}

} // namespace filecontents
