#include "windows/CHelpWindow.h"

#include "platform/FileFacts.h"
#include "session/ConfigValues.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEngineCore>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr char kMainPage[] = "index.html";
constexpr char kVirtualFolder[] = "doc";

} // namespace

// Pages, style sheets and pictures come out of the help file, never from the disk.
class CHelpWindow::Browser : public QTextBrowser {
public:
    Browser(const std::unique_ptr<QHelpEngineCore>& engine, QWidget* parent)
        : QTextBrowser(parent), m_engine(engine) {}

    QVariant loadResource(int type, const QUrl& name) override {
        if (name.scheme() == QLatin1String("qthelp"))
            return m_engine ? QVariant(m_engine->fileData(name)) : QVariant();
        return QTextBrowser::loadResource(type, name);
    }

private:
    const std::unique_ptr<QHelpEngineCore>& m_engine;
};

CHelpWindow::CHelpWindow(const QString& helpFile, QWidget* parent)
    : QWidget(parent, Qt::Window), m_helpFile(helpFile) {
    setObjectName(QStringLiteral("CHelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Darirudizi Help"));
    resize(760, 620);
    m_browser = new Browser(m_engine, this);
    m_browser->setOpenLinks(true);
    auto* home = new QPushButton(QStringLiteral("Contents"), this);
    connect(home, &QPushButton::clicked, this, [this] { showTopic({}); });
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(home);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addLayout(buttons);
}

CHelpWindow::~CHelpWindow() = default;

bool CHelpWindow::openEngine() {
    if (m_engine)
        return true;
    if (!QFileInfo(m_helpFile).isFile()) {
        showProblem(QStringLiteral("The help file can't be found:\n\n%1").arg(m_helpFile));
        return false;
    }
    if (!m_collectionDir.isValid()) {
        showProblem(QStringLiteral("The help can't be shown: no room for its working files."));
        return false;
    }
    // The collection is only a working file of this window; the help file itself is only read.
    auto engine = std::make_unique<QHelpEngineCore>(m_collectionDir.filePath("help.qhc"));
    engine->setReadOnly(false);
    const QString helpNamespace = QHelpEngineCore::namespaceName(m_helpFile);
    if (!engine->setupData() || helpNamespace.isEmpty() ||
        (!engine->registeredDocumentations().contains(helpNamespace) &&
         !engine->registerDocumentation(m_helpFile))) {
        showProblem(QStringLiteral("The help file can't be read:\n\n%1").arg(m_helpFile));
        return false;
    }
    m_namespace = helpNamespace;
    m_engine = std::move(engine);
    return true;
}

void CHelpWindow::showProblem(const QString& text) {
    m_browser->setPlainText(text);
}

void CHelpWindow::showTopic(const QString& topic) {
    if (openEngine()) {
        const QString page = topic.isEmpty() ? QString::fromLatin1(kMainPage) : topic;
        const QUrl url(QStringLiteral("qthelp://%1/%2/%3")
                           .arg(m_namespace, QString::fromLatin1(kVirtualFolder), page));
        if (m_engine->fileData(url).isEmpty())
            showProblem(QStringLiteral("The help topic \"%1\" can't be found.").arg(page));
        else
            m_browser->setSource(url);
    }
    show();
    raise();
    activateWindow();
}

QString CHelpWindow::currentTopic() const {
    const QUrl source = m_browser->source();
    return source.scheme() == QLatin1String("qthelp") ? source.fileName() : QString();
}

QString HelpFilePath(const std::string& installDirectory) {
    if (!installDirectory.empty()) {
        const QString installed =
            QString::fromStdString(platform::InFolder(installDirectory, session::kHelpFileName));
        if (QFileInfo(installed).isFile())
            return installed;
    }
#ifdef DARIRUDIZI_BUILT_HELP_FILE
    if (QFileInfo(QStringLiteral(DARIRUDIZI_BUILT_HELP_FILE)).isFile())
        return QStringLiteral(DARIRUDIZI_BUILT_HELP_FILE);
#endif
    return QCoreApplication::applicationDirPath() + "/" +
           QString::fromUtf8(session::kHelpFileName.data(), session::kHelpFileName.size());
}

CHelpWindow* OpenHelpTopic(QWidget* owner, const std::string& topic, ui::Prompter& prompter) {
    const auto install = session::ReadFolderValue(session::Folder::Install, prompter);
    return ShowHelpTopic(owner, install.value_or(std::string()), topic);
}

CHelpWindow* ShowHelpTopic(QWidget* owner, const std::string& installDirectory,
                           const std::string& topic) {
    QWidget* top = owner ? owner->window() : nullptr;
    const QString helpFile = HelpFilePath(installDirectory);
    CHelpWindow* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* candidate = qobject_cast<CHelpWindow*>(widget);
        if (candidate && candidate->parentWidget() == top && candidate->helpFile() == helpFile)
            window = candidate;
    }
    if (!window)
        window = new CHelpWindow(helpFile, top);
    window->showTopic(QString::fromStdString(topic));
    return window;
}
