#pragma once

#include "crypto/FileKey.h"
#include "platform/SafeFile.h"
#include "session/DatabaseKind.h"
#include "session/OpenDatabaseState.h"
#include "session/StoreContext.h"
#include "session/StoredAppends.h"
#include "ui/OperationGuard.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the main window shares with every view, dialog and engine for the whole run: the key and
// vectors, the mode, the open database, the paging state and the texts of the status and info
// bars. The frame owns the one instance and hands it out by reference; nothing here knows Qt, so
// engines read and write it directly.
struct MainFrameState {
    using Key = crypto::FileKey;
    using Iv = crypto::Iv;

    // Database and report state.
    std::string m_digestType = "0"; // digest digit "0".."3" of the open file-contents database
    int m_reopenLogViewer = 0;
    int m_truncateLogView = 1; // 1: the log viewer shows only the first 10240 characters
    std::string m_savedReportPath;
    int m_databaseSealOk = 1; // 0: "Database File Changed!"
    int m_noPersistentAcls = 0;
    session::Kind m_mode = session::Kind::FileContents; // the kind whose mode is current
    int m_completeSystemReport = 0;
    std::string m_importedLogPath;
    int m_changedFileNoBackup = 0;
    std::string m_folderRights;
    std::vector<std::string> m_folderRightsLines; // the record's lines, as many as it holds
    int m_folderRightsLineCount = 0;

    // Copies of settings, and the streams the scheduled passes open and close.
    int m_trayProgressBar = 2; // 1 shown, 0 hidden, 2 follow Config20
    int m_xpStyleProgressBars = 0;
    int m_animatedIcon = 1;
    platform::UniqueFd m_passFile;
    platform::UniqueFd m_sessionLogFile;
    platform::UniqueFd m_mailBodyFile;

    // Operating-system profile. This program always runs the newest one.
    int m_osXpOrLater = 0;
    int m_osXp = 0;
    int m_osBefore42 = 0;
    int m_osMeOr2000 = 0;
    int m_osMe = 0;
    int m_osAfterXp = 0;

    // Self-check, drawing and free space.
    int m_drawItemCount = 0;
    int m_selfCheckResult = 2; // 2 not yet run, 1 unchanged, 0 changed
    double m_installDriveFree = 0;
    int m_countPictureIndex = 0; // 0..4
    int m_sealState = 0;         // 0 normal, 2 opening, 1 the stored database failed its seal

    // Key and initialisation vectors.
    Key m_fileKey{};
    Key m_logViewKey{};
    Iv m_indexIv{};
    Iv m_scheduleIv{};
    Iv m_logIv{};
    Iv m_backupIv{};
    Iv m_databaseIv{};

    // Shared results and hand-over values.
    std::string m_decryptedString;
    std::string m_encryptedString;
    int m_databaseUnavailable = 0;
    int m_frameIconId = 412; // 412..422
    int m_fileDatabaseOpen = 0;
    int m_viewingKeptLog = 0;
    std::string
        m_logViewPath; // the log the viewer shows, by its name in the Checking Schedule folder
    std::string m_analysisFilePath;
    int m_databaseChosen = 0;

    // Display state and paging.
    std::string m_nextCheckLabel = "Next check:";
    std::string m_appIntegrityText;
    std::string m_dbIntegrityText = "Database File Integrity ";
    int m_showDbIntegrityIcon = 0;
    int m_largeButtons = 1;
    int m_gridLines = 1;
    int m_invertColours = 0;
    // The colour scheme and grid lines of each kind's report views, by kind: one pair a kind for
    // the whole run, which outlives the views that come and go.
    struct ReportLook {
        int inverted = 0;
        int gridLines = 1;
    };
    std::map<session::Kind, ReportLook> m_reportLooks;
    int m_sizePictureIndex = 0; // 0..35
    std::string m_databasePath;
    std::string m_lastDatabaseFolder; // where a database was last created or opened this session
    int m_listHandover = 0;
    int m_currentPage = 0;
    int m_pageCount = 0;
    int m_memoryPercent = 0;
    std::string m_memoryText;
    std::string m_countdownText;
    int m_diskPercent = 0;
    std::string m_diskText;
    std::string m_contentsText = "Databases locked";
    std::string m_sizeText = "Databases locked";
    std::string m_pageText = "Page 0 of 0";

    // Status-bar progress pacing (the cursors themselves live with the window).
    int m_stepsPerCursor = 0;
    int m_progressStepCount = 0;
    int m_busyCursorIndex = 0;

    // Report chain of a complete-system check: the component reports shown one after another.
    int m_bReportChain = 0;
    int m_nChainPosition = 0; // 1 file contents .. 5 services
    int m_nChainLength = 0;

    // Log viewer hand-over.
    int m_bUseAlternativeLogKey = 0; // the next viewer decrypts with m_logViewKey

    // 1 while the changed file a check shows is the backup folder's "Database Index" itself.
    int m_bDatabaseIndexChanged = 0;

    // The operation under way, if any, and whether the session is ending.
    ui::OperationGuard m_operation;
    // Appends from outside any operation, held while the password change re-keys the files.
    session::StoredAppends m_storedAppends;

    MainFrameState() = default;
    MainFrameState(const MainFrameState&) = delete;
    MainFrameState& operator=(const MainFrameState&) = delete;
};

// The store context of one operation, from the frame's key and vectors.
inline session::StoreContext StoreContextOf(const MainFrameState& frame, ui::Prompter& prompter) {
    return {frame.m_fileKey, frame.m_indexIv, prompter, frame.m_scheduleIv};
}

// The frame's fields for the open database, for the engines that open, create and list one.
inline session::OpenDatabaseState OpenDatabaseStateOf(MainFrameState& frame) {
    return {frame.m_databasePath,     frame.m_digestType,       frame.m_databaseChosen,
            frame.m_listHandover,     frame.m_fileDatabaseOpen, frame.m_sealState,
            frame.m_databaseSealOk,   frame.m_dbIntegrityText,  frame.m_showDbIntegrityIcon,
            frame.m_currentPage,      frame.m_pageCount,        frame.m_pageText,
            frame.m_contentsText,     frame.m_sizeText,         frame.m_sizePictureIndex,
            frame.m_countPictureIndex};
}
