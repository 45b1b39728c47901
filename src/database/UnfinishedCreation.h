#pragma once

#include "crypto/DatabaseIndex.h"

#include <string>
#include <string_view>
#include <vector>

namespace session {
class Settings;
struct StoreContext;
} // namespace session

// A complete system whose creation was cut short (the program killed, the machine stopped) keeps
// its main record and the records of the components it finished, while the later components are
// the empty files the creation made before its first walk. Such a database can't be checked: it is
// found from what is stored, named, and removed on the user's word.
namespace database {

// The complete systems of the index whose creation did not finish, in index order: a record with
// a backup number followed by the records of some but not all of its components, or by none while
// the file of its first component lies beside it empty (a component's file gets its content only
// together with its record).
std::vector<std::string> UnfinishedCompleteSystems(std::string_view indexText);

// The question that names such a database, Yes removing it.
std::string UnfinishedCreationQuestion(const std::string& path);

// At start, once the password has opened the Database Index: each complete system whose creation
// did not finish is named in one question and, on Yes, removed with everything made of it through
// CleanUpCreation, with the temporaries the cut-short run left beside it; No keeps it as it is. An
// index that can't be read, or does not read whole, is left to the operations that read it.
void OfferToRemoveUnfinishedCreations(const crypto::DatabaseIndexAccess& index,
                                      const session::StoreContext& store,
                                      session::Settings& settings);

} // namespace database
