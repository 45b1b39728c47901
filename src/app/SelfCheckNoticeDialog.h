#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QLabel;

// The look the self-check's notices share: a headline in red, the lines of the notice, and links
// in blue that open their address with the desktop's browser; the picture strip down the left and
// an OK button.
class SelfCheckNoticeDialog : public QDialog {
    Q_OBJECT

public:
    // One line of a notice. A line with a link shows `before`, the link, then `after`.
    struct Line {
        Line(QString text) : before(std::move(text)) {}
        Line(QString textBefore, QString address, QString textAfter)
            : before(std::move(textBefore)), link(std::move(address)), after(std::move(textAfter)) {
        }

        QString before;
        QString link; // the address; empty for plain text
        QString after;
    };

    SelfCheckNoticeDialog(const QString& title, const QString& headline,
                          const std::vector<Line>& lines, QWidget* parent);

    QString headline() const;
    // The addresses of the links, in order.
    QStringList links() const;

private:
    QLabel* m_headline = nullptr;
    QStringList m_links;
};
