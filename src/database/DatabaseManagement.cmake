# Creating, deleting and describing databases, adding single files, printing the listing.

# Engines (no Qt).
target_sources(darirudizi_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AddFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DatabaseDetails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CreateDatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeleteDatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrintListing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnfinishedCreation.cpp
)

# Qt windows, views and dialogs.
target_sources(darirudizi_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CDatabasedetails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CDatabasescreate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CDatabasesdelete.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CDbopen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CFileadd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DatabaseCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DroppedPaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListingPrinter.cpp
)
