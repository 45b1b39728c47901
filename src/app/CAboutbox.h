#pragma once

#include <QDialog>
#include <functional>

class QFrame;
class QPushButton;

// "About Darirudizi": the program's icon, name and version, with the acknowledgements one click
// away.
class CAboutbox : public QDialog {
    Q_OBJECT

public:
    // openHelp shows a help topic with the given owner.
    CAboutbox(std::function<void(QWidget* owner, const char* topic)> openHelp,
              QWidget* parent = nullptr);

    QPushButton* acknowledgementsButton() const { return m_btnAcknowledgements; }
    void OnAcknowledgements();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(QWidget*, const char*)> m_openHelp;
    QFrame* m_frame = nullptr; // the area the side strip is painted into
    QPushButton* m_btnAcknowledgements = nullptr;
};
