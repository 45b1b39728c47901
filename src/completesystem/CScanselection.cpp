/*
 * Shows one tick box per component and turns the ticks into a ComponentChoice. The constructor
 * builds the boxes and wires the buttons to accept, reject and the help callback. The caller reads
 * chosen() afterwards and must look at the dialog's result first, since Cancel leaves the ticks as
 * they were.
 */
#include "completesystem/CScanselection.h"

#include "windows/BannerStrip.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>

namespace {

constexpr const char* kHelpTopic = "scanselection.html";

} // namespace

CScanselection::CScanselection(QWidget* parent,
                               std::function<void(const std::string& topic)> openHelp)
    : QDialog(parent) {
    setWindowTitle(tr("Scan selection."));
    // The boxes and the buttons, with the picture strip down the right edge beside them.
    auto* outer = new QHBoxLayout(this);
    auto* layout = new QVBoxLayout;
    outer->addLayout(layout, 1);
    outer->addWidget(new BannerStrip(this));
    // Created without a parent; adding it to the layout below hands it to the dialog.
    auto* group =
        new QGroupBox(tr("Select The Components Of The Complete System Database To Be Checked:"));
    auto* groupLayout = new QVBoxLayout(group);
    // The texts must follow the order of kComponents, as box i becomes entry i of the choice.
    const std::array<QString, completesystem::kComponents.size()> texts = {
        tr("File Contents."), tr("Directory Structure."), tr("Permissions."), tr("Registry."),
        tr("Services.")};
    for (size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i] = new QCheckBox(texts[i], group);
        boxes_[i]->setChecked(true);
        groupLayout->addWidget(boxes_[i]);
    }
    layout->addWidget(group);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    QPushButton* help = buttons->addButton(tr("Help"), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Help neither accepts nor rejects, so the dialog stays open; with no callback given, the
    // click does nothing.
    connect(help, &QPushButton::clicked, this, [openHelp = std::move(openHelp)] {
        if (openHelp)
            openHelp(kHelpTopic);
    });
    layout->addWidget(buttons);
}

// With only Registry unticked this gives true, true, true, false, true.
completesystem::ComponentChoice CScanselection::chosen() const {
    completesystem::ComponentChoice chosen{};
    for (size_t i = 0; i < boxes_.size(); ++i)
        chosen[i] = boxes_[i]->isChecked();
    return chosen;
}
