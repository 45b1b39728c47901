/*
 * Shows a folder's access entries in a list and offers to tighten them when they call for it. The
 * constructor builds the widgets and then runs OnInitDialog(), which fills them from one reading
 * taken through m_permissions. OnStrengthen() changes the folder and goes through the same reading
 * again. The permissions object is held by reference, so it must outlive the dialog.
 */
#include "app/CPermissions.h"

#include "app/PermissionsList.h"
#include "session/FolderPermissions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CPermissions::CPermissions(session::FolderPermissions& permissions,
                           std::function<void(QWidget*)> openHelp, QWidget* parent)
    : QDialog(parent), m_permissions(permissions), m_openHelp(std::move(openHelp)) {
    setObjectName(QStringLiteral("CPermissions"));
    setWindowTitle(QStringLiteral("Darirudizi folder permissions."));
    auto* intro = new QLabel(QStringLiteral("This is a list of the accounts that have access "
                                            "permissions to the Darirudizi folder, along with "
                                            "their various permissions."),
                             this);
    intro->setWordWrap(true);
    m_list = new PermissionsList(this);
    m_list->setObjectName(QStringLiteral("list1298"));
    m_recommendation = new QLabel(this);
    m_recommendation->setObjectName(QStringLiteral("recommendation1299"));
    m_recommendation->setWordWrap(true);
    m_strengthen = new QPushButton(QStringLiteral("Strengthen"), this);
    m_strengthen->setObjectName(QStringLiteral("strengthen1193"));
    // Push buttons in a QDialog are auto-default unless told otherwise, so pressing Enter could
    // have changed the folder's permissions.
    m_strengthen->setAutoDefault(false);
    connect(m_strengthen, &QPushButton::clicked, this, &CPermissions::OnStrengthen);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_strengthen);
    AddHelpAndOk(*this, *buttons, [this] { OnHelp(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_recommendation);
    layout->addLayout(buttons);
    resize(900, 360);
    // Comes last because it writes to the list, the recommendation and the button created above.
    OnInitDialog();
}

void CPermissions::OnInitDialog() {
    m_list->setRows({});
    const auto entries = m_permissions.readFolder();
    if (!entries)
        return;
    std::vector<session::PermissionRow> rows;
    for (const platform::AclEntry& entry : *entries)
        rows.push_back(session::RowOf(entry));
    m_list->setRows(rows);
    // Judged from the same entries as the rows, so the advice and the list cannot disagree.
    const bool weak = session::NeedsStrengthening(*entries);
    m_recommendation->setText(weak ? QString::fromUtf8(session::kStrengthenRecommendation.data(),
                                                       session::kStrengthenRecommendation.size())
                                   : QString());
    m_strengthen->setEnabled(weak);
    // Reached only after a successful reading, so folderRights() has no value before the first
    // one.
    m_folderRights = m_permissions.currentText();
}

void CPermissions::OnStrengthen() {
    // The folder is read again before it is changed, and once more to show what is in place.
    m_permissions.strengthen();
    // If the new entries are no longer weak, this also clears the recommendation and disables the
    // button.
    OnInitDialog();
}

void CPermissions::OnHelp() {
    if (m_openHelp)
        m_openHelp(this);
}
