#pragma once

#include "ui/Prompter.h"

class QWidget;

// Shows an engine's message as a QMessageBox over the given window.
class QtPrompter : public ui::Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    ui::Answer ask(const ui::Message& message) override;
    void setParent(QWidget* parent) { parent_ = parent; }

private:
    QWidget* parent_;
};
