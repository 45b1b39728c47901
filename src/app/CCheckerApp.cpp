#include "app/CCheckerApp.h"

#include "app/CAboutbox.h"
#include "app/CAppcheckchanged.h"
#include "app/CAppcheckmissing.h"
#include "app/CHelpcheck.h"
#include "app/CMainFrame.h"
#include "app/CPasswordscreen.h"
#include "app/FolderPermissionsCommands.h"
#include "app/SessionEndWatcher.h"
#include "app/ShellArtwork.h"
#include "app/VIVerozave.h"
#include "completesystem/CompleteSystemCreationEntries.h"
#include "crypto/BackupStore.h"
#include "crypto/BroughtUp.h"
#include "crypto/EncryptedString.h"
#include "crypto/PasswordProof.h"
#include "crypto/PreparedCommit.h"
#include "crypto/StorePaths.h"
#include "database/DatabaseCommands.h"
#include "database/UnfinishedCreation.h"
#include "dirstructure/DirectoryKindEntries.h"
#include "filecontents/check/FileContentsKindEntries.h"
#include "filecontents/list/ListviewCommands.h"
#include "frames/KindPlugIn.h"
#include "permissions/PermissionsKindEntries.h"
#include "platform/AclEntries.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/Numbers.h"
#include "platform/Privileges.h"
#include "platform/RecordText.h"
#include "platform/Registry.h"
#include "platform/SafeFile.h"
#include "registry/RegistryKindEntries.h"
#include "schedule/EarlierBuildTexts.h"
#include "schedule/StoredFilesInUse.h"
#include "services/ServicesKindEntries.h"
#include "session/ConfigValues.h"
#include "session/FolderIcons.h"
#include "session/PasswordCheck.h"
#include "session/RecentListStore.h"
#include "session/RegistrySettings.h"
#include "store/BringUpEarlierFiles.h"
#include "store/DatabaseAccess.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"
#include "windows/CHelpWindow.h"
#include "windows/QtPrompter.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDialog>
#include <QPixmap>
#include <QUrl>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* kPasswordScreenTopic = "passwordscreen.html";

void ShowSelfCheckNotice(session::SelfCheckNotice notice, QWidget* owner) {
    switch (notice) {
    case session::SelfCheckNotice::DigestFileMissing:
        CAppcheckmissing(owner).exec();
        break;
    case session::SelfCheckNotice::ProgramChanged:
        CAppcheckchanged(owner).exec();
        break;
    case session::SelfCheckNotice::HelpFileChanged:
        CHelpcheck(owner).exec();
        break;
    }
}

void Erase(void* data, size_t size) {
    explicit_bzero(data, size);
}

// Every word start-up says of a commit of stored files that a run left half done names it so.
constexpr const char* kChangeLeftUnderWay =
    "the change to its stored files that was under way when it last ended";
// Of a password change, the user must learn which password now opens the files.
// Start-up converts an earlier build's files on its own: no change of the user's was under way.
constexpr const char* kConversionLeftUnfinished =
    "the one-time conversion of the names an earlier version stored";
constexpr const char* kPasswordChangeLeftUnderWay =
    "the password change that was under way when it last ended";

} // namespace

CCheckerApp::Environment CCheckerApp::Environment::Default() {
    Environment environment;
    environment.isAdministrator = platform::IsAdministrator;
    environment.lockFolder = platform::InstanceLock::DefaultFolder();
    environment.showPasswordScreen = [](CPasswordscreen& screen) { screen.exec(); };
    environment.setBackupPrivilege = platform::SetBackupPrivilege;
    environment.showSelfCheckNotice = ShowSelfCheckNotice;
    return environment;
}

CCheckerApp::CCheckerApp(Environment environment)
    : m_environment(std::move(environment)), m_registry(std::make_unique<platform::Registry>()),
      m_cleanup({[this] { SaveRecentFileList(); }, [this] { return readCleanupFolders(); },
                 [this] { return m_frame ? m_frame->state().m_databasePath : std::string(); },
                 [this] {
                     if (m_environment.setBackupPrivilege)
                         m_environment.setBackupPrivilege(false);
                 }}) {
    m_prompter = m_environment.prompter;
    if (!m_prompter) {
        m_ownPrompter = std::make_unique<QtPrompter>();
        m_prompter = m_ownPrompter.get();
    }
    m_sessionPrompter = std::make_unique<ui::SessionPrompter>(*m_prompter, m_startUpSession);
}

