#pragma once

#include "filecontents/select/AddCriteria.h"

#include <string>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QWidget;

// The contents choices of the contents and combination dialogs: the text to look for, "Match
// case.", "Whole word." and whether only files that hold text alone are searched.
class ContentsChoice {
public:
    // The most characters the text takes, in both dialogs that show it.
    static constexpr int kTextLimit = 1024;

    explicit ContentsChoice(QWidget* owner);

    QLineEdit* text() const { return m_text; }
    QCheckBox* matchCase() const { return m_matchCase; }
    QCheckBox* wholeWord() const { return m_wholeWord; }
    QButtonGroup* scope() const { return m_scope; }

    void exchange(bool save, std::string& text, int& matchCase, int& wholeWord,
                  int& textOnly) const;

    // The members as criteria, and back.
    static void Fill(filecontents::AddCriteria& criteria, const std::string& text, int matchCase,
                     int wholeWord, int textOnly);
    static void Take(const filecontents::AddCriteria& criteria, std::string& text, int& matchCase,
                     int& wholeWord, int& textOnly);

private:
    QLineEdit* m_text;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWord;
    // 1 "Search files which only contain text.", 0 "Search all files."
    QButtonGroup* m_scope;
};
