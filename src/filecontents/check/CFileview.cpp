#include "filecontents/check/CFileview.h"

#include "app/CMainFrame.h"
#include "app/ConfigValues.h"
#include "app/ShutdownCleanup.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "database/FileTypeCache.h"
#include "database/ListingFormat.h"
#include "platform/FileError.h"
#include "platform/SafeFile.h"
#include "session/DatabaseKind.h"
#include "ui/Prompter.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

bool CFileview::s_bInverted = false;
bool CFileview::s_bGridLines = true;

namespace {

constexpr int kChainMenu = 610;
constexpr int kReportMenu = 623;
constexpr int kMainMenu = 128;
const QColor kCurrentText(255, 0, 0);
const QColor kCurrentBackground(245, 245, 245);

} // namespace

CFileview::CFileview(CMainFrame& frame, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_list(new QTreeWidget(this)),
      m_fileTypes(std::make_unique<FileTypeCache>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({"File name", "Digest value", "Size [bytes]", "File type", "Location",
                             "Attributes", "Modified", "Created"});
    const int widths[] = {160, 210, 145, 152, 324, 72, 122, 122};
    for (int i = 0; i < 8; ++i)
        m_list->setColumnWidth(i, widths[i]);
}

CFileview::~CFileview() = default;

void CFileview::OnInitialUpdate() {
    m_frame.setWindowTitle("Darirudizi - File Contents Report.");
    m_list->clear();
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, s_bInverted ? Qt::black : Qt::white);
    palette.setColor(QPalette::Text, s_bInverted ? Qt::white : Qt::black);
    m_list->setPalette(palette);
    m_list->setStyleSheet(s_bGridLines ? "QTreeView::item { border: 1px solid #d0d0d0; }" : "");

    MainFrameState& state = m_frame.state();
    ui::Prompter& prompter = m_frame.prompter();
    std::string reportPath;
    if (!state.m_savedReportPath.empty()) {
        reportPath = state.m_savedReportPath;
        m_frame.ShowReportToolbars();
    } else if (const auto install = app::ReadFolderValue(app::Folder::Install, prompter)) {
        reportPath = crypto::PlainTwinName(
            crypto::InFolder(*install, session::KindRow(session::Kind::FileContents).reportName));
    }

    std::optional<std::vector<filecontents::FileChkLine>> lines;
    bool missing = reportPath.empty() || !platform::TryStat(reportPath);
    if (!missing) {
        try {
            // The report is read into memory: no plain copy of it reaches the disk.
            const crypto::DecryptedText plain = crypto::DecryptToMemory(
                reportPath, state.m_fileKey, state.m_indexIv,
                crypto::CallFor("CMainFrame::DecryptFileTrimmed", &prompter));
            missing = plain.missing;
            lines = filecontents::ParseFileChkReport(plain.text);
        } catch (const platform::FileError&) {
            prompter.error("Report file access error.\n\nDarirudizi support reference code: RAE");
            return;
        }
    }
    if (!missing && !lines)
        prompter.error(reportPath + " does not appear to be a Darirudizi File Contents Report");
    if (lines)
        listLines(*lines);
    m_frame.LoadMenu(state.m_bReportChain ? kChainMenu : kReportMenu);
    if (missing)
        prompter.inform("The File Contents component was not checked.");
    else if (lines && lines->empty())
        prompter.inform("There are no File Content changes to report.");
}

void CFileview::listLines(const std::vector<filecontents::FileChkLine>& lines) {
    MainFrameState& state = m_frame.state();
    const int64_t perPage = app::ReadNumberSetting(app::Setting::Config15, m_frame.prompter());
    const int64_t count = static_cast<int64_t>(lines.size());
    m_nPageCount = static_cast<int>(database::PageCount(count, perPage));
    m_nPage = std::clamp(m_nPage, 1, std::max(1, m_nPageCount));
    state.m_pageText = database::PageText(m_nPage, m_nPageCount);
    m_frame.RefreshInfoBars();

    const int64_t first = (m_nPage - 1) * perPage;
    const int64_t rows = database::RowsOnPage(count, perPage, m_nPage);
    m_frame.BeginStatusProgress("Listing Report Details...",
                                static_cast<int>(std::min<int64_t>(rows, 65000)));
    QList<QTreeWidgetItem*> items;
    for (int64_t i = first; i < first + rows; ++i) {
        const filecontents::FileChkLine& line = lines[static_cast<size_t>(i)];
        const filecontents::FileChkRow row = filecontents::MakeFileChkRow(line, s_bInverted);
        const QString path = QString::fromStdString(row.location);
        const FileTypeCache::FileType& type = m_fileTypes->describe(path);
        auto* item = new QTreeWidgetItem(
            QStringList{QString::fromStdString(row.fileName), QString::fromStdString(row.digest),
                        QString::fromStdString(row.size), type.text, path,
                        QString::fromStdString(row.attributes),
                        QString::fromStdString(row.modified), QString::fromStdString(row.created)});
        item->setIcon(0, type.icon);
        item->setData(0, Qt::UserRole, line.current ? 0 : 1);
        if (line.current) {
            for (int column = 0; column < 8; ++column) {
                item->setForeground(column, kCurrentText);
                item->setBackground(column, kCurrentBackground);
            }
        }
        items << item;
        if (i - first < 65000)
            m_frame.StepStatusProgress();
    }
    m_list->addTopLevelItems(items);
    m_frame.EndStatusProgress("Ready");
}

void CFileview::OnInvertColourScheme() {
    s_bInverted = !s_bInverted;
    m_frame.state().m_invertColours = s_bInverted ? 1 : 0;
    OnInitialUpdate();
}

void CFileview::OnGridLines() {
    s_bGridLines = !s_bGridLines;
    m_frame.state().m_gridLines = s_bGridLines ? 1 : 0;
    OnInitialUpdate();
}

void CFileview::OnPreviousPage() {
    if (m_nPage > 1) {
        --m_nPage;
        OnInitialUpdate();
    }
}

void CFileview::OnNextPage() {
    MainFrameState& state = m_frame.state();
    if (state.m_bReportChain) {
        if (state.m_nChainPosition < state.m_nChainLength) {
            ++state.m_nChainPosition;
            state.m_pageText = database::PageText(2, state.m_nChainLength);
            if (showNextReport)
                showNextReport();
        }
        return;
    }
    if (m_nPage < m_nPageCount) {
        ++m_nPage;
        OnInitialUpdate();
    }
}

void CFileview::OnViewNextReport() {
    OnNextPage();
}

void CFileview::OnCloseDatabase() {
    MainFrameState& state = m_frame.state();
    state.m_savedReportPath.clear();
    m_frame.RestoreMainToolbars();
    state.m_bReportChain = 0;
    state.m_nChainPosition = state.m_nChainLength = 0;
    state.m_pageText = database::PageText(0, 0);
    m_frame.RefreshInfoBars();
    m_frame.setWindowTitle("Darirudizi.");
    if (const auto install = app::ReadFolderValue(app::Folder::Install, m_frame.prompter())) {
        for (const std::string& report : app::CurrentReportFiles(*install))
            platform::RemoveIfExists(report);
    }
    m_frame.LoadMenu(kMainMenu);
    state.m_mode = session::Kind::FileContents;
    m_frame.SetModeFacePictures(session::Kind::FileContents);
    m_frame.ShowIdleView();
}
