/*
 * Creates the controls of a text search and moves their values between controls, int members and
 * the bool fields of the criteria. Nothing is put into a layout here; the accessors hand the
 * widgets out for that. exchange() links controls with members, while Fill and Take link members
 * with criteria and need no widget.
 */
#include "filecontents/select/ContentsChoice.h"

#include "filecontents/select/CriteriaDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

ContentsChoice::ContentsChoice(QWidget* owner)
    : m_text(new QLineEdit(owner)), m_matchCase(new QCheckBox("Match case.", owner)),
      m_wholeWord(new QCheckBox("Whole word.", owner)), m_scope(new QButtonGroup(owner)) {
    m_text->setObjectName("text1169");
    m_text->setMaxLength(kTextLimit);
    m_matchCase->setObjectName("check1170");
    m_wholeWord->setObjectName("check1256");
    auto* textOnly = new QRadioButton("Search files which only contain text.", owner);
    textOnly->setObjectName("radio1174");
    auto* allFiles = new QRadioButton("Search all files.", owner);
    allFiles->setObjectName("radio1175");
    // The ids double as the stored value: checkedId() gives 1 or 0 for these buttons, and -1 while
    // neither is checked.
    m_scope->addButton(textOnly, 1);
    m_scope->addButton(allFiles, 0);
}

void ContentsChoice::exchange(bool save, std::string& text, int& matchCase, int& wholeWord,
                              int& textOnly) const {
    Exchange(save, m_text, text);
    Exchange(save, m_matchCase, matchCase);
    Exchange(save, m_wholeWord, wholeWord);
    Exchange(save, m_scope, textOnly);
}

void ContentsChoice::Fill(filecontents::AddCriteria& criteria, const std::string& text,
                          int matchCase, int wholeWord, int textOnly) {
    criteria.text = text;
    criteria.matchCase = matchCase != 0;
    criteria.wholeWord = wholeWord != 0;
    criteria.textOnly = textOnly != 0;
}

void ContentsChoice::Take(const filecontents::AddCriteria& criteria, std::string& text,
                          int& matchCase, int& wholeWord, int& textOnly) {
    text = criteria.text;
    // Each flag comes out as exactly 1 or 0, so textOnly matches one of the two button ids of the
    // scope group.
    matchCase = criteria.matchCase ? 1 : 0;
    wholeWord = criteria.wholeWord ? 1 : 0;
    textOnly = criteria.textOnly ? 1 : 0;
}
