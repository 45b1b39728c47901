/*
 * Builds the frame that each configuration page sits in and supplies the controls its groups are
 * made of. The constructor lays out an empty body above the Help button, and the pages fill that
 * body later. Number fields are guarded in two stages: DigitsField limits what can be typed, while
 * TakeNumber checks the range when the value is taken. Between the two, a field may be empty or
 * out of range.
 */
#include "app/ConfigurationPage.h"

#include "ui/Prompter.h"
#include "windows/BannerStrip.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

// The values are held by reference and the topic as a bare pointer, so both have to outlive the
// page.
ConfigurationPage::ConfigurationPage(database::ConfigurationValues& values, const char* helpTopic,
                                     QWidget* parent)
    : QWidget(parent), m_values(values), m_helpTopic(helpTopic) {
    auto* outer = new QHBoxLayout(this);
    auto* column = new QVBoxLayout;
    m_body = new QVBoxLayout;
    column->addLayout(m_body);
    // The stretch takes up the spare height, keeping the page's groups at the top and the Help row
    // at the bottom.
    column->addStretch(1);
    m_helpButton = new QPushButton(tr("Help"));
    m_helpButton->setObjectName(QStringLiteral("help"));
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter could
    // press Help instead of OK.
    m_helpButton->setAutoDefault(false);
    auto* helpRow = new QHBoxLayout;
    helpRow->addWidget(m_helpButton);
    helpRow->addStretch(1);
    column->addLayout(helpRow);
    // Joining the column to the page's own layout also makes the page the parent, and so the
    // owner, of the Help button.
    outer->addLayout(column, 1);
    auto* banner = new BannerStrip;
    banner->setFixedWidth(70);
    outer->addWidget(banner);
    // The opener is looked up at the click, since it is set after construction; until then the
    // button does nothing.
    connect(m_helpButton, &QPushButton::clicked, this, [this] {
        if (m_openHelp)
            m_openHelp(m_helpTopic);
    });
}

// The row comes back without a parent: the caller must add it to a layout, which then gives both
// widgets their owner.
QBoxLayout* ConfigurationPage::PathRow(const char* name, QLineEdit*& field, QPushButton*& browse) {
    field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(name));
    field->setMaxLength(260);
    browse = new QPushButton(QStringLiteral("Browse"));
    browse->setObjectName(QStringLiteral("browse"));
    browse->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(browse);
    return row;
}

QRadioButton* ConfigurationPage::Radio(const char* text, const char* name, QButtonGroup* group,
                                       int id) {
    auto* button = new QRadioButton(QString::fromLatin1(text));
    button->setObjectName(QString::fromLatin1(name));
    group->addButton(button, id);
    return button;
}

QLineEdit* ConfigurationPage::DigitsField(const char* name, int width) {
    auto* field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(name));
    // The pattern also matches an empty text, so emptiness is left for TakeNumber to refuse. No
    // sign can be typed, and nine digits keep the number at 999999999 or below.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    field->setMaxLength(9);
    field->setFixedWidth(width);
    return field;
}

QWidget* ConfigurationPage::UpDown(QLineEdit* field, database::EntryRange range, const char* name) {
    auto* box = new QWidget;
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The arrows step from the number shown and stay within their range, as typing need not.
    const auto step = [field, range](int by) {
        // Text that is no number counts as 0. With a range of 5 to 60, Up on an empty field gives
        // 1, which is raised to 5; Down on a typed 250 gives 249, which is lowered to 60.
        const int64_t now = field->text().toLongLong();
        ShowNumber(field, std::clamp<int64_t>(now + by, range.low, range.high));
    };
    for (const auto& [arrow, by] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton;
        button->setArrowType(arrow);
        button->setFixedSize(18, 11);
        button->setAutoRepeat(true);
        // Using the field as the connection's context drops the connection when the field is
        // destroyed, so step can't reach a dead field.
        QObject::connect(button, &QToolButton::clicked, field, [step, by = by] { step(by); });
        layout->addWidget(button);
    }
    return box;
}

void ConfigurationPage::ShowNumber(QLineEdit* field, int64_t number) {
    field->setText(QString::number(number));
}

std::optional<int64_t> ConfigurationPage::TakeNumber(QLineEdit* field, database::EntryRange range,
                                                     ui::Prompter& prompter) {
    bool isNumber = false;
    const int64_t number = field->text().toLongLong(&isNumber);
    // An empty field ends up here too, as it doesn't convert. Both ends of the range are accepted
    // below.
    if (!isNumber) {
        prompter.warn("Please enter an integer.");
    } else if (number < range.low || number > range.high) {
        prompter.warn("Please enter an integer between " + std::to_string(range.low) + " and " +
                      std::to_string(range.high) + ".");
    } else {
        return number;
    }
    // Only a refused entry gets this far; selecting it lets the next typing replace it.
    field->setFocus();
    field->selectAll();
    return std::nullopt;
}
