/*
 * Lays out a notice: the banner strip, and beside it the headline, one label per line and the OK
 * button. The widgets are made without a parent and get the dialog as theirs when the column joins
 * the outer layout. Links are gathered in the same pass, so links() keeps the order shown.
 */
#include "app/SelfCheckNoticeDialog.h"

#include "app/RedHeadline.h"
#include "windows/BannerStrip.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kHeadlineId = 1276;

QString LinkHtml(const QString& address) {
    // Both values go in with one arg() call: in a chain of two, an address holding "%20" would
    // offer the second call a false place marker.
    return QStringLiteral("<a href=\"%1\" style=\"color:#0000ff\">%2</a>")
        .arg(address.toHtmlEscaped(), address.toHtmlEscaped());
}

QLabel* LineLabel(const SelfCheckNoticeDialog::Line& line) {
    auto* label = new QLabel;
    label->setWordWrap(true);
    if (line.link.isEmpty()) {
        label->setText(line.before);
        return label;
    }
    // From here on the label reads its text as HTML, so the words around the link are escaped; a
    // plain line has already returned.
    label->setTextFormat(Qt::RichText);
    label->setText(line.before.toHtmlEscaped() + LinkHtml(line.link) + line.after.toHtmlEscaped());
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(label, &QLabel::linkActivated,
                     [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); });
    return label;
}

} // namespace

SelfCheckNoticeDialog::SelfCheckNoticeDialog(const QString& title, const QString& headline,
                                             const std::vector<Line>& lines, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);

    m_headline = RedHeadline(headline);
    m_headline->setObjectName(QStringLiteral("text%1").arg(kHeadlineId));

    auto* column = new QVBoxLayout;
    column->addWidget(m_headline);
    column->addSpacing(8);
    for (const Line& line : lines) {
        column->addWidget(LineLabel(line));
        if (!line.link.isEmpty())
            m_links << line.link;
    }
    column->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new BannerStrip);
    layout->addLayout(column, 1);
}

QString SelfCheckNoticeDialog::headline() const {
    return m_headline->text();
}

QStringList SelfCheckNoticeDialog::links() const {
    return m_links;
}
