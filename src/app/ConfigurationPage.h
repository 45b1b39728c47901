#pragma once

#include "database/ConfigurationCommand.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QBoxLayout;
class QButtonGroup;
class QLineEdit;
class QRadioButton;
class QPushButton;
class QToolButton;

namespace ui {
class Prompter;
}

// What every page of the configuration sheet shares: the banner strip down its right edge, its Help
// button, and the exchange of the sheet's values with its controls. A page shows the values it was
// given and takes them back from its controls when it is left or the sheet is confirmed; a field
// outside what it accepts gets the page's message, and the page stays.
class ConfigurationPage : public QWidget {
    Q_OBJECT

public:
    ConfigurationPage(database::ConfigurationValues& values, const char* helpTopic,
                      QWidget* parent = nullptr);

    // Puts the values into the controls.
    virtual void showValues() = 0;
    // Takes the values from the controls; false (after the message) when a field is refused.
    virtual bool takeValues(ui::Prompter& prompter) = 0;

    const char* helpTopic() const { return m_helpTopic; }
    QPushButton* helpButton() const { return m_helpButton; }
    // What the Help button does; the sheet sets it.
    void setHelpOpener(std::function<void(const std::string& topic)> openHelp) {
        m_openHelp = std::move(openHelp);
    }

protected:
    // Where the page's own groups go, above the Help button.
    QBoxLayout* body() const { return m_body; }

    // A path field of at most 260 characters with its Browse button beside it, as a row.
    static QBoxLayout* PathRow(const char* name, QLineEdit*& field, QPushButton*& browse);
    static QRadioButton* Radio(const char* text, const char* name, QButtonGroup* group, int id);
    // A field that takes digits only, and the up-down arrows that step it within a range.
    static QLineEdit* DigitsField(const char* name, int width = 60);
    static QWidget* UpDown(QLineEdit* field, database::EntryRange range, const char* name);
    static void ShowNumber(QLineEdit* field, int64_t number);
    // The field's number when it holds one within the range, else the message and nothing (the
    // focus goes to the field).
    static std::optional<int64_t> TakeNumber(QLineEdit* field, database::EntryRange range,
                                             ui::Prompter& prompter);

    database::ConfigurationValues& m_values;

private:
    const char* m_helpTopic;
    QBoxLayout* m_body = nullptr;
    QPushButton* m_helpButton = nullptr;
    std::function<void(const std::string&)> m_openHelp;
};
