#include "windows/CHelpWindow.h"

#include "platform/FileFacts.h"
#include "session/ConfigValues.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEngineCore>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {

constexpr char kMainPage[] = "index.html";
constexpr char kVirtualFolder[] = "doc";
// Between the help window and its owner.
constexpr int kGap = 8;
// The least a side beside the owner must hold for the help window to shrink into it.
constexpr QSize kLeastBeside(360, 260);

bool IsWithin(const QWidget* window, const QWidget* ancestor) {
    for (const QWidget* at = window; at; at = at->parentWidget())
        if (at == ancestor)
            return true;
    return false;
}

// The window help asked from belongs to. While a window waits for an answer (a dialog, a check's
// progress window), every window outside it takes no input, so its help belongs to it whatever
// window the caller names: help is asked for only from a window that takes input.
QWidget* HelpOwner(QWidget* owner) {
    QWidget* top = owner ? owner->window() : nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    return modal && !IsWithin(top, modal) ? modal : top;
}

// Where a window's frame of this size goes beside an area within the screen's room: on the first
// side that holds it whole (right, left, below, above), else on the side with the most room when
// it shrinks into that to no less than kLeastBeside; none when no side has that much.
std::optional<QRect> BesideArea(const QRect& anchor, QSize size, const QRect& screen) {
    enum class Side { Right, Left, Below, Above };
    struct Room {
        Side side;
        QRect area;
    };
    const Room rooms[] = {
        {Side::Right, QRect(QPoint(anchor.right() + 1 + kGap, screen.top()), screen.bottomRight())},
        {Side::Left, QRect(screen.topLeft(), QPoint(anchor.left() - 1 - kGap, screen.bottom()))},
        {Side::Below,
         QRect(QPoint(screen.left(), anchor.bottom() + 1 + kGap), screen.bottomRight())},
        {Side::Above, QRect(screen.topLeft(), QPoint(screen.right(), anchor.top() - 1 - kGap))},
    };
    const auto within = [](int at, int low, int high) { return std::max(low, std::min(at, high)); };
    // Against the anchor's side, level with it as far as the room allows.
    const auto placed = [&](const Room& room, QSize shown) {
        const QRect& area = room.area;
        const int x = room.side == Side::Left ? area.right() + 1 - shown.width()
                      : room.side == Side::Right
                          ? area.left()
                          : within(anchor.left(), area.left(), area.right() + 1 - shown.width());
        const int y = room.side == Side::Above ? area.bottom() + 1 - shown.height()
                      : room.side == Side::Below
                          ? area.top()
                          : within(anchor.top(), area.top(), area.bottom() + 1 - shown.height());
        return QRect(QPoint(x, y), shown);
    };
    for (const Room& room : rooms)
        if (room.area.width() >= size.width() && room.area.height() >= size.height())
            return placed(room, size);
    const Room* roomiest = nullptr;
    int most = 0;
    for (const Room& room : rooms) {
        const QSize fits = size.boundedTo(room.area.size());
        if (room.area.isValid() && fits.width() * fits.height() > most) {
            most = fits.width() * fits.height();
            roomiest = &room;
        }
    }
    if (roomiest) {
        const QSize fits = size.boundedTo(roomiest->area.size());
        if (fits.width() >= kLeastBeside.width() && fits.height() >= kLeastBeside.height())
            return placed(*roomiest, fits);
    }
    return std::nullopt;
}

// Where a window's frame of this size goes for an owner whose frame and buttons are given: beside
// the owner; where the screen leaves no room for that, over the owner but beside its buttons;
// else at the screen's top right corner. So the owner's buttons stay in sight wherever there is
// room for it.
QRect BesideOwner(const QRect& owner, const QRect& buttons, QSize size, const QRect& screen) {
    size = size.boundedTo(screen.size());
    if (const auto spot = BesideArea(owner, size, screen))
        return *spot;
    if (const auto spot = buttons.isEmpty() ? std::nullopt : BesideArea(buttons, size, screen))
        return *spot;
    return QRect(QPoint(screen.right() + 1 - size.width(), screen.top()), size);
}

// The part of the screen the owner's buttons take.
QRect ButtonsOf(const QWidget& owner) {
    QRect buttons;
    for (const QPushButton* button : owner.findChildren<QPushButton*>())
        if (button->window() == &owner && button->isVisibleTo(&owner))
            buttons |= QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
    return buttons;
}

// Puts a new help window beside its owner, its frame taken as thick as the owner's.
void PlaceBeside(QWidget& help, const QWidget& owner) {
    const QScreen* screen = owner.screen();
    if (!screen)
        return;
    const QRect ownerFrame = owner.frameGeometry();
    const QRect ownerInside = owner.geometry();
    const QMargins frame(
        ownerInside.left() - ownerFrame.left(), ownerInside.top() - ownerFrame.top(),
        ownerFrame.right() - ownerInside.right(), ownerFrame.bottom() - ownerInside.bottom());
    const QSize wanted = help.size().grownBy(frame);
    const QRect spot =
        BesideOwner(ownerFrame, ButtonsOf(owner), wanted, screen->availableGeometry());
    help.setGeometry(spot.marginsRemoved(frame));
}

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
    QWidget* top = HelpOwner(owner);
    const QString helpFile = HelpFilePath(installDirectory);
    CHelpWindow* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* candidate = qobject_cast<CHelpWindow*>(widget);
        if (candidate && candidate->parentWidget() == top && candidate->helpFile() == helpFile)
            window = candidate;
    }
    if (!window) {
        window = new CHelpWindow(helpFile, top);
        if (top)
            PlaceBeside(*window, *top);
    }
    window->showTopic(QString::fromStdString(topic));
    return window;
}
