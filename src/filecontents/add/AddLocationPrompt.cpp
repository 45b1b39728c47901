/*
 * Builds a small modal dialog in code and moves a LocationChoice into its widgets and back out.
 * Ask is the whole cycle: fill in, show, read. The text is returned as typed, neither checked nor
 * normalised here.
 */
#include "filecontents/add/AddLocationPrompt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The three input widgets are made before the body runs, as children of the dialog, which deletes
// them. Their place on screen comes from the order in which the layout receives them.
AddLocationPrompt::AddLocationPrompt(QWidget* parent)
    : QDialog(parent), location_(new QLineEdit(this)),
      notifyListed_(new QCheckBox(tr("Notify if files have been listed previously."), this)),
      notifyNotAddable_(new QCheckBox(tr("Notify if files cannot be added."), this)) {
    setWindowTitle(tr("Add files to the database according to their location."));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(tr("Add to the database all the files which are located in:"), this));
    // Made without a parent; addLayout below gives it one, and with that its owner.
    auto* row = new QHBoxLayout;
    row->addWidget(location_, 1);
    auto* browse = new QPushButton(tr("Browse..."), this);
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addWidget(new QLabel(tr("Enter * for any location."), this));
    layout->addWidget(notifyListed_);
    layout->addWidget(notifyNotAddable_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(browse, &QPushButton::clicked, this, &AddLocationPrompt::browse);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Lets the user type a location straight away.
    location_->setFocus();
}

void AddLocationPrompt::setChoice(const filecontents::LocationChoice& choice) {
    location_->setText(QString::fromStdString(choice.location));
    notifyListed_->setChecked(choice.notifyListed);
    notifyNotAddable_->setChecked(choice.notifyNotAddable);
}

filecontents::LocationChoice AddLocationPrompt::choice() const {
    return {location_->text().toStdString(), notifyListed_->isChecked(),
            notifyNotAddable_->isChecked()};
}

void AddLocationPrompt::browse() {
    // Opens at the folder now in the field. Cancelling gives an empty string, and the typed text
    // is then kept.
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), location_->text());
    if (!folder.isEmpty())
        location_->setText(folder);
}

std::optional<filecontents::LocationChoice>
AddLocationPrompt::Ask(QWidget* parent, const filecontents::LocationChoice& last) {
    AddLocationPrompt dialog(parent);
    dialog.setChoice(last);
    // Closing the window counts as a cancel too, and the edits are dropped with the dialog.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}
