/*
 * Sets a file's recorded values against its present ones and hands back the chosen action as a
 * number in m_nAction. The constructor seeds that number from the preset, lays out five compared
 * pairs through addComparedRow and checks the radio button whose id equals it. Clicking a radio
 * button alters nothing outside the group; accept alone copies the checked id over the preset.
 * Further analysis and Help leave the dialog open and run the owner's callbacks, doing nothing
 * while those are unset.
 */
#include "filecontents/check/CFilechanges.h"

#include "filecontents/check/CheckMarks.h"
#include "windows/PathLabel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using filecontents::ChangeAction;

namespace {

// Digests longer than this stand cut with "[Truncated]" beside them; the whole one is the tip.
constexpr size_t kShownDigest = 64;

// A recorded or current value, shown whole; a digest cut to its first digits has the whole one as
// its tip.
QLabel* ColouredLabel(const QString& text, const QString& whole, const QColor& colour,
                      QWidget* parent) {
    QLabel* label = WholeTextLabel(text, parent);
    // The tip is added here only for a cut text, since one that repeats the label would tell
    // nothing more.
    if (text != whole)
        label->setToolTip(whole);
    // palette() gives a read-only reference that is copied here, so the new colour shows only once
    // the copy is set back; the label's other colours stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

CFilechanges::CFilechanges(const filecontents::ChangedFileDetails& details, const QIcon& fileIcon,
                           QWidget* parent)
    : CheckDialogBase(parent, "Changed file details."), m_details(details) {
    // Must come before the buttons are made: the lookup further down finds the one to check by
    // this number.
    m_nAction = static_cast<int>(details.preset);
    QGridLayout* grid = body();
    auto* lastChecked = new QLabel(Text(details.lastChecked), this);
    lastChecked->setObjectName("lastChecked1215");
    grid->addWidget(lastChecked, 0, 0, 1, 5);
    addNameRows(1, "File name:", details.name, fileIcon.pixmap(32, 32));
    grid->addWidget(new QLabel("File type:", this), 2, 1);
    grid->addWidget(new QLabel(Text(details.fileType), this), 2, 2, 1, 3);

    // Each pair fills two grid rows, so the row argument goes up by two: attributes take rows 3
    // and 4, the digest rows 11 and 12. The last number only forms object names, 1192 giving
    // mark1192, added1192 and now1192.
    addComparedRow(3, "Attributes when added:", "Attributes  now:", details.attributesAdded,
                   details.attributesNow, 1192);
    addComparedRow(5, "Size when added:", "Size now:", details.sizeAdded, details.sizeNow, 1191);
    addComparedRow(7, "Creation time when added:", "Creation time now:", details.createdAdded,
                   details.createdNow, 1196);
    addComparedRow(9,
                   "Modification time when added:", "Modification time now:", details.modifiedAdded,
                   details.modifiedNow, 1189);
    // The suffix does two jobs: it is the text beside the digest, and its presence is what lets
    // addComparedRow cut a long value.
    addComparedRow(11, "Digest value when added:", "Digest value now:", details.digestAdded,
                   details.digestNow, 1190, details.digestTruncated ? "[Truncated]" : QString());
    grid->setColumnStretch(2, 1);

    auto* options = new QGroupBox("Options", this);
    auto* optionsLayout = new QVBoxLayout(options);
    m_choices = new QButtonGroup(this);
    const struct {
        ChangeAction action;
        const char* text;
        int id;
    } choices[] = {
        {ChangeAction::Ignore, "Ignore and continue to\ncheck to rest of the\ndatabase.", 1203},
        {ChangeAction::UpdateAndRenewBackup,
         "Update database with\nnew details. Make this\nfile the new backup.", 1204},
        {ChangeAction::UpdateKeepBackup,
         "Update database with\nnew details. Leave the\nbackup unchanged.", 1206},
        {ChangeAction::Restore, "Restore the original\nfile from backup.", 1205},
    };
    for (const auto& choice : choices) {
        auto* button = new QRadioButton(choice.text, options);
        button->setObjectName(QString("choice%1").arg(choice.id));
        // The button's id is the ChangeAction value, so checkedId() can go into m_nAction
        // unconverted. The numbers in the object names run in another order: Restore is id 3 but
        // choice1205.
        m_choices->addButton(button, static_cast<int>(choice.action));
        optionsLayout->addWidget(button);
        // A changed Database Index may only be ignored: updating or restoring it would undo the
        // very record that tells what changed.
        if (details.databaseIndexChanged && choice.action != ChangeAction::Ignore)
            button->setEnabled(false);
    }
    optionsLayout->addStretch(1);
    // button() gives null for a number that no button has; then none starts checked and OK keeps
    // the preset unless the user picks one.
    if (QAbstractButton* preset = m_choices->button(m_nAction))
        preset->setChecked(true);
    // Thirteen rows, 0 to 12, set the box beside everything from the last-checked line to the
    // second digest row. A further pair would need a larger span.
    grid->addWidget(options, 0, 5, 13, 1);

    auto* analysis = new QPushButton("Further analysis", this);
    analysis->setObjectName("analysis1193");
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    auto* help = new QPushButton("Help", this);
    buttonRow()->addWidget(analysis);
    buttonRow()->addStretch(1);
    buttonRow()->addWidget(ok);
    buttonRow()->addWidget(help);
    connect(analysis, &QPushButton::clicked, this, &CFilechanges::OnFurtherAnalysis);
    connect(ok, &QPushButton::clicked, this, &CFilechanges::accept);
    // onHelp is looked up at the click, so the owner may set it after the dialog has been
    // constructed.
    connect(help, &QPushButton::clicked, this, [this] {
        if (onHelp)
            onHelp();
    });
}

// Puts the recorded value in the given row and the present one in the next, with one mark centred
// across both. Values span columns 2 to 4, or only 2 and 3 when there is a suffix, which then has
// column 4 of the lower row.
void CFilechanges::addComparedRow(int row, const QString& addedCaption, const QString& nowCaption,
                                  const std::string& added, const std::string& now, int markId,
                                  const QString& suffix) {
    QGridLayout* grid = body();
    // Compares the full strings, not the shown ones: two digests that agree in their first 64
    // characters and differ later look alike when cut, yet still get the cross and the red text.
    const bool same = added == now;
    auto* mark = new QLabel(this);
    mark->setObjectName(QString("mark%1").arg(markId));
    mark->setPixmap(
        checkmarks::MarkPixmap(same ? checkmarks::Mark::Tick : checkmarks::Mark::Cross));
    mark->setProperty("same", same);
    grid->addWidget(mark, row, 0, 2, 1, Qt::AlignCenter);

    // Cuts only when a suffix is given and the text exceeds kShownDigest: 64 characters stay
    // whole, 65 lose the last. The captures are references, which is enough as the lambda is used
    // only within this call.
    const auto shown = [&](const std::string& text) {
        return suffix.isEmpty() || text.size() <= kShownDigest ? Text(text)
                                                               : Text(text.substr(0, kShownDigest));
    };
    grid->addWidget(new QLabel(addedCaption, this), row, 1);
    QLabel* addedLabel = ColouredLabel(shown(added), Text(added), checkmarks::kBlue, this);
    addedLabel->setObjectName(QString("added%1").arg(markId));
    grid->addWidget(addedLabel, row, 2, 1, suffix.isEmpty() ? 3 : 2);
    grid->addWidget(new QLabel(nowCaption, this), row + 1, 1);
    QLabel* nowLabel =
        ColouredLabel(shown(now), Text(now), same ? checkmarks::kBlue : checkmarks::kRed, this);
    nowLabel->setObjectName(QString("now%1").arg(markId));
    grid->addWidget(nowLabel, row + 1, 2, 1, suffix.isEmpty() ? 3 : 2);
    if (!suffix.isEmpty())
        grid->addWidget(new QLabel(suffix, this), row + 1, 4);
}

void CFilechanges::accept() {
    // checkedId() is -1 when no button is checked, and m_nAction then keeps the preset.
    if (m_choices->checkedId() >= 0)
        m_nAction = m_choices->checkedId();
    QDialog::accept();
}

// The path handed over is joined again from the three name lines, so those lines must together
// hold the complete path.
void CFilechanges::OnFurtherAnalysis() {
    if (onFurtherAnalysis)
        onFurtherAnalysis(filecontents::JoinNameLines(m_details.name));
}
