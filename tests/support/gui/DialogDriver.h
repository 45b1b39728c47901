/*
 * Gives a test a CriteriaDialog that never waits for a person: ShownDialog routes its messages,
 * folder choices and help requests to members the test sets or reads. MakeDialog defers building,
 * so each call of the factory yields a fresh dialog. Click and Type then reach the controls
 * through Child.
 */
#pragma once

#include "filecontents/select/CriteriaDialog.h"
#include "support/ScriptedPrompter.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Drives a criteria dialog as a user would: finds its controls by name, clicks and types.
namespace testsupport {

using DialogFactory = std::function<std::unique_ptr<CriteriaDialog>()>;

template <class Dialog> DialogFactory MakeDialog() {
    return [] { return std::make_unique<Dialog>(); };
}

// A child that is missing or of another type records a test failure and comes back as null; the
// test goes on, which is why Click tests the pointer first.
template <class T = QWidget> T* Child(QWidget& dialog, const QString& name) {
    T* child = dialog.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

inline void Click(QWidget& dialog, const QString& name) {
    if (auto* button = Child<QAbstractButton>(dialog, name))
        button->click();
}

inline void Type(QWidget& dialog, const char* field, const char* text) {
    auto* edit = Child<QLineEdit>(dialog, field);
    // Cleared first because keyClicks adds to the text already there. Key events, unlike setText,
    // also pass through the field's validator and emit textEdited.
    edit->clear();
    QTest::keyClicks(edit, text);
}

// A shown dialog whose messages and folder choices are scripted, the way a front end shows it.
struct ShownDialog {
    explicit ShownDialog(std::unique_ptr<CriteriaDialog> d) : dialog(std::move(d)) {
        dialog->setPrompter(prompter);
        // Reads chosenFolder when the dialog asks, so a test may set it after construction. The
        // callbacks hold this object's address, so it must not be moved.
        dialog->setFolderChooser([this](QWidget*, const QString&) { return chosenFolder; });
        dialog->setHelpOpener([this](const std::string& topic) { helpTopics.push_back(topic); });
        show();
    }
    void show() {
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    // A dialog that refuses its input stays open and gives false.
    bool pressOk() {
        Click(*dialog, "ok1");
        return dialog->result() == QDialog::Accepted && !dialog->isVisible();
    }
    QWidget& w() { return *dialog; }

    ScriptedPrompter prompter;
    // Declared after prompter, so it is destroyed first and never outlives the prompter it was
    // given.
    std::unique_ptr<CriteriaDialog> dialog;
    QString chosenFolder;
    std::vector<std::string> helpTopics;
};

} // namespace testsupport