CCheckerApp::~CCheckerApp() {
    Erase(m_FileKey.data(), m_FileKey.size());
    // The frame's close handler refers to this object; the frame goes first.
    m_frame.reset();
}

QStringList CCheckerApp::CommandLine(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

std::vector<frames::KindPlugIn> CCheckerApp::ProgramKinds() {
    return {filecontents::PlugIn(), dirstructure::PlugIn(), permissions::PlugIn(),
            registry::PlugIn(),     services::PlugIn(),     completesystem::PlugIn()};
}

CCheckerApp::Start CCheckerApp::InitInstance(const QStringList& arguments) {
    // Before anything reads a stored file: a kind written since the program's own adds its row
    // and its index letter as it makes its plug-in.
    if (m_environment.makeKinds)
        m_kinds = m_environment.makeKinds();

    // One copy per user.
    try {
        m_instanceLock =
            platform::InstanceLock::TryAcquire(m_environment.lockFolder, kInstanceLockName);
    } catch (const platform::FileError& error) {
        std::string text = "Darirudizi can't make sure that it runs only once:\n\n" + error.path() +
                           "\n\n" + ui::ReasonText(error.causeName());
        if (error.cause() == platform::kCauseInvalidFile)
            text += kUnsafeLockFolder;
        prompter().error(text);
        return Start::EndAtOnce;
    }
    if (!m_instanceLock) {
        prompter().inform(kAlreadyRunning);
        return Start::EndAtOnce;
    }

    // The operating-system profile is fixed (the newest); nothing is asked.
    if (m_environment.isAdministrator && !m_environment.isAdministrator()) {
        prompter().inform(kNotAdministrator);
        return Start::EndWithoutWindow;
    }

    m_sessionWatcher = std::make_unique<SessionEndWatcher>();
    connect(m_sessionWatcher.get(), &SessionEndWatcher::sessionEnding, this,
            &CCheckerApp::onSessionEnding);

    // Whatever a run that never reached its clean-up left in the clear goes before anything is
    // decrypted again, and a commit of stored files cut short (a password change, an update of
    // a database) is finished or undone before the password is tested against the files it was
    // rewriting.
    const crypto::InstallationPaths folders = readCleanupFolders();
    database::WipeStaleWorkingCopies(folders);
    if (!completePendingCommit(folders))
        return Start::EndWithoutWindow;
    // Before this build writes a stored text: what was written before it may be an earlier
    // build's.
    schedule::LeaveEarlierBuildMark(folders);

    CPasswordscreen screen({m_sessionPrompter.get(),
                            [this] { return session::ReadInstallationFolders(prompter()); },
                            [this](QWidget* owner) { OpenHelp(owner, kPasswordScreenTopic); }});
    m_passwordScreen = &screen;
    const bool accepted = runPasswordLoop(screen);
    m_passwordScreen = nullptr;
    if (!accepted || m_sessionEnding)
        return Start::EndWithoutWindow;
    // Before anything else writes: what an earlier build left unsealed is sealed (or named) once.
    store::BringUpEarlierFilesOnce(folders, m_FileKey, prompter());
    schedule::ConvertEarlierBuildTexts(folders, m_FileKey);
    // An add that a crash cut short left its copies behind the end its store's seal gives.
    if (!folders.backupFolder.empty())
        crypto::CutUnfinishedAdds(folders.backupFolder, m_FileKey);
    // With the index open, the working copies that a run which never reached its clean-up left of
    // any registered database go too, and a complete system whose creation it cut short, which
    // can't be checked, goes on the user's word.
    if (!folders.backupFolder.empty()) {
        session::RegistrySettings settings(prompter());
        const crypto::DatabaseIndexAccess index{
            crypto::DatabaseIndexPath(folders), m_FileKey, m_IndexIv,
            crypto::StoreCall{crypto::MissingInput::Silent, {}, nullptr, nullptr}};
        database::WipeRegisteredWorkingCopies(index, store::ReadBackupCopySettings(settings));
        database::OfferToRemoveUnfinishedCreations(index, {m_FileKey, m_IndexIv, prompter()},
                                                   settings);
    }

    if (screen.m_bReset)
        ResetRecentFileList();
    DeriveRecentListIv();
    m_bBackgroundStart = arguments.isEmpty() ? 0 : 1;
    loadRecentList(screen.m_bReset != 0);
    if (m_sessionEnding)
        return Start::EndWithoutWindow; // ended while a message of the steps above was open

    m_frame = std::make_unique<CMainFrame>(m_prompter, m_bBackgroundStart != 0);
    if (m_ownPrompter)
        m_ownPrompter->setParent(m_frame.get());
    handOverKey();
    // In any order: the complete system's create and check are offered once every component's
    // creation and check are registered. Before the frame's commands are connected, so the Help
    // menu's quick start of every kind's mode is.
    for (const frames::KindPlugIn& kind : m_kinds)
        frames::RegisterKind(*m_frame, kind);
    connectFrame();
    if (m_environment.showSelfCheckNotice)
        m_frame->SetSelfCheckNotices([this](session::SelfCheckNotice notice) {
            m_environment.showSelfCheckNotice(notice, m_frame.get());
        });
    m_frame->SetFolderPermissionSteps(
        {.keepsAcls = platform::KeepsAcls,
         .check = [this] { return folderpermissions::CheckFolderPermissions(*m_frame); },
         .offerRecording = [this] { folderpermissions::OfferFolderPermissions(*m_frame); }});
    m_frame->showMaximized();

    if (m_recentEntriesToDecrypt)
        decryptRecentEntries();
    showRecentList();
    markProgramFolders();
    if (m_environment.setBackupPrivilege)
        m_environment.setBackupPrivilege(true);
    return Start::Run;
}

bool CCheckerApp::completePendingCommit(const crypto::InstallationPaths& folders) {
    if (folders.backupFolder.empty())
        return true; // no journal can be found; the index test below reports the folder
    const auto finished = [this](const char* change, const char* outcome) {
        prompter().inform(std::string("Darirudizi has finished ") + change + ": " + outcome + ".");
    };
    const auto undone = [this](const char* change, const char* outcome) {
        prompter().warn(std::string("Darirudizi has undone ") + change +
                        ", as it had not been written whole: " + outcome + ".");
    };
    const char* const leftUnfinished = crypto::ConversionLeftUnfinished(folders.backupFolder)
                                           ? kConversionLeftUnfinished
                                           : kChangeLeftUnderWay;
    try {
        switch (crypto::CompletePendingCommit(folders)) {
        case crypto::PendingCommit::None:
            break;
        case crypto::PendingCommit::Completed:
            finished(kChangeLeftUnderWay, "its new files are in place");
            break;
        case crypto::PendingCommit::RolledBack:
            undone(kChangeLeftUnderWay, "the files are as they were before it");
            break;
        case crypto::PendingCommit::PasswordChangeCompleted:
            finished(kPasswordChangeLeftUnderWay, "the new password is now the one in force");
            break;
        case crypto::PendingCommit::PasswordChangeRolledBack:
            undone(kPasswordChangeLeftUnderWay, "the old password is still the one in force");
            break;
        }
        return true;
    } catch (const platform::FileError& error) {
        prompter().error(std::string("Darirudizi could not finish ") + leftUnfinished + ":\n\n" +
                         error.path() + "\n\n" + ui::ReasonText(error.causeName()) +
                         "\n\nThe new files are kept and go into place at the next start. "
                         "Darirudizi will close; start it again once the file can be reached.");
        return false;
    } catch (const ui::DamagedFile& damaged) {
        // Which files were to take their new versions is unknown: none is renamed or removed.
        prompter().error(std::string(damaged.what()) + "\n\nIt names " + leftUnfinished +
                         ", so Darirudizi can't tell whether to finish that change or undo it. "
                         "Every file is kept as it is, the journal too. Darirudizi will close.");
        return false;
    }
}

bool CCheckerApp::runPasswordLoop(CPasswordscreen& screen) {
    m_bPasswordAccepted = 0;
    DeriveIndexIv();
    std::optional<crypto::FileKey> firstEntry; // the first of the two entries of a first password
    for (;;) {
        if (m_sessionEnding)
            return false; // ended while a question of the last round was open
        screen.ClearPassword();
        m_environment.showPasswordScreen(screen);
        if (screen.m_bExit || m_sessionEnding)
            return false;
        m_FileKey = crypto::DeriveFileKey(screen.password());
        screen.ClearPassword();
        const IndexState state = testKey();
        if (state != IndexState::FirstStart && firstEntry) {
            Erase(firstEntry->data(), firstEntry->size());
            firstEntry.reset();
        }
        switch (state) {
        case IndexState::Accepted:
            switch (openIndexUnderKey()) {
            case IndexOpening::Open:
                keepPasswordProof();
                m_bPasswordAccepted = 1;
                return true;
            case IndexOpening::Declined:
                Erase(m_FileKey.data(), m_FileKey.size());
                break;
            case IndexOpening::Closes:
                Erase(m_FileKey.data(), m_FileKey.size());
                return false;
            }
            break;
        case IndexState::FirstStart:
            if (confirmFirstPassword(firstEntry)) {
                // From now on this password is the one: the proof says so.
                keepPasswordProof();
                m_bPasswordAccepted = 1;
                return true;
            }
            break;
        case IndexState::Rejected:
            m_bPasswordAccepted = 0;
            Erase(m_FileKey.data(), m_FileKey.size());
            break;
        case IndexState::Missing:
            Erase(m_FileKey.data(), m_FileKey.size());
            prompter().error(kIndexMissing);
            return false;
        case IndexState::Unreadable:
        case IndexState::ProofDamaged:
            Erase(m_FileKey.data(), m_FileKey.size());
            prompter().error(m_indexProblem);
            return false;
        }
    }
}

// The key of a first password is taken once the same password has been typed twice; until then
// the first entry's key is kept and the key just typed is erased.
bool CCheckerApp::confirmFirstPassword(std::optional<crypto::FileKey>& firstEntry) {
    if (!firstEntry) {
        firstEntry = m_FileKey;
        Erase(m_FileKey.data(), m_FileKey.size());
        prompter().inform(kConfirmFirstPassword);
        return false;
    }
    const bool same = *firstEntry == m_FileKey;
    Erase(firstEntry->data(), firstEntry->size());
    firstEntry.reset();
    if (same)
        return true;
    Erase(m_FileKey.data(), m_FileKey.size());
    prompter().warn(kFirstPasswordsDiffer);
    return false;
}

CCheckerApp::IndexState CCheckerApp::testKey() {
    const auto backupFolder = session::ReadFolderValue(session::Folder::BackupFiles, prompter());
    if (!backupFolder)
        return IndexState::Missing;
    const std::string indexPath = crypto::InFolder(*backupFolder, crypto::kDatabaseIndexName);
    const session::PasswordTestResult result = session::TestPasswordKey(
        indexPath, m_FileKey, m_IndexIv,
        [this] {
            const auto folders = session::ReadInstallationFolders(prompter());
            return folders ? schedule::StoredFilesInUse(*folders)
                           : std::vector<session::KeyedFile>{};
        },
        broughtUp());
    switch (result.verdict) {
    case session::PasswordVerdict::Accepted:
        // Files in use that the proved key does not open are damaged: named, not a lock-out.
        nameDamagedFiles(result.reason, false);
        return IndexState::Accepted;
    case session::PasswordVerdict::FirstStart:
        return IndexState::FirstStart;
    case session::PasswordVerdict::Rejected:
        // A file in use that no key opens may be why the right password is refused: named.
        nameDamagedFiles(result.reason, true);
        return IndexState::Rejected;
    case session::PasswordVerdict::IndexMissing:
        return IndexState::Missing;
    case session::PasswordVerdict::IndexUnreadable:
        m_indexProblem = result.reason;
        return IndexState::Unreadable;
    case session::PasswordVerdict::ProofDamaged:
        break;
    }
    m_indexProblem = result.reason;
    return IndexState::ProofDamaged;
}

// After this build's bring-up (or where its mark is damaged), a missing proof is damage, never a
// sign of age. Its mark is not all that tells: so does the installation's identity, which the
// first proof of this build makes beside it (PasswordCheck.h).
bool CCheckerApp::broughtUp() {
    return crypto::BroughtUp(readCleanupFolders()).state != crypto::BringUpState::NotYet;
}

// A password typed again, or taken after a refusal, names no file twice. The record of the
// folder's permissions is left to the start's own step that reads it, which names it with what
// follows (the window whose OK records the folder anew), wherever that step can come: once a
// password is taken, or where a proof can still let the right one in. Without a proof, a record
// that opens under no key keeps every password out, so the refusal names it.
void CCheckerApp::nameDamagedFiles(const std::string& sentences, bool refused) {
    if (sentences.empty())
        return;
    std::string namedLater;
    if (const auto folders = session::ReadInstallationFolders(prompter());
        folders && platform::KeepsAcls(folders->installFolder) &&
        (!refused || proofCanLetIn(crypto::DatabaseIndexPath(*folders))))
        namedLater = ui::DamagedFileText(crypto::ProgramPermissionsPath(*folders));
    std::string text;
    for (const std::string_view sentence : platform::SplitLines(sentences))
        if (sentence != namedLater && m_damagedFilesNamed.emplace(sentence).second)
            text += (text.empty() ? "" : "\n") + std::string(sentence);
    if (text.empty())
        return;
    prompter().warn(refused ? std::string(kPasswordRefused) + "\n\n" + text : text);
}

bool CCheckerApp::proofCanLetIn(const std::string& indexPath) {
    try {
        return crypto::ReadPasswordProof(crypto::PasswordProofPath(indexPath)).form ==
               crypto::ProofForm::Sealed;
    } catch (const platform::FileError&) {
        return false;
    }
}

// The key is proved: the index is opened under it, and where it is damaged, what can be done for
// it is offered. A repair proves nothing about the key; the key stays the one proved.
CCheckerApp::IndexOpening CCheckerApp::openIndexUnderKey() {
    const auto backupFolder = session::ReadFolderValue(session::Folder::BackupFiles, prompter());
    if (!backupFolder)
        return IndexOpening::Closes;
    const std::string indexPath = crypto::InFolder(*backupFolder, crypto::kDatabaseIndexName);
    const session::IndexRepair repair =
        session::DatabaseIndexRepairUnder(indexPath, m_FileKey, m_IndexIv);
    switch (repair.offer) {
    case session::IndexRepairOffer::None:
        if (!repair.question.empty())
            prompter().inform(repair.question);
        return IndexOpening::Open;
    case session::IndexRepairOffer::PutBackCopy:
        return session::OfferDatabaseIndexCopy(indexPath, repair, prompter()) &&
                       session::DatabaseIndexRepairUnder(indexPath, m_FileKey, m_IndexIv).offer ==
                           session::IndexRepairOffer::None
                   ? IndexOpening::Open
                   : IndexOpening::Declined;
    case session::IndexRepairOffer::KeepWholeRecords:
        // Keeping no record leaves an empty index: the key the damaged one was under stays the
        // key, so every other stored file still opens.
        return session::OfferWholeDatabaseIndexRecords(indexPath, m_FileKey, m_IndexIv, repair,
                                                       prompter(), std::time(nullptr))
                   ? IndexOpening::Open
                   : IndexOpening::Declined;
    case session::IndexRepairOffer::Missing:
        prompter().error(kIndexMissing);
        return IndexOpening::Closes;
    case session::IndexRepairOffer::Unreadable:
    case session::IndexRepairOffer::NotUnderKey:
        break;
    }
    prompter().error(repair.question);
    return IndexOpening::Closes;
}

void CCheckerApp::keepPasswordProof() {
    const auto backupFolder = session::ReadFolderValue(session::Folder::BackupFiles, prompter());
    if (!backupFolder)
        return;
    try {
        session::KeepPasswordProof(crypto::InFolder(*backupFolder, crypto::kDatabaseIndexName),
                                   m_FileKey);
    } catch (const platform::FileError& error) {
        prompter().warn(ui::CouldntText("write", error.path(), error.causeName()));
    } catch (const ui::DamagedFile& damaged) {
        // The installation's identity does not read: it is never replaced by another.
        prompter().warn(damaged.what());
    }
}

void CCheckerApp::LoadDatabaseIndexForPassword() {
    const IndexState state = testKey();
    m_bPasswordAccepted = state == IndexState::Accepted || state == IndexState::FirstStart ? 1 : 0;
}

void CCheckerApp::DeriveIndexIv() {
    m_IndexIv = crypto::IndexIv();
}

void CCheckerApp::DeriveRecentListIv() {
    m_RecentListIv = crypto::RecentListValue();
}

void CCheckerApp::handOverKey() {
    MainFrameState& state = m_frame->state();
    state.m_fileKey = m_FileKey;
    state.m_indexIv = m_IndexIv;
    Erase(m_FileKey.data(), m_FileKey.size());
}

void CCheckerApp::connectFrame() {
    CMainFrame& frame = *m_frame;
    frame.SetCloseHandler([this] { RunShutdownCleanup(); });
    frame.SetCommandHandler(shell::cmd::kAbout, [this] { OnAboutBox(); });
    frame.SetRecentListResizer([this](size_t length) { ResizeRecentFileList(length); });
    for (int i = 0; i < 16; ++i)
        frame.SetCommandHandler(shell::cmd::kRecentFile1 + i,
                                [this, i] { OnOpenRecentDatabase(shell::cmd::kRecentFile1 + i); });
    frame.SetCommandHandler(shell::cmd::kProgramHelp, [this] { OpenHelp(m_frame.get(), {}); });
    for (const shell::Mode& mode : shell::Modes())
        frame.SetCommandHandler(
            mode.quickStartCommand,
            [this, topic = std::string(session::KindRow(mode.kind).quickStartHelpTopic)] {
                OpenHelp(m_frame.get(), topic);
            });
    // Databases that are opened join the recent list; their dialogs' Help buttons show help.
    if (VIVerozave* idle = frame.idleView()) {
        idle->m_openHooks.addToRecentList = [this](const std::string& path) {
            AddToRecentFileList(path);
        };
        idle->m_openHooks.openHelp = [this](const std::string& topic) {
            OpenHelp(m_frame.get(), topic);
        };
    }
    frame.SetCommandHandler(shell::cmd::kWebsite, [] {
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(shell::kWebsiteAddress)));
    });
    // "Delete": the open database in the list view, otherwise the deletion dialog.
    frame.SetCommandHandler(shell::cmd::kDeleteDatabase, [this] {
        filecontents::RunDeleteCommand(
            *m_frame, {[this](const std::string& path) { AddToRecentFileList(path); },
                       [this](const std::string& path) { RemoveRecentFile(path); },
                       [this](const std::string& topic) { OpenHelp(m_frame.get(), topic); }});
    });
}

