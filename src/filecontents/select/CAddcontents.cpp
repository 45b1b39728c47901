/*
 * Builds the dialog that picks files by a text they contain. The helper m_contents owns the text
 * field, the option boxes and the scope buttons, and the constructor arranges them. The typed
 * values pass through the public members, which exchangeOwn ties to the widgets and criteria and
 * setCriteria translate to and from AddCriteria.
 */
#include "filecontents/select/CAddcontents.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

CAddcontents::CAddcontents(QWidget* parent)
    : CAddcontents({"addcontents", "   Add files to the database according to their contents. ",
                    "addcontents.html", 532, "Add files which contain text ", "add", true},
                   parent) {}

CAddcontents::CAddcontents(const DialogFace& face, QWidget* parent)
    : CriteriaDialog(face, parent), m_contents(this) {
    auto* textGroup = new QGroupBox(heading(), this);
    auto* textLayout = new QVBoxLayout(textGroup);
    textLayout->addWidget(m_contents.text());
    auto* options = new QHBoxLayout;
    options->addWidget(m_contents.matchCase());
    options->addSpacing(16);
    options->addWidget(m_contents.wholeWord());
    options->addStretch(1);
    textLayout->addLayout(options);
    textLayout->addSpacing(4);
    // The button ids equal the values of m_bTextOnly, so 1 comes first although it is the higher
    // id.
    textLayout->addWidget(m_contents.scope()->button(1));
    textLayout->addWidget(m_contents.scope()->button(0));

    body()->addWidget(textGroup);
    addWalkedLocation(0);
    setFirstFocus(m_contents.text());
}

void CAddcontents::exchangeOwn(bool save) {
    m_contents.exchange(save, m_strText, m_bMatchCase, m_bWholeWord, m_bTextOnly);
}

filecontents::AddCriteria CAddcontents::criteria() const {
    filecontents::AddCriteria criteria;
    fillShared(criteria);
    // The three int flags go by position: match case, whole word, text only. A swap would compile
    // unnoticed.
    ContentsChoice::Fill(criteria, m_strText, m_bMatchCase, m_bWholeWord, m_bTextOnly);
    return criteria;
}

void CAddcontents::setCriteria(const filecontents::AddCriteria& criteria) {
    takeShared(criteria);
    ContentsChoice::Take(criteria, m_strText, m_bMatchCase, m_bWholeWord, m_bTextOnly);
}
