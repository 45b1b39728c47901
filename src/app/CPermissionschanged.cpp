/*
 * Puts two lists of permission rows one above the other under a red headline, with Help and OK
 * below. The dialog reads nothing itself: the caller passes in the headline and both sets of rows,
 * and the constructor fills the lists once. After that only the Help button calls back into the
 * class.
 */
#include "app/CPermissionschanged.h"

#include "app/PermissionsList.h"
#include "app/RedHeadline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CPermissionschanged::CPermissionschanged(const std::string& headline,
                                         const std::vector<session::PermissionRow>& now,
                                         const std::vector<session::PermissionRow>& previous,
                                         std::function<void(QWidget*)> openHelp, QWidget* parent)
    : QDialog(parent), m_openHelp(std::move(openHelp)) {
    setObjectName(QStringLiteral("CPermissionschanged"));
    setWindowTitle(QStringLiteral("Darirudizi folder permissions."));
    m_headline = RedHeadline(QString::fromStdString(headline), this);
    m_headline->setObjectName(QStringLiteral("headline1301"));
    m_now = new PermissionsList(this);
    m_now->setObjectName(QStringLiteral("list1298"));
    m_now->setRows(now);
    m_previous = new PermissionsList(this);
    m_previous->setObjectName(QStringLiteral("list1300"));
    m_previous->setRows(previous);
    auto* buttons = new QHBoxLayout;
    AddHelpAndOk(*this, *buttons, [this] { OnHelp(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_headline);
    layout->addWidget(new QLabel(QStringLiteral("Permissions now:"), this));
    // Both lists get a stretch of 1, so they share the spare height equally when the dialog is
    // resized.
    layout->addWidget(m_now, 1);
    layout->addWidget(new QLabel(QStringLiteral("Previous permissions:"), this));
    layout->addWidget(m_previous, 1);
    layout->addLayout(buttons);
    resize(900, 480);
}

void CPermissionschanged::OnHelp() {
    // The callback may be empty, and calling an empty std::function throws, so Help then does
    // nothing.
    if (m_openHelp)
        m_openHelp(this);
}