// ---- Recent-database list ----

void CCheckerApp::loadRecentList(bool afterReset) {
    if (afterReset)
        return; // the ten empty entries stay for this run
    session::RegistrySettings settings(prompter());
    const size_t length = session::RecentListLength(settings);
    m_recentList = session::RecentFileList(length);
    m_recentEntriesToDecrypt = length > 0;
}

void CCheckerApp::decryptRecentEntries() {
    const MainFrameState& state = m_frame->state();
    const auto stored = session::ReadStoredRecentEntries(*m_registry, m_recentList.length());
    for (size_t i = 0; i < stored.size(); ++i) {
        if (!stored[i].empty())
            m_recentList.setEntry(
                i, crypto::DecryptString(stored[i], state.m_fileKey, m_RecentListIv));
    }
    m_recentEntriesToDecrypt = false;
}

void CCheckerApp::showRecentList() {
    if (m_frame)
        m_frame->SetRecentFiles(m_recentList.shown());
}

void CCheckerApp::AddToRecentFileList(const std::string& path) {
    m_recentList.add(path);
    showRecentList();
}

void CCheckerApp::RemoveRecentFile(const std::string& path) {
    m_recentList.remove(path);
    showRecentList();
}

void CCheckerApp::ResetRecentFileList() {
    m_recentList.reset();
    m_recentEntriesToDecrypt = false;
}

