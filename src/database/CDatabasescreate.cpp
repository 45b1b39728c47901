/*
 * Lays out the dialog that asks for a new database's name, folder and digest, and moves the values
 * between the controls and the public members. Showing the dialog loads the controls from the
 * members, so defaults are set before it is shown. OK only closes the dialog: the members take
 * what was typed when UpdateData(true) is called. The kind given at construction decides the
 * title, the help topic and whether the digest can be chosen.
 */
#include "database/CDatabasescreate.h"

#include "windows/BannerStrip.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The limit holds for the name and the location separately, not for the path they form together.
constexpr int kMaxTyped = 255;
// The position of a text is its button's id and the value of m_nDigest, so the order has to match
// the numbering given there.
const char* const kDigestTexts[] = {"MD5  [128 Bit]        Fastest.", "SHA1 [160 Bit]",
                                    "SHA2 [256 Bit]", "SHA2 [512 Bit]       Slowest."};
} // namespace

CDatabasescreate::CDatabasescreate(session::Kind kind, QWidget* parent)
    : QDialog(parent), m_kind(session::KindRow(kind)) {
    setWindowTitle(QString::fromUtf8(m_kind.createTitle.data(),
                                     static_cast<qsizetype>(m_kind.createTitle.size())));
    setObjectName("databasescreate");

    m_name = new QLineEdit;
    m_name->setObjectName("name1137");
    m_name->setMaxLength(kMaxTyped);
    m_location = new QLineEdit;
    m_location->setObjectName("location1136");
    m_location->setMaxLength(kMaxTyped);
    m_location->setMinimumWidth(360);
    auto* browse = new QPushButton("Browse...");
    browse->setObjectName("browse1092");
    connect(browse, &QPushButton::clicked, this, &CDatabasescreate::OnBrowse);

    auto* fields = new QFormLayout;
    fields->addRow("Name of new database:", m_name);
    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(m_location, 1);
    locationRow->addWidget(browse);
    fields->addRow("Location for new database:", locationRow);

    auto* note = new QLabel("For security reasons the file extension can be anything [it can be "
                            "the same \nas an existing unrelated filetype] and is optional.");
    note->setWordWrap(true);

    auto* digestBox = new QGroupBox("Database message digest algorithm:");
    digestBox->setObjectName("digest1362");
    auto* digestLayout = new QVBoxLayout(digestBox);
    m_digest = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(kDigestTexts[i]);
        button->setObjectName(QString("digest%1").arg(1365 + i));
        m_digest->addButton(button, i);
        digestLayout->addWidget(button);
    }
    // Disabling the box greys its buttons but leaves the checked one checked, so m_nDigest still
    // passes through UpdateData for kinds without a digest.
    digestBox->setEnabled(m_kind.hasDigest);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Help);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, &CDatabasescreate::OnHelp);

    auto* column = new QVBoxLayout;
    column->addLayout(fields);
    column->addWidget(note);
    column->addWidget(digestBox);
    column->addStretch(1);
    column->addWidget(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new BannerStrip);
    layout->addLayout(column, 1);
}

void CDatabasescreate::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_strLocation = m_location->text().toStdString();
        m_strName = m_name->text().toStdString();
        // With no button checked checkedId() is -1, which becomes 0, the first algorithm.
        m_nDigest = std::max(0, m_digest->checkedId());
        return;
    }
    m_location->setText(QString::fromStdString(m_strLocation));
    m_name->setText(QString::fromStdString(m_strName));
    // An m_nDigest outside 0 to 3 has no button, and the present choice then stays.
    if (QAbstractButton* button = m_digest->button(m_nDigest))
        button->setChecked(true);
}

void CDatabasescreate::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    UpdateData(false);
    m_name->setFocus();
}

void CDatabasescreate::OnBrowse() {
    const QString typed = m_location->text();
    // Browsing starts in the typed location if that is an existing folder, and otherwise in the
    // start folder.
    const QString start = !typed.isEmpty() && QFileInfo(typed).isDir()
                              ? typed
                              : QString::fromStdString(m_startFolder);
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), start);
    // The typed name and digest are saved first, since the reload below writes all the members
    // back into the controls and would undo them. If the folder choice is cancelled, the string is
    // empty, the test fails and the typed location comes back unchanged.
    UpdateData(true);
    // Only a local folder becomes the location.
    if (folder.startsWith('/'))
        m_strLocation = folder.toStdString();
    UpdateData(false);
}

void CDatabasescreate::OnHelp() {
    // Calling an empty std::function throws, so without a handler the Help button does nothing.
    if (m_openHelp)
        m_openHelp(std::string(m_kind.createHelpTopic));
}
