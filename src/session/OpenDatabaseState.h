#pragma once

#include <string>

namespace session {

// The part of the frame's state that says which database is open and how it is shown: the fields
// that opening, creating and listing a database set for the list view, the info bars and the
// integrity pane, and nothing else of the frame. It refers to the frame's own fields, so what an
// engine writes here is what the frame shows next.
struct OpenDatabaseState {
    std::string& m_databasePath;
    std::string& m_digestType; // digest digit "0".."3" of the open file-contents database
    int& m_databaseChosen;
    int& m_listHandover;
    int& m_fileDatabaseOpen;
    int& m_sealState; // 0 normal, 2 opening, 1 the stored database failed its seal
    int& m_databaseSealOk;
    std::string& m_dbIntegrityText;
    int& m_showDbIntegrityIcon;
    int& m_currentPage;
    int& m_pageCount;
    std::string& m_pageText;
    std::string& m_contentsText;
    std::string& m_sizeText;
    int& m_sizePictureIndex;
    int& m_countPictureIndex;
};

} // namespace session