void CCheckerApp::ResizeRecentFileList(size_t length) {
    // The entries go to the store encrypted, never in the clear, and come back for the new length.
    SaveRecentFileList();
    m_recentList = session::RecentFileList(length);
    if (m_frame)
        decryptRecentEntries();
    showRecentList();
}

void CCheckerApp::SaveRecentFileList() {
    if (!m_recentList.exists() || !m_frame)
        return;
    const MainFrameState& state = m_frame->state();
    std::vector<std::string> stored;
    for (const std::string& entry : m_recentList.entries())
        stored.push_back(crypto::EncryptString(entry + "\n", state.m_fileKey, m_RecentListIv));
    session::WriteStoredRecentEntries(*m_registry, stored);
}

void CCheckerApp::OnOpenRecentDatabase(int commandId) {
    const int index = commandId - shell::cmd::kRecentFile1;
    if (index < 0 || static_cast<size_t>(index) >= m_recentList.length() || !m_frame)
        return;
    const std::string& path = m_recentList.entry(static_cast<size_t>(index));
    if (m_databaseOpener)
        m_databaseOpener(path);
    else if (VIVerozave* idle = m_frame->idleView())
        idle->OpenDatabaseFromPath(path);
}

// ---- Help and about ----

void CCheckerApp::OpenHelp(QWidget* owner, const std::string& topic) {
    OpenHelpTopic(owner, topic, prompter());
}

