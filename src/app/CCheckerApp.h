#pragma once

#include "crypto/FileKey.h"
#include "database/ShutdownCleanup.h"
#include "frames/KindPlugIn.h"
#include "platform/InstanceLock.h"
#include "session/RecentFileList.h"
#include "session/SelfCheck.h"
#include "ui/FailureText.h"
#include "ui/OperationGuard.h"
#include "ui/SessionPrompter.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CMainFrame;
class CPasswordscreen;
class QtPrompter;
class SessionEndWatcher;
class QWidget;

namespace platform {
class Registry;
}
namespace ui {
class Prompter;
}

// The application object: takes the program from process start to a shown main window (one copy
// at a time, an administrator, the password), keeps the recent-database list, and runs the
// clean-up when the program closes or the session ends.
class CCheckerApp : public QObject {
    Q_OBJECT

public:
    // What start-up uses of the machine, replaceable for tests.
    struct Environment {
        ui::Prompter* prompter = nullptr; // message boxes; null: Qt message boxes
        std::function<bool()> isAdministrator;
        std::string lockFolder;
        // Shows the password screen until it closes; the default runs it modally.
        std::function<void(CPasswordscreen&)> showPasswordScreen;
        std::function<bool(bool enabled)> setBackupPrivilege;
        // Shows a notice of the self-check modally over the owner; without one the main window
        // runs no self-check.
        std::function<void(session::SelfCheckNotice, QWidget* owner)> showSelfCheckNotice;
        // Makes the plug-ins of the kinds, which add the rows and index letters of the kinds
        // written since the program's own: called first thing at start-up, so the password
        // screen reads a Database Index that records a database of any of them.
        std::function<std::vector<frames::KindPlugIn>()> makeKinds = ProgramKinds;

        static Environment Default();
    };

    // How start-up ended.
    enum class Start {
        Run,              // the main window is shown
        EndAtOnce,        // a second copy, or the lock could not be taken
        EndWithoutWindow, // not an administrator, EXIT, or the Database Index unusable
    };

    static constexpr const char* kInstanceLockName =
        "Darirudizi-47e3e628-b79d-7866-d361-3880030e2356";
    static constexpr const char* kAlreadyRunning = "Darirudizi is already running.";
    // Added to the lock failure when the lock folder is not root's own private folder.
    static inline const std::string kUnsafeLockFolder =
        "\n\n" + ui::UnsafeFolderText("someone else could hold the lock") +
        " Darirudizi does not use it; remove it so that Darirudizi can make it again.";
    static constexpr const char* kNotAdministrator =
        "Darirudizi needs to be run from an Administrator account.\n\nIf you require a version "
        "that can be run from other accounts, contact Brackenfold";
    static constexpr const char* kIndexMissing =
        "A vital file required by Darirudizi does not exist!\n\nIt is recommended that you "
        "reinstall Darirudizi: run darirudizi-install --force as root, as the README "
        "describes.\n\nSupport reference code: DBI";
    // A first password is typed twice, so that a typing slip does not become the password.
    static constexpr const char* kConfirmFirstPassword =
        "Darirudizi has no password yet: the password you typed will become its password.\n\n"
        "Type it once more to confirm it.";
    static constexpr const char* kFirstPasswordsDiffer =
        "The two passwords you typed are not the same, so no password has been set.\n\n"
        "Type the new password again, then once more to confirm it.";
    // Heads the damaged files named at a refusal, so that naming them never reads as a welcome.
    static constexpr const char* kPasswordRefused =
        "The password was not accepted. Type it again, or choose EXIT.";

    explicit CCheckerApp(Environment environment = Environment::Default());
    ~CCheckerApp() override;

    // The plug-ins of every kind the program has, registered in the main window in this order.
    static std::vector<frames::KindPlugIn> ProgramKinds();

    // The command line after the program's name as it was given, taken before QApplication
    // removes the arguments Qt consumes (-platform, -display, -style, ...): those still make a
    // background start.
    static QStringList CommandLine(int argc, char** argv);

