/*
 * Shows the program's name, version and picture in a dialog that is built whole in its
 * constructor. OK closes it, while the acknowledgements button passes a topic name to the callback
 * handed in at construction, with the dialog as owner. The decoration on the right is no widget's
 * content: an empty frame only reserves its place in the layout, and the paint handler draws
 * there.
 */
#include "app/CAboutbox.h"

#include "app/ShellArtwork.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

CAboutbox::CAboutbox(std::function<void(QWidget*, const char*)> openHelp, QWidget* parent)
    : QDialog(parent), m_openHelp(std::move(openHelp)) {
    setObjectName(QStringLiteral("CAboutbox"));
    setWindowTitle(QStringLiteral("About Darirudizi"));

    auto* icon = new QLabel(this);
    icon->setPixmap(artwork::Emblem(48));
    auto* name = new QLabel(QStringLiteral("Darirudizi Version 1.4"), this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* picture = new QLabel(this);
    picture->setPixmap(artwork::Emblem(96));
    picture->setAlignment(Qt::AlignCenter);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    m_btnAcknowledgements = new QPushButton(QStringLiteral("Acknowledgements"), this);
    // Without this, Enter would press this button instead of OK whenever it has the focus.
    m_btnAcknowledgements->setAutoDefault(false);
    connect(m_btnAcknowledgements, &QPushButton::clicked, this, &CAboutbox::OnAcknowledgements);

    m_frame = new QFrame(this);
    m_frame->setFixedWidth(72);
    m_frame->setFrameShape(QFrame::NoFrame);

    auto* heading = new QHBoxLayout;
    heading->addWidget(icon);
    heading->addWidget(name, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnAcknowledgements);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* content = new QVBoxLayout;
    content->addLayout(heading);
    content->addWidget(picture, 1);
    content->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(content, 1);
    layout->addWidget(m_frame);
    resize(400, 240);
}

void CAboutbox::OnAcknowledgements() {
    // Calling an empty std::function throws, so without a callback the click does nothing.
    if (m_openHelp)
        m_openHelp(this, "ack.html");
}

void CAboutbox::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    // The frame is a direct child of the dialog, so its geometry is already in this painter's
    // coordinates.
    artwork::PaintSideStrip(painter, m_frame->geometry());
}