void CCheckerApp::OnAboutBox() {
    CAboutbox box([this](QWidget* owner, const char* topic) { OpenHelp(owner, topic); },
                  m_frame.get());
    box.exec();
}

// ---- Program folders ----

void CCheckerApp::markProgramFolders() {
    session::RegistrySettings settings(prompter());
    const bool marked =
        settings.number(session::Setting::FolderIcons, session::AnyNumberOr(1)) == 1;
    const auto install = session::ReadFolderValue(session::Folder::Install, prompter());
    if (!install)
        return;
    if (!marked) {
        session::RemoveFolderIcons(*install);
        return;
    }
    const std::string iconPath = platform::InFolder(*install, "darirudizi.png");
    writeProgramIcon(iconPath);
    session::WriteFolderIcons(*install, iconPath);
}

// The picture the folder-icon files name: the window's first icon, written once.
void CCheckerApp::writeProgramIcon(const std::string& path) {
    if (platform::TryStat(path))
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QPixmap icon(QStringLiteral(":/icons/412-48.png"));
    if (icon.isNull())
        icon = artwork::Emblem(48);
    if (!icon.save(&buffer, "PNG"))
        return;
    try {
        platform::AtomicReplaceContents(path, std::string_view(png.constData(), png.size()), 0644);
    } catch (const platform::FileError&) {
        // Only the folders' looks depend on it.
    }
}

// ---- Closing ----

database::CleanupFolders CCheckerApp::readCleanupFolders() {
    const auto read = [this](session::Folder folder) {
        return session::ReadFolderValue(folder, prompter()).value_or(std::string());
    };
    return {read(session::Folder::BackupFiles), read(session::Folder::CheckingSchedule),
            read(session::Folder::Install)};
}

bool CCheckerApp::RunShutdownCleanup() {
    return m_cleanup.run();
}

void CCheckerApp::onSessionEnding() {
    m_sessionEnding = true;
    if (m_passwordScreen)
        m_passwordScreen->reject();
    if (!m_frame) {
        // Start-up has nothing unsaved: it ends now. The password screen or a question open now
        // (the damaged Database Index's), and any asked on the way out, are answered as closed
        // without a choice, and start-up stops at its next step.
        m_startUpSession.endSession({});
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        RunShutdownCleanup();
        QCoreApplication::quit();
        return;
    }
    // The frame's close handler is the clean-up; it waits for a running operation to stop.
    m_frame->OnEndSession([] { QCoreApplication::quit(); });
}