    // arguments: the command line after the program's name (CommandLine); any argument at all
    // makes a background start.
    Start InitInstance(const QStringList& arguments);

    // The password test of the key in m_FileKey; sets m_bPasswordAccepted.
    void LoadDatabaseIndexForPassword();
    void DeriveIndexIv();
    void DeriveRecentListIv();

    CMainFrame* mainFrame() const { return m_frame.get(); }
    const session::RecentFileList& recentFileList() const { return m_recentList; }

    // The recent-database list. Entries are plain paths in memory and encrypted only in the store.
    void AddToRecentFileList(const std::string& path);
    void RemoveRecentFile(const std::string& path);
    void ResizeRecentFileList(size_t length);
    void ResetRecentFileList();
    void SaveRecentFileList();
    void OnOpenRecentDatabase(int commandId);
    // Opens a database by its path as the Open command does; the idle view's by default.
    void SetDatabaseOpener(std::function<void(const std::string& path)> opener) {
        m_databaseOpener = std::move(opener);
    }

    void OnAboutBox();
    // Shows a help topic (empty: the main page) over the given window.
    void OpenHelp(QWidget* owner, const std::string& topic);

    // The clean-up of closing and of the end of the session; true when it ran now.
    bool RunShutdownCleanup();

    int m_bPasswordAccepted = 0;
    crypto::Iv m_IndexIv{};
    crypto::Iv m_RecentListIv{};
    crypto::FileKey m_FileKey{};
    int m_bBackgroundStart = 0;

private:
    enum class IndexState {
        Accepted,
        FirstStart,
        Rejected,
        Missing,
        Unreadable,
        Damaged,     // the copy is whole
        BothDamaged, // the index and its copy, but records that read whole show the key is right
    };

    bool completePendingCommit(const crypto::InstallationPaths& folders);
    bool runPasswordLoop(CPasswordscreen& screen);
    bool confirmFirstPassword(std::optional<crypto::FileKey>& firstEntry);
    IndexState testKey();
    // Names the damaged files in use that a test of the password found, each once per start.
    void nameDamagedFiles(const std::string& sentences, bool refused);
    // Offers to put the last good copy back in place of a damaged Database Index.
    bool putBackIndexCopy();
    // Offers to keep the records that read whole when the index and its copy are both damaged.
    bool keepWholeIndexRecords();
    // Writes the password proof under the key just proved, where it does not open under it yet.
    void keepPasswordProof();
    void handOverKey();
    void loadRecentList(bool afterReset);
    void decryptRecentEntries();
    void showRecentList();
    void markProgramFolders();
    void writeProgramIcon(const std::string& path);
    void connectFrame();
    void onSessionEnding();
    database::CleanupFolders readCleanupFolders();
    ui::Prompter& prompter() const { return *m_sessionPrompter; }

    Environment m_environment;
    std::unique_ptr<QtPrompter> m_ownPrompter;
    ui::Prompter* m_prompter = nullptr; // the frame's, which ends its session on its own
    // Start-up's messages: once the session ends before the frame exists, answered as closed.
    ui::OperationGuard m_startUpSession;
    std::unique_ptr<ui::SessionPrompter> m_sessionPrompter;
    std::unique_ptr<platform::Registry> m_registry;
    std::optional<platform::InstanceLock> m_instanceLock;
    std::unique_ptr<SessionEndWatcher> m_sessionWatcher;
    QPointer<CPasswordscreen> m_passwordScreen;
    std::vector<frames::KindPlugIn> m_kinds;
    std::unique_ptr<CMainFrame> m_frame;
    session::RecentFileList m_recentList;
    bool m_recentEntriesToDecrypt = false;
    std::string m_indexProblem; // what is wrong with the Database Index, for the user
    std::set<std::string> m_damagedFilesNamed; // the sentences said at this start
    bool m_sessionEnding = false;
    std::function<void(const std::string&)> m_databaseOpener;
    database::ShutdownCleanup m_cleanup;
};
